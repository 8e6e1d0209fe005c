/*
 * Binds three component types to the name strings the registry holds them under; renaming a C++
 * class leaves its string as it is.
 */
#include "core/adaptation/adaptation_components.h"

#include "core/adaptation/ratio_components.h"
#include "core/adaptation/ratio_handler.h"
#include "engine/data/registry.h"

namespace Core {

void RegisterAdaptationComponents(engine::Registry& registry) {
  registry.Register<RatioHandler>("RatioHandler");
  registry.Register<CameraRatioComponent>("CameraRatioComponent");
  registry.Register<HorizontalRatioComponent>("HorizontalRatioComponent");
}

}  // namespace Core
