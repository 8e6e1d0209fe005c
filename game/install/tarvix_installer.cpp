/*
 * Fills the game scene's injection container from references set on the installer. InstallBindings
 * checks all of them before it does anything else, so an unset field stops it before the audio
 * template is copied or a binding is made.
 */
#include "game/install/tarvix_installer.h"

#include "core/runtime/game_factory.h"
#include "engine/data/instantiate.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "game/audio/tarvix_audio.h"
#include "game/hud/bullet_plack.h"
#include "game/ui/tarvix_ui.h"

namespace Tarvix {

void TarvixInstaller::Describe(engine::TypeBuilder<TarvixInstaller>& t) {
  t.Field("_audioServiceTemplate", &TarvixInstaller::_audioServiceTemplate)
      .Field("_gameFactory", &TarvixInstaller::_gameFactory)
      .Field("_bulletPlack", &TarvixInstaller::_bulletPlack)
      .Field("_interLevelUI", &TarvixInstaller::_interLevelUI)
      .Field("_tutorial", &TarvixInstaller::_tutorial);
}

void TarvixInstaller::InstallBindings() {
  // Throws at the first unset field, in the order of the calls below, so one error names one field
  // even when several are missing.
  const auto require = [](bool set, const char* field) {
    if (!set) throw engine::InjectError(std::string("TarvixInstaller: ") + field + " is not set");
  };
  require(static_cast<bool>(_audioServiceTemplate), "_audioServiceTemplate");
  require(static_cast<bool>(_gameFactory), "_gameFactory");
  require(static_cast<bool>(_bulletPlack), "_bulletPlack");
  require(static_cast<bool>(_interLevelUI), "_interLevelUI");
  require(static_cast<bool>(_tutorial), "_tutorial");

  // The copy stays dormant while the context binds; it is injected with the
  // scene and wakes with the installer's object.
  engine::GameObject& copy = engine::Instantiate(Container().GetRegistry(), *_audioServiceTemplate, GetGameObject());
  // Looked up on the copy, not on the template, because the binding must hand out the instance
  // that lives in this scene.
  auto* service = copy.GetComponent<TarvixAudioService>();
  if (service == nullptr) throw engine::InjectError("TarvixInstaller: _audioServiceTemplate has no TarvixAudioService");
  // Bound under the base service type, the one GameInstaller::Construct asks for.
  Container().BindFromInstance<Core::AudioService<TarvixSoundType, TarvixMusicType>>(*service);

  Container().BindFromInstance(*_gameFactory);
  Container().BindFromInstance(*_bulletPlack);
  // One reference feeds both bindings, so a request for either type reaches the same screen
  // object. The tutorial below follows the same pattern.
  TarvixInterLevelUI& interLevelUI = *_interLevelUI;
  Container().BindFromInstance<Core::UI::InterLevelUI>(interLevelUI);
  Container().BindFromInstance<IInterLevelUI>(interLevelUI);
  TarvixTutorial& tutorial = *_tutorial;
  Container().BindFromInstance<Core::UI::Tutorial>(tutorial);
  Container().BindFromInstance<ITutorial>(tutorial);
}

void RegisterGameInstallComponents(engine::Registry& registry) {
  registry.Register<TarvixInstaller>("TarvixInstaller");
}

}  // namespace Tarvix
