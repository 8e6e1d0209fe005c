#pragma once
// Application: the composition of the app. It registers every module's
// components, composes the project context from
// content/context/ProjectContext.json (once, before the first scene), and
// opens scenes through the project's SceneLoader, so the first scene loads
// behind the loading view like every later one.
//
// Who owns what: the Application owns the component registry, the template
// library and the project context; the project scene and every loaded scene
// belong to the Loop; the SceneDirector (a LoopSystem the Application adds)
// owns the current scene's context. Destroy the Application before its Loop:
// it unloads every scene (running their destroy hooks) before the contexts
// and the library go. Main thread only.
//
// Start-up, as main() runs it: Application app(loop); app.Compose() (the
// project's layer and physics settings first, then the project context);
// app.StartScene(name) (the splash by default); then run frames. The scene
// is carried out at the start of the first frame.
//
// Each scene, before its installers bind, is checked by the game's content
// rules (a game scene whose levels could not be played fails its load, named
// by file and JSON path) and, when it is a game scene without an installer of
// its own, gets its scene objects bound as the game's installer binds them.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Context;
class Loop;
class Registry;
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace Core {
class SceneDirector;
class SceneLoader;
}  // namespace Core

namespace app {

class EditorMode;
class LevelReloadKey;

class Application {
 public:
  static constexpr std::string_view kProjectContextFile = "context/ProjectContext.json";
  static constexpr std::string_view kFirstScene = "Splash";
  static constexpr const char* kGameScene = "Tarvix";
  // Layer names, the layer collision matrix and the world settings.
  static constexpr std::string_view kProjectSettingsFile = "project.json";

  // Extra bindings for a build or a test (test doubles, services of modules
  // that bind themselves): run on the project context before it composes.
  using Bindings = std::function<void(engine::Context&)>;
  // Component types beyond the app's own (test doubles).
  using Registrations = std::function<void(engine::Registry&)>;
  // Sees each scene built and its context made, before the scene's
  // installers bind: `name` is the scene's file name under content/scenes/
  // without ".json". Extra scene bindings go here, and observers that must
  // see the scene's first creation hooks. A throw fails the load.
  using SceneHook = std::function<void(std::string_view name, engine::Scene& scene, engine::Context& context)>;

  explicit Application(engine::Loop& loop, const Registrations& extraComponents = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Every component type content files may name. Each module adds its
  // Register...Components call here.
  static void RegisterComponents(engine::Registry& registry);

  // Applies the project's physics settings (kProjectSettingsFile under
  // `contentRoot`) to the engine's layers, matrix and world settings; all or
  // nothing. Throws std::runtime_error with the file, JSON path and problem.
  static void LoadProjectSettings(const std::filesystem::path& contentRoot);

  // Loads the project settings, then composes the project context. Throws
  // std::runtime_error (bad project settings), engine::ContentError (bad
  // content) or engine::InjectError (a missing or doubled binding). Once only.
  void Compose(const Bindings& projectBindings = {});

  // Opens `name` (a scene file under content/scenes/) through the
  // SceneLoader; false when no scene answers to it (the loader logs
  // "Scene not found: NAME"). The scene replaces the current one at the start
  // of the next frame.
  bool StartScene(std::string_view name);

  // Runs after the app's own preparation of a scene (content checks of the
  // game scene, its bindings), in the order added. Any time before the load.
  void AddSceneHook(SceneHook hook) { sceneHooks_.push_back(std::move(hook)); }

  engine::Loop& GetLoop() const { return *loop_; }
  engine::Registry& GetRegistry() { return *registry_; }
  engine::TemplateLibrary& Library() { return *library_; }
  engine::Context& ProjectContext() { return *project_; }
  engine::Scene& ProjectScene() { return *projectScene_; }
  Core::SceneDirector& Director() { return *director_; }
  Core::SceneLoader& Loader();
  // The scene opened last and its context; null before the first one.
  engine::Scene* CurrentScene() const;
  engine::Context* SceneContext() const;

 private:
  void PrepareScene(std::string_view name, engine::Scene& scene, engine::Context& context);

  engine::Loop* loop_;
  std::vector<SceneHook> sceneHooks_;
  std::unique_ptr<engine::Registry> registry_;
  std::unique_ptr<engine::TemplateLibrary> library_;
  std::unique_ptr<engine::Context> project_;
  engine::Scene* projectScene_ = nullptr;
  Core::SceneDirector* director_ = nullptr;
  LevelReloadKey* reloadKey_ = nullptr;  // F5: the current level again from its file (app/level_reload.h)
  EditorMode* editorMode_ = nullptr;     // the level editor's F2, F5 and Escape (app/editor_mode.h)
};

// A game scene (one with a LevelSwitcher) that carries no installer of its
// own gets its scene objects bound as the game's installer binds them: the
// GameFactory, the game's audio service, the end screens and the tutorial,
// each when the scene holds one. Other scenes are left alone.
void BindGameSceneObjects(engine::Scene& scene, engine::Context& context);

}  // namespace app
