#pragma once
// Registers the aspect-ratio components with the component registry:
// RatioHandler, CameraRatioComponent, HorizontalRatioComponent. The UI side
// (UIRatioService and its elements) registers through core/ui/ratio.

namespace engine {
class Registry;
}

namespace Core {

void RegisterAdaptationComponents(engine::Registry& registry);

}  // namespace Core
