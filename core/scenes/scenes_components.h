#pragma once
// Registers the scene-loading, splash and hub components with the component
// registry: SceneLoader, SceneLoaderView, ProgressBar, LoadSceneButton,
// SplashScreen, Reception, and the LoadableScene enumeration.

namespace engine {
class Registry;
}

namespace Core {

void RegisterSceneComponents(engine::Registry& registry);

}  // namespace Core
