/*
 * Turns a request for a scene into an operation from ISceneLoading and a routine that keeps the
 * view up until that operation is done. The enum overload resolves its name through _links and
 * passes it to the string overload, where the load starts. Construct has to run first, since both
 * the view and the scene source arrive through it.
 */
#include "core/scenes/scene_loader.h"

#include "core/scenes/scene_director.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"

#include <stdexcept>

namespace Core {

void SceneLoaderView::Activate() { GetGameObject().SetActive(true); }

void SceneLoaderView::Deactivate() { GetGameObject().SetActive(false); }

bool SceneLoaderView::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

SceneLoader::SceneLoader() {
  for (int i = 0; i < kLoadableSceneCount; ++i) {
    const auto scene = static_cast<LoadableScene>(i);
    _links.emplace(scene, std::string(LoadableSceneName(scene)));
  }
}

void SceneLoader::Describe(engine::TypeBuilder<SceneLoader>& t) { t.Construct(&SceneLoader::Construct); }

void SceneLoader::Construct(SceneLoaderView& view, ISceneLoading& scenes) {
  _view = &view;
  _scenes = &scenes;
}

void SceneLoader::Load(LoadableScene scene) {
  const auto link = _links.find(scene);
  if (link == _links.end()) {
    engine::log::Warning("Scene not found: LoadableScene({})", static_cast<int>(scene));
    return;
  }
  Load(link->second);
}

// Before injection this answers false, whereas Load by name throws.
bool SceneLoader::CanLoad(LoadableScene scene) const {
  const auto link = _links.find(scene);
  return link != _links.end() && _scenes != nullptr && _scenes->HasScene(link->second);
}

bool SceneLoader::Load(std::string_view sceneId) {
  if (_scenes == nullptr) {
    throw std::logic_error("SceneLoader on '" + GetGameObject().Path() +
                           "' was never injected: the SceneLoaderInstaller binds it");
  }
  std::shared_ptr<SceneLoadOperation> operation = _scenes->LoadSceneAsync(sceneId);
  if (!operation) {
    engine::log::Warning("Scene not found: {}", sceneId);
    return false;
  }
  StartRoutine(AnimateLoadingBar(std::move(operation)));
  return true;
}

// The operation is taken by value so that the coroutine keeps its own share: the director drops
// its copy after carrying out the load, and the loop here still reads IsDone afterwards.
engine::Routine SceneLoader::AnimateLoadingBar(std::shared_ptr<SceneLoadOperation> operation) {
  if (_view) _view->Activate();
  while (!operation->IsDone()) co_await engine::NextFrame();
  if (_view) _view->Deactivate();
}

}  // namespace Core
