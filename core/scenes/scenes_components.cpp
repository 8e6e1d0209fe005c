/*
 * Ties string names to the component types for loading, splash and hub, after the scene
 * enumeration. The names are literals without a namespace, so UI::ProgressBar goes by
 * "ProgressBar", and renaming a C++ class leaves its registered name unchanged.
 */
#include "core/scenes/scenes_components.h"

#include "core/scenes/load_scene_button.h"
#include "core/scenes/loadable_scene.h"
#include "core/scenes/progress_bar.h"
#include "core/scenes/reception.h"
#include "core/scenes/scene_loader.h"
#include "core/scenes/splash_screen.h"
#include "core/scenes/toast.h"
#include "engine/data/registry.h"

namespace Core {

void RegisterSceneComponents(engine::Registry& registry) {
  RegisterLoadableScene(registry);
  registry.Register<SceneLoaderView>("SceneLoaderView");
  registry.Register<SceneLoader>("SceneLoader");
  registry.Register<UI::ProgressBar>("ProgressBar");
  registry.Register<UI::LoadSceneButton>("LoadSceneButton");
  registry.Register<SplashScreen>("SplashScreen");
  registry.Register<Reception>("Reception");
  registry.Register<Toast>("Toast");
}

}  // namespace Core
