/*
 * Builds the app on top of a loop and takes it down again. The constructor fills the component
 * registry and adds two helper systems; Compose then loads the project settings and the project
 * scene and builds the project context. From there scenes are opened by name through the
 * SceneLoader that context resolves, and the SceneDirector calls back into PrepareScene, which
 * checks the scene, adds bindings and runs the hooks. Several raw pointers kept here refer to
 * objects the loop owns, so the order of release in the destructor matters.
 */
#include "app/application.h"
#include "app/editor_mode.h"
#include "app/level_reload.h"
#include "app/player_levels.h"

#include "core/adaptation/adaptation_components.h"
#include "core/analytics/analytics_service.h"
#include "core/audio/audio_components.h"
#include "core/coins/coins_view.h"
#include "core/decor/decor.h"
#include "core/install/install_components.h"
#include "core/physics/scene_physics.h"
#include "core/review/rate_us_service.h"
#include "core/runtime/game_factory.h"
#include "core/runtime/runtime_components.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/scenes/scenes_components.h"
#include "core/settings_screen/settings_screen.h"
#include "core/ui/ratio/ui_ratio_service.h"
#include "core/ui/registration.h"
#include "editor/editor_screen.h"
#include "engine/anim/registration.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/inject/installer.h"
#include "engine/physics/project_physics.h"
#include "engine/physics/registration.h"
#include "engine/render/registration.h"
#include "engine/scene/scene.h"
#include "engine/ui/registration.h"
#include "game/audio/tarvix_audio.h"
#include "game/enemies/registration.h"
#include "game/hostages/registration.h"
#include "game/sharing/player_levels_group.h"
#include "game/install/tarvix_installer.h"
#include "game/level/level_content_check.h"
#include "game/level/level_switcher.h"
#include "game/level/registration.h"
#include "game/obstacles/registration.h"
#include "game/player/registration.h"
#include "game/ui/tarvix_ui.h"

#include <stdexcept>

