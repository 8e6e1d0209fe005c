#pragma once
// Registers the installers of the project context and of the hub with the
// component registry: AppSettingsInstaller, SessionProgressInstaller,
// CoinsInstaller, GameSettingsInstaller, GlobalAudioServiceInstaller,
// RateUsInstaller, AnalyticsInstaller, SceneLoaderInstaller, ReceptionInstaller.

namespace engine {
class Registry;
}

namespace Core {

void RegisterInstallComponents(engine::Registry& registry);

}  // namespace Core
