#pragma once
// SceneLoader and SceneLoaderView: how the app opens a whole scene behind a
// full-screen loading view.
//
// Who owns what: the SceneLoaderInstaller creates both once, at start-up, on
// the project context: the loader from a template (its object lives in the
// project scene, so it survives every scene change) and the view from a
// template under the installer's object, hidden. The loader keeps a weak
// handle to the view and a reference to the engine's scene loading
// (ISceneLoading, bound by the app in the same context).
//
// A load: Load(LoadableScene) maps the value to its scene name; Load(name)
// starts the engine's asynchronous load and runs AnimateLoadingBar on the
// loader itself: show the view; if the load is done, hide it and end;
// otherwise wait one frame and look again. The first look is in the frame of
// the call, so a load that is already done shows and hides the view in that
// frame. Two loads run two routines: the first to see its load done hides the
// view, although the other may still be running.
//
// A name that no scene file answers to (the sibling minigames, a name with a
// path separator or "..") logs the warning "Scene not found: <name>", keeps
// the current scene and leaves the view as it was.

#include "core/runtime/activable.h"
#include "core/scenes/loadable_scene.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/time/routine.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Core {

class ISceneLoading;
class SceneLoadOperation;

// The full-screen loading view: shown as a whole while a load runs.
class SceneLoaderView final : public engine::Component, public IActivable {
 public:
  void Activate() override;    // makes its object active
  void Deactivate() override;  // makes its object inactive
  bool IsShown() const;
};

class SceneLoader final : public engine::Component {
 public:
  SceneLoader();
  static void Describe(engine::TypeBuilder<SceneLoader>& t);

  void Construct(SceneLoaderView& view, ISceneLoading& scenes);

  void Load(LoadableScene scene);
  // False when no scene answers to `sceneId` (logged, nothing changes).
  bool Load(std::string_view sceneId);
  // Whether the app has that scene (the sibling minigames' are not part of it).
  bool CanLoad(LoadableScene scene) const;

  const std::map<LoadableScene, std::string>& Links() const { return _links; }

 private:
  engine::Routine AnimateLoadingBar(std::shared_ptr<SceneLoadOperation> operation);

  engine::Ref<SceneLoaderView> _view;
  std::map<LoadableScene, std::string> _links;
  ISceneLoading* _scenes = nullptr;
};

}  // namespace Core