namespace app {

namespace {

template <class T>
void BindIfPresent(engine::Scene& scene, engine::Context& context) {
  if (T* found = scene.FindObjectOfType<T>(true)) context.Bind<T>().FromInstance(*found);
}

}  // namespace

// Touches nothing but the registry passed in, so it can also fill one for code that has no
// Application.
void Application::RegisterComponents(engine::Registry& registry) {
  // Core::RegisterAudioComponents registers the engine's AudioSource too.
  Core::RegisterAudioComponents(registry);
  engine::RegisterAnimComponents(registry);
  engine::RegisterUiComponents(registry);
  engine::RegisterPhysicsComponents(registry);
  engine::RegisterRenderComponents(registry);
  Core::RegisterRuntimeComponents(registry);
  Core::RegisterCoinsComponents(registry);
  Core::RegisterSceneComponents(registry);
  Core::RegisterInstallComponents(registry);
  Core::RegisterAdaptationComponents(registry);
  Core::RegisterScenePhysicsComponents(registry);
  Core::UI::RegisterUiRatioComponents(registry);
  Core::UI::RegisterScreenComponents(registry);
  Core::RegisterSettingsScreenComponents(registry);
  Core::UI::RegisterDecorComponents(registry);
  Core::RegisterReviewComponents(registry);  // also names the RateUsInstaller's service
  Analytics::UseAnalyticsService();           // the AnalyticsInstaller's service
  Tarvix::RegisterGameAudioComponents(registry);
  Tarvix::RegisterLevelComponents(registry);
  Tarvix::RegisterObstacleComponents(registry);
  Tarvix::RegisterEnemyComponents(registry);
  Tarvix::RegisterHostageComponents(registry);
  Tarvix::RegisterPlayerComponents(registry);
  Tarvix::RegisterGameUiComponents(registry);
  Tarvix::RegisterGameInstallComponents(registry);
  Tarvix::RegisterSharingComponents(registry);
  editor::RegisterEditorComponents(registry);
}

Application::Application(engine::Loop& loop, const Registrations& extraComponents)
    : loop_(&loop), registry_(std::make_unique<engine::Registry>()) {
  // Types are registered before the template library is built on the registry, the app's own first
  // and the caller's after them. extraComponents is tested because calling an empty std::function
  // throws.
  RegisterComponents(*registry_);
  if (extraComponents) extraComponents(*registry_);
  library_ = std::make_unique<engine::TemplateLibrary>(*registry_, loop);
  // AddSystem takes ownership and hands back a reference to the base; the cast is valid because
  // the object was created as a LevelReloadKey in the same expression. The pointer kept does not
  // own it.
  reloadKey_ = &static_cast<LevelReloadKey&>(loop.AddSystem(std::make_unique<LevelReloadKey>(*this)));
  editorMode_ = &static_cast<EditorMode&>(loop.AddSystem(std::make_unique<EditorMode>(*this)));
}

Application::~Application() {
  // Scenes first, the project scene last: the scenes' destroy hooks still
  // see every project service (its installers own them). Then the contexts,
  // then the templates.
  for (const auto& scene : loop_->Scenes()) {
    if (scene.get() != projectScene_) loop_->UnloadScene(*scene);
  }
  loop_->FlushDestroys();
  // projectScene_ and director_ are still null when Compose was never called or threw before
  // setting them, hence the two tests.
  if (projectScene_ != nullptr) loop_->UnloadScene(*projectScene_);
  loop_->FlushDestroys();
  if (director_ != nullptr) director_->Release();
  reloadKey_->Release();
  editorMode_->Release();
  project_.reset();
  library_.reset();
}

void Application::Compose(const Bindings& projectBindings) {
  // project_ doubles as the mark that Compose has run. It is set after the settings and the
  // project scene have loaded, so a throw from either leaves it null, while a throw from the
  // composition leaves it set and a second call is refused.
  if (project_) throw std::logic_error("The project context is composed once");
  // Layer names, the collision matrix and gravity come first: templates name
  // layers, and scene presets adapt the project's matrix.
  LoadProjectSettings(library_->ContentRoot());
  engine::LoadedScene loaded = engine::LoadScene(*library_, kProjectContextFile);
  projectScene_ = &loaded.GetScene();
  project_ = std::make_unique<engine::Context>(*registry_, *projectScene_);
  // The director is created before the context composes because it is itself bound there as
  // ISceneLoading, and whatever the composition creates may ask for it.
  director_ = &static_cast<Core::SceneDirector&>(
      loop_->AddSystem(std::make_unique<Core::SceneDirector>(*loop_, *library_, *project_)));
  project_->BindFromInstance<Core::ISceneLoading>(*director_);
  director_->SetComposeHook(
      [this](std::string_view name, engine::Scene& scene, engine::Context& context) { PrepareScene(name, scene, context); });
  if (projectBindings) projectBindings(*project_);
  try {
    project_->Compose(&loaded);
  } catch (...) {
    loop_->UnloadScene(*projectScene_);
    loop_->FlushDestroys();
    throw;
  }
}

void Application::LoadProjectSettings(const std::filesystem::path& contentRoot) {
  // The loader reports failure through its result; here it becomes an exception, so a caller
  // cannot go on with settings that were not applied.
  const engine::ProjectLoadResult result = engine::LoadProjectPhysics(contentRoot / kProjectSettingsFile);
  if (!result) throw std::runtime_error(result.error);
}

// The check comes first, so a scene that breaks the rules throws before anything is loaded into it
// or bound. Hooks run last and find the app's own bindings in place; one that throws keeps the
// later ones from running. The name "Tarvix" is reported as "scenes/Tarvix.json".
void Application::PrepareScene(std::string_view name, engine::Scene& scene, engine::Context& context) {
  Tarvix::CheckGameScene(scene, "scenes/" + std::string(name) + ".json", library_->ContentRoot());
  LoadRequestedPlayerLevel(*loop_, *library_, scene);
  BindGameSceneObjects(scene, context);
  for (const SceneHook& hook : sceneHooks_) hook(name, scene, context);
}

// A scene without a LevelSwitcher is not a game scene, and one with an Installer binds its own
// objects, where binding them here as well would double them. Both return without touching the
// context.
void BindGameSceneObjects(engine::Scene& scene, engine::Context& context) {
  // Only what the scene holds, so a component that asks for a missing one
  // fails the load naming it.
  if (scene.FindObjectOfType<Tarvix::LevelSwitcher>(true) == nullptr ||
      scene.FindObjectOfType<engine::Installer>(true) != nullptr) {
    return;
  }
  BindIfPresent<Core::GameFactory>(scene, context);
  if (auto* audio = scene.FindObjectOfType<Tarvix::TarvixAudioService>(true)) {
    // Bound under the AudioService base type rather than the type that was searched for, which is
    // why BindIfPresent does not serve here.
    context.Bind<Core::AudioService<Tarvix::TarvixSoundType, Tarvix::TarvixMusicType>>().FromInstance(*audio);
  }
  BindIfPresent<Tarvix::IInterLevelUI>(scene, context);
  BindIfPresent<Tarvix::ITutorial>(scene, context);
}

// Resolved from the project context on each call, so no pointer to the loader is kept that could
// outlive it.
Core::SceneLoader& Application::Loader() {
  if (!project_) throw std::logic_error("Application::Loader before Compose");
  return project_->Resolve<Core::SceneLoader>();
}

bool Application::StartScene(std::string_view name) { return Loader().Load(name); }

// Before Compose there is no director, and the answer is null rather than an exception, unlike
// Loader.
engine::Scene* Application::CurrentScene() const { return director_ != nullptr ? director_->CurrentScene() : nullptr; }

engine::Context* Application::SceneContext() const {
  return director_ != nullptr ? director_->CurrentContext() : nullptr;
}

}  // namespace app
