/*
 * Enters three component types in the registry under string names; the string is separate from the
 * C++ type, so renaming a class leaves it unchanged.
 */
#include "core/runtime/runtime_components.h"

#include "core/runtime/coroutine_extension.h"
#include "core/runtime/current_platform.h"
#include "core/runtime/game_factory.h"
#include "engine/data/registry.h"

namespace Core {

void RegisterRuntimeComponents(engine::Registry& registry) {
  registry.Register<CoroutineExtensionRunner>("CoroutineExtensionRunner");
  registry.Register<PlatformContentSelector>("PlatformContentSelector");
  registry.Register<GameFactory>("GameFactory");
}

}  // namespace Core
