#pragma once
// ReceptionInstaller: the hub scene's own bindings. The hub's audio service
// is made anew with each hub scene, from the template `_audioServiceTemplate`
// (whose root carries a ReceptionAudioService), copied under the installer's
// object (so list that object before the hub's objects: the service wakes
// with it) and bound as the scene's AudioService<ReceptionSoundType,
// ReceptionMusicType>; the scene's
// GameFactory (`_gameFactory`, an object of the scene) is bound from itself.
// Everything project-wide (loader, coins, settings, global audio) comes from
// the parent context.

#include "engine/inject/installer.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class GameFactory;

class ReceptionInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<ReceptionInstaller>& t);
  void InstallBindings() override;

 private:
  engine::Ref<engine::GameObject> _audioServiceTemplate;
  engine::Ref<GameFactory> _gameFactory;
};

}  // namespace Core
