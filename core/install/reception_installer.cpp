#include "core/install/reception_installer.h"

#include "core/audio/reception_audio.h"
#include "core/runtime/game_factory.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"

namespace Core {

void ReceptionInstaller::Describe(engine::TypeBuilder<ReceptionInstaller>& t) {
  t.Field("_audioServiceTemplate", &ReceptionInstaller::_audioServiceTemplate)
      .Field("_gameFactory", &ReceptionInstaller::_gameFactory);
}

void ReceptionInstaller::InstallBindings() {
  if (!_audioServiceTemplate) throw engine::InjectError("ReceptionInstaller: _audioServiceTemplate is not set");
  if (!_gameFactory) throw engine::InjectError("ReceptionInstaller: _gameFactory is not set");
  Container().Bind<AudioService<ReceptionSoundType, ReceptionMusicType>>().FromTemplate(*_audioServiceTemplate);
  Container().BindFromInstance(*_gameFactory);
}

}  // namespace Core
