#pragma once
// The installers of the project context: the services that live for the
// whole run and that every scene sees.
//
// Who owns what: each installer is a component on the project context's
// object (content/context/ProjectContext.json). The plain services it
// creates in InstallBindings (AppSettingsService, SaveLoadService,
// SessionProgressService, CoinsService, GameSettingsService) belong to it and
// live as long as the project scene; the components it binds (the global
// audio service) belong to their objects.
//
// Start-up order of the project context (engine/inject/context.h composes it):
//   1. bind, in installer order. SessionProgressInstaller comes before
//      CoinsInstaller and GameSettingsInstaller, which read its service while
//      binding; GameSettingsInstaller before GlobalAudioServiceInstaller,
//      which reads the settings service while binding. A link that is not
//      set, or an installer that has not bound yet, is an InjectError naming
//      the installer.
//   2. create what is bound at once; 3. inject;
//   4. the creation hooks (OnCreated, in installer order): AppSettingsInstaller
//      applies the settings again, CoinsInstaller reads the saved balance,
//      GameSettingsInstaller takes the saved settings, and then
//      GlobalAudioServiceInstaller initialises the global audio service, which
//      reads the music and sound switches;
//   5. the start-up initialisables: the analytics service.
//
// Binding points of services that other modules build: RateUsInstaller and
// AnalyticsInstaller bind the service their module names with UseService<T>()
// (the review prompt and the analytics service); until a module does, they
// bind nothing and say so once in the log.

#include "core/audio/global_audio.h"
#include "core/coins/coins_service.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "core/runtime/app_settings_service.h"
#include "core/settings/game_settings_service.h"
#include "engine/inject/context.h"
#include "engine/inject/installer.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <functional>
#include <memory>

namespace Core {

class AppSettingsInstaller final : public engine::Component, public engine::Installer {
 public:
  void InstallBindings() override;
  void OnCreated() override;

 private:
  std::unique_ptr<AppSettingsService> _appSettingsService;
};

class SessionProgressInstaller final : public engine::Component, public engine::Installer {
 public:
  // Creates the SaveLoadService (which loads both save files at once, with the
  // cipher settings of <data folder>/config.json and the environment) and the
  // SessionProgressService over it; binds only the latter.
  void InstallBindings() override;
  // Null until InstallBindings ran.
  Core::SessionProgressService* SessionProgressService() const { return _sessionProgressService.get(); }

 private:
  std::unique_ptr<SaveLoadService> _saveLoadService;
  std::unique_ptr<Core::SessionProgressService> _sessionProgressService;
};

class CoinsInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<CoinsInstaller>& t);
  void InstallBindings() override;
  void OnCreated() override;  // CoinsService.Initialize
  Core::CoinsService* CoinsService() const { return _coinsService.get(); }

 private:
  engine::Ref<SessionProgressInstaller> _sessionProgressInstaller;
  std::unique_ptr<Core::CoinsService> _coinsService;
};

class GameSettingsInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<GameSettingsInstaller>& t);
  void InstallBindings() override;
  void OnCreated() override;  // GameSettingsService.Initialize
  GameSettingsService* SettingsService() const { return _settingsService.get(); }

 private:
  engine::Ref<SessionProgressInstaller> _sessionProgressInstaller;
  std::unique_ptr<GameSettingsService> _settingsService;
};

class GlobalAudioServiceInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<GlobalAudioServiceInstaller>& t);
  // Gives the service the settings of _settingsInstaller, then binds it as
  // AudioService<GlobalSoundType, GlobalMusicType>.
  void InstallBindings() override;
  void OnCreated() override;  // _globalAudioService.Initialize

 private:
  engine::Ref<GlobalAudioService> _globalAudioService;
  engine::Ref<GameSettingsInstaller> _settingsInstaller;
};

// A binding made by the module that owns a service, for an installer that
// only says where the service goes.
using ServiceBinder = std::function<void(engine::Context& context, engine::Component* authored)>;

class RateUsInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<RateUsInstaller>& t);
  // The review prompt's module names its service: T, a component set in
  // `_rateUsService`, is bound as a single at once.
  template <class T>
  static void UseService() {
    Binder() = [](engine::Context& context, engine::Component* authored) {
      T* service = dynamic_cast<T*>(authored);
      if (service == nullptr) {
        throw engine::InjectError("RateUsInstaller: _rateUsService is not set to a " +
                                  engine::DemangledName(typeid(T)));
      }
      context.BindFromInstance<T>(*service);
    };
  }
  static ServiceBinder& Binder();
  void InstallBindings() override;

 private:
  engine::Ref<engine::Component> _rateUsService;
};

class AnalyticsInstaller final : public engine::Component, public engine::Installer {
 public:
  // The analytics module names its service: T (default-constructible, with
  // Initialize()) is bound to a new instance and run as the context's
  // start-up initialisable, after every creation hook.
  template <class T>
  static void UseService() {
    Binder() = [](engine::Context& context, engine::Component*) {
      context.Bind<T>().FromNew();
      context.AddStartupInitializable(&T::Initialize);
    };
  }
  static ServiceBinder& Binder();
  void InstallBindings() override;
};

}  // namespace Core
