#pragma once
// SceneDirector: the asynchronous loading of whole scenes by name, the way
// the app moves between the splash, the hub and the games.
//
// Who owns what: the director is a LoopSystem (the loop owns it). It owns the
// injection context of the current scene, whose parent is the project
// context (owned by the app, composed before the first load). The loop owns
// the scenes themselves. Each load hands back a SceneLoadOperation, shared
// between the director and whoever waits on it.
//
// A scene name is looked up only as the file content/scenes/<name>.json: a
// name that is empty, holds a path separator or "..", or has no such file is
// refused (LoadSceneAsync returns null) and nothing changes.
//
// Frame contract: a load asked for during a frame is carried out at the
// start of the next frame (BeginFrame, before time advances): the file is
// built dormant, the active scene is set to it, its context is composed
// (bind, create, inject, activate, creation hooks, start-up initialisables),
// and the scene it replaces is deactivated at once (so it neither updates nor
// draws again) and unloaded (freed at step 9 of that frame). The operation is
// done from then on, so a routine waiting on it sees it done in that same
// frame. Loads asked for while loads are being carried out (from a new
// scene's OnCreate, say) wait for the next frame. Two loads asked for in one
// frame are carried out in order: the later one wins.
//
// A scene that fails to build or compose (bad content, a missing binding) is
// logged as an error and unloaded; the current scene stays, and its
// operation is done and Failed(). Main thread only.
//
// The app may set a hook that sees each scene built and its context made,
// before its installers bind: the app's own scene bindings, content checks
// (a throw fails the load like bad content) and observers that must watch
// the scene from its first creation hook.

#include "engine/core/loop.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Context;
class Registry;
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace Core {

// One asynchronous scene load, as the engine reports it.
class SceneLoadOperation {
 public:
  explicit SceneLoadOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}
  const std::string& SceneName() const { return sceneName_; }
  // The load has ended: the scene replaced the current one, or it failed.
  bool IsDone() const { return done_; }
  bool Failed() const { return failed_; }
  // 0 while waiting, 1 once done.
  float Progress() const { return done_ ? 1.0f : 0.0f; }

  void Finish(bool failed) {
    done_ = true;
    failed_ = failed;
  }

 private:
  std::string sceneName_;
  bool done_ = false;
  bool failed_ = false;
};

// What the SceneLoader asks of the engine. Bound in the project context.
class ISceneLoading {
 public:
  virtual ~ISceneLoading() = default;
  // Starts loading the scene `name`; null when there is no such scene.
  virtual std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name) = 0;
  // Whether a load of `name` would find its scene (the default: assume so).
  virtual bool HasScene(std::string_view /*name*/) const { return true; }
};

class SceneDirector final : public engine::LoopSystem, public ISceneLoading {
 public:
  // Scene files come from the library's content root; their contexts are
  // children of `project`. All three must outlive the director's use.
  SceneDirector(engine::Loop& loop, engine::TemplateLibrary& library, engine::Context& project);
  ~SceneDirector() override;

  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name) override;

  // True when `name` is a plain scene name with a file under content/scenes/.
  bool HasScene(std::string_view name) const override;
  static bool IsPlainSceneName(std::string_view name);

  // The scene loaded last and its context; null before the first load.
  engine::Scene* CurrentScene() const { return current_; }
  engine::Context* CurrentContext() const { return currentContext_.get(); }

  // Runs for each scene about to compose (see above). One hook; set it again to replace it.
  using ComposeHook = std::function<void(std::string_view name, engine::Scene& scene, engine::Context& context)>;
  void SetComposeHook(ComposeHook hook) { composeHook_ = std::move(hook); }
  // Why the latest load failed; null after a load that succeeded.
  std::exception_ptr LastFailure() const { return lastFailure_; }

  // Frees every context it holds (the app's shutdown, after the scenes went).
  void Release();

  void BeginFrame() override;
  // Carries out the loads asked for so far now (what BeginFrame does).
  void CompletePendingLoads();

 private:
  void Perform(SceneLoadOperation& operation);
  void ReleaseRetired();

  engine::Loop* loop_;
  engine::TemplateLibrary* library_;
  engine::Context* project_;
  engine::Scene* current_ = nullptr;
  std::unique_ptr<engine::Context> currentContext_;
  std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
  ComposeHook composeHook_;
  std::exception_ptr lastFailure_;
  // Contexts of unloaded scenes: freed once their scenes are gone, so that
  // their services outlive the OnDestroy hooks of the scene's objects.
  std::vector<std::pair<engine::Scene*, std::unique_ptr<engine::Context>>> retired_;
};

}  // namespace Core
