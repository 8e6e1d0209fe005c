#pragma once
// Registers the hostages' components with the component registry.

namespace engine {
class Registry;
}

namespace Tarvix {

void RegisterHostageComponents(engine::Registry& registry);

}  // namespace Tarvix
