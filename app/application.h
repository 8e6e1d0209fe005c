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
// Start-up, as main() runs it: Application app(loop); app.Compose();
// app.StartScene(name) (the splash by default); then run frames. The scene
// is carried out at the start of the first frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

class Application {
 public:
  static constexpr std::string_view kProjectContextFile = "context/ProjectContext.json";
  static constexpr std::string_view kFirstScene = "Splash";

  // Extra bindings for a build or a test (test doubles, services of modules
  // that bind themselves): run on the project context before it composes.
  using Bindings = std::function<void(engine::Context&)>;

  explicit Application(engine::Loop& loop);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Every component type content files may name. Each module adds its
  // Register...Components call here.
  static void RegisterComponents(engine::Registry& registry);

  // Composes the project context. Throws engine::ContentError (bad content)
  // or engine::InjectError (a missing or doubled binding). Once only.
  void Compose(const Bindings& projectBindings = {});

  // Opens `name` (a scene file under content/scenes/) through the
  // SceneLoader; false when no scene answers to it (the loader logs
  // "Scene not found: NAME"). The scene replaces the current one at the start
  // of the next frame.
  bool StartScene(std::string_view name);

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
  engine::Loop* loop_;
  std::unique_ptr<engine::Registry> registry_;
  std::unique_ptr<engine::TemplateLibrary> library_;
  std::unique_ptr<engine::Context> project_;
  engine::Scene* projectScene_ = nullptr;
  Core::SceneDirector* director_ = nullptr;
};

}  // namespace app
