#pragma once
// LevelSwitcher: the life of the one live level of the game scene.
//
// It creates the level at the counter from its template (through the
// GameFactory, so the copy is injected), starts it, and when the level
// reports its result it disables input, raises and saves the counter at once
// on a win, waits 2.6 s of real time (the time scale does not stretch it) and
// hands over to the inter-level screens, whose callbacks start the level at
// the counter (SwitchScene) or skip a lost one (SkipLevel). The replay button
// restarts the current level at any moment; the pending hand-over still
// comes. A win earns stars by the shots it took against the level's par
// (level_stars.h): announced as Stars, kept as the place's best. Starting a level deactivates and destroys the previous live level,
// which ends every routine on it (a pending last-bullet loss included).
//
// Who owns what: the switcher owns the scene's GameSignals and the live
// level reference; the live level belongs to the scene. Collaborators are
// weak references; any that is absent is skipped (content checks make sure
// the game scene has the ones that matter).
//
// Lifecycle: Construct (injection), ConstructOld and Initialize (from the
// GameInstaller's creation hook), then StartLevel. Needs a LevelContainer on
// its own object.

#include "core/runtime/initializable.h"
#include "engine/core/loop.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/level/game_signals.h"
#include "game/level/level_collaborators.h"
#include "game/level/level_stars.h"

#include <functional>
#include <string>

namespace Core {
class GameFactory;
}
namespace engine {
class Button;
class TemplateLibrary;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class BackgroundImageSetter;
class GeneralAudioFacade;
class LevelContainer;
class LevelService;

// A place of the level set that the next game scene starts as a replay: the
// hub's level select leaves it on the loop and the switcher takes it (and
// clears it) when it initialises. 0: none.
//
// A trial (the level editor's play of the level being made) is a replay
// that leaves the player's records alone: no best stars are kept for it,
// and its end screens play the same level again instead of going back to
// the saved one.
struct ReplayRequest final : engine::LoopSystem {
  std::int32_t place = 0;
  bool trial = false;
};

// A level from outside the set (one the player made) that the next game
// scene plays instead of the saved one: whoever asks sets `name` (the level
// select, --play-level); the app, loading the scene, reads and checks the
// level and leaves its dormant template in `level`. The switcher takes it
// (LevelContainer::StartGuest) and clears both when it initialises; a name
// without a level (the file did not pass) plays the saved level.
struct GuestLevelRequest final : engine::LoopSystem {
  std::string name;
  engine::Ref<LevelService> level;
};

class LevelSwitcher final : public engine::Component, public Core::IInitializable {
 public:
  static constexpr float _levelEndDelay = 2.6f;  // real seconds from a level's end to the screens

  static void Describe(engine::TypeBuilder<LevelSwitcher>& t);

  void Construct(Core::GameFactory& gameFactory, IInterLevelUI& interLevelUI, ITutorial& tutorial);
  void ConstructOld(IBulletsPool* bulletsPool, IPlayerInput* input, BackgroundImageSetter* backgroundImageSetter,
                    engine::Button* replayButton, ITarvixProgressionRule* progressionRule);
  void Initialize() override;

  // Destroys the live level and starts the one at the counter. The flag is unused.
  void StartLevel(bool isAdvancing);
  // Called once per level by its LevelService.
  void SwitchLevel(bool isWin);
  void SwitchScene();  // StartLevel(false)
  void SkipLevel();    // counter + 1 (saved), then StartLevel(false), no delay
  // For level designers (F5): reads the current level's file again through
  // `library`, puts the fresh template in the container in place of the old
  // one and restarts the level from it. A file with an error (bad content,
  // or a level the game could not play) is logged and the level plays on
  // unchanged. True when the level restarted from the file.
  bool ReloadCurrentLevel(engine::TemplateLibrary& library);

  // The stars of the last win (0 before one), and the best per place.
  std::int32_t LastStars() const { return _lastStars; }
  // Why the last loss came about ("hostage", "bullets"; "" before one).
  const std::string& LastLoseReason() const { return _loseReason; }
  const BestStars& Best() const { return _bestStars; }
  const PlayerLevelStars& BestOfPlayerLevels() const { return _playerLevelStars; }

  ICharacter* GetCharacter() const;
  IPlayerInput* GetPlayerInput() const { return _input.Get(); }
  LevelService* CurrentLevel() const { return _currentLevel.Get(); }
  LevelContainer* GetLevelContainer() const { return _levelContainer.Get(); }
  bool IsWin() const { return _isWin; }
  // The replay running is a trial (see ReplayRequest).
  bool IsTrial() const { return _trial; }
  GameSignals& Signals() { return _signals; }

 protected:
  void OnDestroy() override;

 private:
  void InitInterLevelUI();
  void DestroyPreviousLevel();
  bool InstantiateLevel();
  engine::Routine DelayedSwitch(std::function<void()> callback);

  engine::Ref<GeneralAudioFacade> _audioFacade;
  engine::Ref<LevelContainer> _levelContainer;
  engine::Ref<Core::GameFactory> _gameFactory;
  engine::Ref<IInterLevelUI> _interLevelUI;
  engine::Ref<ITutorial> _tutorial;
  engine::Ref<LevelService> _currentLevel;
  engine::Ref<engine::Button> _replayButton;
  engine::Ref<ITarvixProgressionRule> _progressionRule;
  engine::Ref<BackgroundImageSetter> _backgroundImageSetter;
  engine::Ref<IBulletsPool> _bulletsPool;
  engine::Ref<IPlayerInput> _input;
  bool _isWin = false;
  bool _trial = false;
  engine::ListenerId _replayListener = 0;
  engine::ListenerId _shotListener = 0;
  engine::ListenerId _hostageListener = 0;
  bool _hostageStruck = false;  // in the live level
  std::string _loseReason;
  std::int32_t _shots = 0;      // shots fired in the live level
  std::int32_t _lastStars = 0;
  BestStars _bestStars;
  PlayerLevelStars _playerLevelStars;
  GameSignals _signals;
};

}  // namespace Tarvix
