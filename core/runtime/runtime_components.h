#pragma once
// Registers the runtime helpers' components with the component registry.

namespace engine {
class Registry;
}

namespace Core {

void RegisterRuntimeComponents(engine::Registry& registry);

}  // namespace Core
