#include "core/install/reception_installer.h"

#include "core/audio/reception_audio.h"
#include "core/runtime/game_factory.h"
#include "engine/data/instantiate.h"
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
  // The copy goes under the installer's object, still dormant while the
  // context binds: it is injected with the scene and wakes with that object,
  // which the hub lists before the objects that use the service.
  engine::GameObject& copy = engine::Instantiate(Container().GetRegistry(), *_audioServiceTemplate, GetGameObject());
  auto* service = copy.GetComponent<AudioService<ReceptionSoundType, ReceptionMusicType>>();
  if (service == nullptr) throw engine::InjectError("ReceptionInstaller: _audioServiceTemplate has no ReceptionAudioService");
  Container().BindFromInstance(*service);
  Container().BindFromInstance(*_gameFactory);
}

}  // namespace Core
