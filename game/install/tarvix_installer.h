#pragma once
// TarvixInstaller: the game scene's own bindings, made anew with each game
// scene. The game's audio service is a fresh copy of `_audioServiceTemplate`
// (whose root carries a TarvixAudioService), put under the installer's object
// (list that object before the objects that use the service: it wakes with
// it), and bound as the scene's AudioService<TarvixSoundType,
// TarvixMusicType>. Then the scene's own objects are bound from themselves,
// in this order: the GameFactory, the bullet plaque, the inter-level UI and
// the tutorial. The last two are bound both as the screens' classes and as
// the level flow's interfaces (IInterLevelUI, ITutorial), which is how the
// LevelSwitcher asks for them.
//
// Everything project-wide (loader, coins, settings, save, global audio) comes
// from the parent context and is not bound here.

#include "engine/inject/installer.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class GameObject;
class Registry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {
class GameFactory;
}

namespace Tarvix {

class BulletPlack;
class TarvixInterLevelUI;
class TarvixTutorial;

class TarvixInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<TarvixInstaller>& t);
  // Throws engine::InjectError naming the field that is not set.
  void InstallBindings() override;

 private:
  engine::Ref<engine::GameObject> _audioServiceTemplate;
  engine::Ref<Core::GameFactory> _gameFactory;
  engine::Ref<BulletPlack> _bulletPlack;
  engine::Ref<TarvixInterLevelUI> _interLevelUI;
  engine::Ref<TarvixTutorial> _tutorial;
};

// Registers TarvixInstaller with the component registry.
void RegisterGameInstallComponents(engine::Registry& registry);

}  // namespace Tarvix
