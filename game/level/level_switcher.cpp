/*
 * Carries the player from level to level: it copies the container's current template into a live
 * level, starts it, and on its result shows the interlevel screens and starts the next. Construct
 * and ConstructOld supply the collaborators before Initialize, which prepares the container, takes
 * up pending requests and adds listeners but starts no level; StartLevel does that. The live level
 * reports back through SwitchLevel, whose delayed callback leads to StartLevel again by
 * SwitchScene or SkipLevel. The shot count and the struck-hostage flag gather through the
 * switcher's own signals and are cleared at each start.
 */
#include "game/level/level_switcher.h"

#include "core/runtime/game_factory.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/routine.h"
#include "engine/ui/selectable.h"
#include "game/audio/tarvix_audio.h"
#include "game/level/background_image_setter.h"
#include "game/level/level_container.h"
#include "game/level/level_content_check.h"
#include "game/level/level_service.h"

namespace Tarvix {

void LevelSwitcher::Describe(engine::TypeBuilder<LevelSwitcher>& t) {
  t.Field("_audioFacade", &LevelSwitcher::_audioFacade).Construct(&LevelSwitcher::Construct);
}

void LevelSwitcher::Construct(Core::GameFactory& gameFactory, IInterLevelUI& interLevelUI, ITutorial& tutorial) {
  _gameFactory = &gameFactory;
  _interLevelUI = &interLevelUI;
  _tutorial = &tutorial;
}

void LevelSwitcher::ConstructOld(IBulletsPool* bulletsPool, IPlayerInput* input,
                                 BackgroundImageSetter* backgroundImageSetter, engine::Button* replayButton,
                                 ITarvixProgressionRule* progressionRule) {
  _bulletsPool = bulletsPool;
  _input = input;
  _backgroundImageSetter = backgroundImageSetter;
  _replayButton = replayButton;
  _progressionRule = progressionRule;
  MarkConstructed();
}

void LevelSwitcher::Initialize() {
  CheckInitialize("LevelSwitcher");
  _levelContainer = GetGameObject().GetComponent<LevelContainer>();
  if (_levelContainer) {
    // The container gets its progression rule before it initialises, and its templates are then
    // switched off so that they do not play themselves.
    _levelContainer->ConstructLocal(_progressionRule.Get());
    _levelContainer->Initialize();
    _levelContainer->DeactivateLevels();
  } else {
    engine::log::Error("LevelSwitcher on '{}' needs a LevelContainer on its object", GetGameObject().Path());
  }
  if (_tutorial) {
    _tutorial->ConstructLocal(_progressionRule.Get());
    _tutorial->Initialize();
  }
  InitInterLevelUI();
  _isWin = false;
  // Requests live in loop systems and are cleared once read, so a later Initialize does not take
  // the same one again. The container may refuse a place, for instance one outside the set.
  if (auto* request = GetLoop().FindSystem<ReplayRequest>(); request != nullptr && request->place > 0) {
    if (_levelContainer && !_levelContainer->StartReplay(request->place)) {
      engine::log::Warning("Level {} cannot be replayed: the set has {} levels", request->place,
                           _levelContainer->PlaceCount());
    } else {
      _trial = request->trial;
    }
    request->place = 0;
    request->trial = false;
  }
  // Handled after the replay, so when both are set the guest level is the last one given to the
  // container.
  if (auto* guest = GetLoop().FindSystem<GuestLevelRequest>(); guest != nullptr && !guest->name.empty()) {
    if (_levelContainer && guest->level) {
      _levelContainer->StartGuest(*guest->level, guest->name);
    } else {
      engine::log::Warning("Level '{}' is not played: it did not load; playing the saved level", guest->name);
    }
    guest->name.clear();
    guest->level.Reset();
  }
  _bestStars.Load();
  _playerLevelStars.Load();
  // A zero id means not yet added; a second listener would count each shot twice.
  if (_shotListener == 0) _shotListener = _signals.Shot.Add([this](std::int32_t) { ++_shots; });
  // A struck hostage is announced before it fails the level: the loss that follows is its.
  if (_hostageListener == 0) {
    _hostageListener = _signals.HostageStruck.Add([this](const std::string&) { _hostageStruck = true; });
  }
  if (_replayButton) {
    // The old listener goes first, so initialising again does not make one click start the level
    // twice.
    if (_replayListener != 0) _replayButton->onClick.Remove(_replayListener);
    _replayListener = _replayButton->onClick.Add([this] { StartLevel(false); });
  }
  if (_audioFacade && _audioFacade->HasService()) _audioFacade->PlayMusic();
}

void LevelSwitcher::InitInterLevelUI() {
  if (!_interLevelUI) return;
  _interLevelUI->ProvideHelpers(_progressionRule.Get());
  _interLevelUI->Initialize();
}

void LevelSwitcher::StartLevel(bool /*isAdvancing*/) {
  if (_bulletsPool) _bulletsPool->PushAllBullets();
  DestroyPreviousLevel();
  _shots = 0;
  _hostageStruck = false;
  // After a failed copy there is no current level, and no LevelStarted is sent.
  if (!InstantiateLevel()) return;
  LevelService& level = *_currentLevel;
  if (_backgroundImageSetter) _backgroundImageSetter->SetImageByType(level.BackgroundType());
  // Order matters: Initialize finds the services that StartBulletMiniGame starts, and Construct
  // hands over the pool and this switcher, through which the character's input is fetched.
  level.Initialize();
  level.Construct(this, _bulletsPool.Get());
  level.StartBulletMiniGame();
  const std::int32_t number = _levelContainer->GetCurrentLevelNumber();
  if (_tutorial) _tutorial->TryPlayTutorial(number);
  _signals.LevelStarted(number);
}

void LevelSwitcher::DestroyPreviousLevel() {
  if (!_currentLevel) return;
  engine::GameObject& old = _currentLevel->GetGameObject();
  // Deactivating first ends the old level's routines now: a last-bullet wait
  // must not fail the level from the object that is about to go.
  old.SetActive(false);
  engine::Destroy(old);
  _currentLevel.Reset();
}

bool LevelSwitcher::InstantiateLevel() {
  LevelService* original = _levelContainer ? _levelContainer->GetCurrentLevel() : nullptr;
  if (original == nullptr) {
    engine::log::Error("LevelSwitcher on '{}': no level template to start", GetGameObject().Path());
    return false;
  }
  if (!_gameFactory) {
    engine::log::Error("LevelSwitcher on '{}': no GameFactory was injected", GetGameObject().Path());
    return false;
  }
  LevelService& copy = _gameFactory->Create(*original);
  // Active before StartLevel calls Initialize, because the level looks for its services on active
  // objects.
  copy.Activate();
  _currentLevel = &copy;
  return true;
}

void LevelSwitcher::SwitchLevel(bool isWin) {
  if (_input) _input->ChangeState(InputState::Disable);
  _isWin = isWin;
  // A replay is titled with its own place; its win raises no counter and
  // continues at the saved level, its loss restarts it.
  const bool replay = _levelContainer && _levelContainer->IsReplaying();
  // Counted from zero and read before AdvanceLevel below can change it: replaying place 4 gives 3,
  // and StarsEarned later adds the 1 back. The delayed callback keeps this copy of the number.
  const std::int32_t levelNumber =
      !_levelContainer ? 0 : replay ? _levelContainer->CurrentPlace() - 1 : _levelContainer->GetLevelsCompleted();
  StartRoutine(DelayedSwitch([this, isWin, levelNumber, replay] {
    if (!_interLevelUI) return;
    _interLevelUI->PlayerInterLevelSequence(isWin, levelNumber, engine::Action([this, isWin, replay] {
                                              // Deferred to the continue action, so the replay
                                              // holds while the screens show. A lost replay is not
                                              // ended, and StartLevel copies the same template
                                              // again.
                                              if (isWin && replay && !_trial && _levelContainer) {
                                                _levelContainer->EndReplay();
                                              }
                                              SwitchScene();
                                            }),
                                            engine::Action([this] { SkipLevel(); }));
  }));
  if (isWin) {
    const std::int32_t par = _currentLevel ? _currentLevel->Par() : 0;
    _lastStars = StarsForWin(par, _shots);
    // Stars are filed before AdvanceLevel moves the container on, since CurrentPlace must still
    // name the level just won. A trial files none.
    if (_levelContainer && !_trial) {
      if (_levelContainer->IsGuest()) {
        _playerLevelStars.Record(_levelContainer->GuestName(), _lastStars);
      } else {
        _bestStars.Record(_levelContainer->CurrentPlace(), _lastStars);
      }
    }
  }
  if (isWin && _levelContainer) _levelContainer->AdvanceLevel();
  if (isWin) {
    _signals.LevelWon();
    _signals.StarsEarned(levelNumber + 1, _lastStars, _currentLevel ? _currentLevel->Par() : 0, _shots);
  } else {
    _loseReason = _hostageStruck ? "hostage" : "bullets";
    _signals.LevelLost(_loseReason);
  }
}

void LevelSwitcher::SwitchScene() { StartLevel(false); }

void LevelSwitcher::SkipLevel() {
  _isWin = true;
  if (_trial) {
    // A trial plays its level again.
  } else if (_levelContainer && _levelContainer->IsReplaying()) {
    _levelContainer->EndReplay();  // skipping a replayed level goes back to the saved one
  } else if (_levelContainer) {
    _levelContainer->AdvanceLevel();
  }
  StartLevel(false);
}

bool LevelSwitcher::ReloadCurrentLevel(engine::TemplateLibrary& library) {
  // Once a level has its result the counter may already name the next one
  // and the end screens are on their way: a restart now would start a level
  // under them.
  if (_currentLevel && _currentLevel->State() != LevelState::Playing) {
    engine::log::Warning("Level not reloaded: this level has ended; press F5 again once the next one plays");
    return false;
  }
  LevelService* original = _levelContainer ? _levelContainer->GetCurrentLevel() : nullptr;
  if (original == nullptr) {
    engine::log::Error("Level not reloaded: no level template at the counter");
    return false;
  }
  engine::GameObject& copy = original->GetGameObject();
  const std::string file = library.SourceOf(copy);
  if (file.empty()) {
    engine::log::Error("Level not reloaded: '{}' was not made from a level file", copy.Path());
    return false;
  }
  // The template is renewed only after the file has loaded and passed both checks; a ContentError
  // from any of these skips Renew and the restart, so the level in play goes on.
  try {
    engine::GameObject& fresh = library.Reload(file);
    if (fresh.GetComponent<LevelService>() == nullptr) {
      throw engine::ContentError(file, "/components", "expected a LevelService on the level's root");
    }
    CheckLevelTree(fresh, file, "");
    library.Renew(copy);
  } catch (const engine::ContentError& e) {
    engine::log::Error("Level not reloaded: {}", e.what());
    return false;
  }
  // StartLevel takes its template from the container, so the list is fetched again and switched
  // off first.
  _levelContainer->FetchLevels();
  _levelContainer->DeactivateLevels();
  engine::log::Message("Level {} reloaded from {}", _levelContainer->GetCurrentLevelNumber(), file);
  StartLevel(false);
  return true;
}

ICharacter* LevelSwitcher::GetCharacter() const { return _currentLevel ? _currentLevel->GetCharacter() : nullptr; }

// The callback is taken by value: the coroutine keeps its own copy, while a reference to the
// caller's temporary would dangle once the wait suspends.
engine::Routine LevelSwitcher::DelayedSwitch(std::function<void()> callback) {
  co_await engine::WaitRealtime(_levelEndDelay);
  if (callback) callback();
}

void LevelSwitcher::OnDestroy() {
  // The listener captures this; left on a button that outlives the switcher, it would call into a
  // destroyed object.
  if (_replayButton && _replayListener != 0) _replayButton->onClick.Remove(_replayListener);
  _replayListener = 0;
}

}  // namespace Tarvix
