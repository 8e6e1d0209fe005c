#include "app/application.h"

#include "core/adaptation/adaptation_components.h"
#include "core/audio/audio_components.h"
#include "core/coins/coins_view.h"
#include "core/install/install_components.h"
#include "core/runtime/runtime_components.h"
#include "core/scenes/scene_director.h"
#include "core/scenes/scene_loader.h"
#include "core/scenes/scenes_components.h"
#include "core/ui/ratio/ui_ratio_service.h"
#include "core/ui/registration.h"
#include "engine/anim/registration.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/physics/registration.h"
#include "engine/render/registration.h"
#include "engine/scene/scene.h"
#include "engine/ui/registration.h"
#include "game/audio/tarvix_audio.h"
#include "game/level/registration.h"
#include "game/ui/tarvix_ui.h"

#include <stdexcept>

namespace app {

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
  Core::UI::RegisterUiRatioComponents(registry);
  Core::UI::RegisterScreenComponents(registry);
  Tarvix::RegisterGameAudioComponents(registry);
  Tarvix::RegisterLevelComponents(registry);
  Tarvix::RegisterGameUiComponents(registry);
}

Application::Application(engine::Loop& loop)
    : loop_(&loop), registry_(std::make_unique<engine::Registry>()) {
  RegisterComponents(*registry_);
  library_ = std::make_unique<engine::TemplateLibrary>(*registry_, loop);
}

Application::~Application() {
  // Scenes first (their destroy hooks still see every service), then the
  // contexts, then the templates.
  for (const auto& scene : loop_->Scenes()) loop_->UnloadScene(*scene);
  loop_->FlushDestroys();
  if (director_ != nullptr) director_->Release();
  project_.reset();
  library_.reset();
}

void Application::Compose(const Bindings& projectBindings) {
  if (project_) throw std::logic_error("The project context is composed once");
  engine::LoadedScene loaded = engine::LoadScene(*library_, kProjectContextFile);
  projectScene_ = &loaded.GetScene();
  project_ = std::make_unique<engine::Context>(*registry_, *projectScene_);
  director_ = &static_cast<Core::SceneDirector&>(
      loop_->AddSystem(std::make_unique<Core::SceneDirector>(*loop_, *library_, *project_)));
  project_->BindFromInstance<Core::ISceneLoading>(*director_);
  if (projectBindings) projectBindings(*project_);
  try {
    project_->Compose(&loaded);
  } catch (...) {
    loop_->UnloadScene(*projectScene_);
    loop_->FlushDestroys();
    throw;
  }
}

Core::SceneLoader& Application::Loader() {
  if (!project_) throw std::logic_error("Application::Loader before Compose");
  return project_->Resolve<Core::SceneLoader>();
}

bool Application::StartScene(std::string_view name) { return Loader().Load(name); }

engine::Scene* Application::CurrentScene() const { return director_ != nullptr ? director_->CurrentScene() : nullptr; }

engine::Context* Application::SceneContext() const {
  return director_ != nullptr ? director_->CurrentContext() : nullptr;
}

}  // namespace app
