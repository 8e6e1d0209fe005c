/*
 * Creates the project-wide services and binds them into the container. InstallBindings builds and
 * binds; OnCreated then runs the Initialize calls, so it must come second. Installers find each
 * other through linked fields, not the container: session progress feeds coins and game settings,
 * and game settings feed audio. A linked installer must therefore have bound first, or an
 * InjectError is thrown. The rate-us and analytics installers delegate to a binder set per thread.
 */
#include "core/install/project_installers.h"

#include "core/persistence/save_cipher_settings.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"

namespace Core {
namespace {

// The session progress of a linked installer, which must have bound already.
SessionProgressService& ProgressOf(const engine::Ref<SessionProgressInstaller>& link, const char* who) {
  if (!link) throw engine::InjectError(std::string(who) + ": _sessionProgressInstaller is not set");
  SessionProgressService* service = link->SessionProgressService();
  // A null service means the link is set but the order is wrong, which gets its own message
  // instead of a null dereference.
  if (service == nullptr) {
    throw engine::InjectError(std::string(who) +
                              ": the SessionProgressInstaller has not bound yet; list it before this installer");
  }
  return *service;
}

}  // namespace

void AppSettingsInstaller::InstallBindings() {
  _appSettingsService = std::make_unique<AppSettingsService>();
  _appSettingsService->ApplySetting();
  Container().BindFromInstance(*_appSettingsService);
}

void AppSettingsInstaller::OnCreated() { _appSettingsService->ApplySetting(); }

void SessionProgressInstaller::InstallBindings() {
  // Made first because the progress service is constructed over it; both stay in members of this
  // installer.
  _saveLoadService =
      std::make_unique<SaveLoadService>(LoadGameSaveCipherSettings());
  _sessionProgressService = std::make_unique<Core::SessionProgressService>(*_saveLoadService);
  Container().BindFromInstance(*_sessionProgressService);
}

void CoinsInstaller::Describe(engine::TypeBuilder<CoinsInstaller>& t) {
  t.Field("_sessionProgressInstaller", &CoinsInstaller::_sessionProgressInstaller);
}

void CoinsInstaller::InstallBindings() {
  // ProgressOf runs before anything is created, so when it throws, _coinsService is left as it was
  // and nothing is bound.
  _coinsService = std::make_unique<Core::CoinsService>(ProgressOf(_sessionProgressInstaller, "CoinsInstaller"));
  Container().BindFromInstance(*_coinsService);
}

// Until this runs CoinsCount() returns its default of 0, not the stored balance.
void CoinsInstaller::OnCreated() { _coinsService->Initialize(); }

void GameSettingsInstaller::Describe(engine::TypeBuilder<GameSettingsInstaller>& t) {
  t.Field("_sessionProgressInstaller", &GameSettingsInstaller::_sessionProgressInstaller);
}

void GameSettingsInstaller::InstallBindings() {
  _settingsService = std::make_unique<GameSettingsService>(ProgressOf(_sessionProgressInstaller, "GameSettingsInstaller"));
  Container().BindFromInstance(*_settingsService);
}

void GameSettingsInstaller::OnCreated() { _settingsService->Initialize(); }

void GlobalAudioServiceInstaller::Describe(engine::TypeBuilder<GlobalAudioServiceInstaller>& t) {
  t.Field("_globalAudioService", &GlobalAudioServiceInstaller::_globalAudioService)
      .Field("_settingsInstaller", &GlobalAudioServiceInstaller::_settingsInstaller);
}

void GlobalAudioServiceInstaller::InstallBindings() {
  if (!_globalAudioService) throw engine::InjectError("GlobalAudioServiceInstaller: _globalAudioService is not set");
  if (!_settingsInstaller || _settingsInstaller->SettingsService() == nullptr) {
    throw engine::InjectError(
        "GlobalAudioServiceInstaller: _settingsInstaller is not set or has not bound yet; list it before this installer");
  }
  // The settings service exists by now, but its Initialize belongs to
  // GameSettingsInstaller::OnCreated and may not have run, so don't count on stored values here.
  _globalAudioService->ProvideSettings(*_settingsInstaller->SettingsService());
  // Bound under the AudioService base type, so that is the type clients must ask for.
  Container().BindFromInstance<AudioService<GlobalSoundType, GlobalMusicType>>(*_globalAudioService);
}

void GlobalAudioServiceInstaller::OnCreated() { _globalAudioService->Initialize(); }

// The thread's: each game composed on a thread names its services there.
ServiceBinder& RateUsInstaller::Binder() {
  thread_local ServiceBinder binder;
  return binder;
}

void RateUsInstaller::Describe(engine::TypeBuilder<RateUsInstaller>& t) {
  t.Field("_rateUsService", &RateUsInstaller::_rateUsService);
}

void RateUsInstaller::InstallBindings() {
  // The binder has to be assigned on this same thread before composing; one set on another thread
  // is not seen here.
  if (Binder()) {
    Binder()(Container(), _rateUsService.Get());
  } else {
    engine::log::Message("RateUsInstaller: no review prompt service in this build; nothing bound");
  }
}

ServiceBinder& AnalyticsInstaller::Binder() {
  thread_local ServiceBinder binder;
  return binder;
}

void AnalyticsInstaller::InstallBindings() {
  if (Binder()) {
    // There is no linked service component here, so a binder for analytics must accept null as its
    // second argument.
    Binder()(Container(), nullptr);
  } else {
    engine::log::Message("AnalyticsInstaller: no analytics service in this build; nothing bound");
  }
}

}  // namespace Core
