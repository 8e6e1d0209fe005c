/*
 * Hands each installer type to the component registry under a string equal to its class name.
 * Register is a template over the type, so a new installer needs both its header and its own line
 * here. Creating and binding services is left to the installers' InstallBindings.
 */
#include "core/install/install_components.h"

#include "core/install/project_installers.h"
#include "core/install/reception_installer.h"
#include "core/install/scene_loader_installer.h"
#include "engine/data/registry.h"

namespace Core {

void RegisterInstallComponents(engine::Registry& registry) {
  registry.Register<AppSettingsInstaller>("AppSettingsInstaller");
  registry.Register<SessionProgressInstaller>("SessionProgressInstaller");
  registry.Register<CoinsInstaller>("CoinsInstaller");
  registry.Register<GameSettingsInstaller>("GameSettingsInstaller");
  registry.Register<GlobalAudioServiceInstaller>("GlobalAudioServiceInstaller");
  registry.Register<RateUsInstaller>("RateUsInstaller");
  registry.Register<AnalyticsInstaller>("AnalyticsInstaller");
  registry.Register<ReceptionInstaller>("ReceptionInstaller");
  registry.Register<SceneLoaderInstaller>("SceneLoaderInstaller");
}

}  // namespace Core
