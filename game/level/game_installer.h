#pragma once
// GameInstaller: the one entry of the game scene. Its creation hook boots the
// scene in a fixed order: the game's audio service, the scene's layer
// preset, the bullet pool and the background first, then the level switcher
// (which starts the level at the saved counter), and last the player input,
// which is given the character of the level just started. Despite its name
// it binds nothing: the scene's installers have injected every component
// (this one included) before its creation hook runs.
//
// Who owns what: every reference is to an object of the game scene, set in
// the scene file; absent ones are skipped.

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/level/level_collaborators.h"

#include <cstdint>

namespace Core {
class GameSettingsService;
class ScenePhysics;
template <class TSoundType, class TMusicType>
class AudioService;
}  // namespace Core
namespace engine {
class Button;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class BackgroundImageSetter;
class LevelSwitcher;
enum class TarvixSoundType : std::int32_t;
enum class TarvixMusicType : std::int32_t;

class GameInstaller final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<GameInstaller>& t);
  // Keeps the game's audio service, initialised when the installer is created.
  void Construct(Core::AudioService<TarvixSoundType, TarvixMusicType>& audioService);

  LevelSwitcher* GetLevelSwitcher() const { return _levelSwitcher.Get(); }
  Core::ScenePhysics* GetPhysics() const { return _physics.Get(); }
  BackgroundImageSetter* GetBackgroundImageSetter() const { return _backgroundImageSetter.Get(); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Ref<Core::ScenePhysics> _physics;
  engine::Ref<LevelSwitcher> _levelSwitcher;
  engine::Ref<engine::Button> _replayButton;
  engine::Ref<BackgroundImageSetter> _backgroundImageSetter;
  engine::Ref<IPlayerInput> _input;
  engine::Ref<IBulletsPool> _bulletsPool;
  engine::Ref<ITarvixProgressionRule> _progressionRule;
  engine::Ref<Core::AudioService<TarvixSoundType, TarvixMusicType>> _audioService;
  Core::GameSettingsService* _settings = nullptr;  // the run's, for the aim guide option
  engine::ListenerId _aimGuideListener = 0;
};

}  // namespace Tarvix
