/*
 * Runs one live level from its start to a single result. Initialize collects weak references to
 * the services in the level's tree, Construct adds the switcher and the bullet pool, and
 * StartBulletMiniGame starts the parts with them. A result comes in through CompleteLevel or
 * FailLevel, the latter also at the end of the delayed routine that PreFailLevel starts; both pass
 * it to the switcher and then to the hostages. _levelState guards this path, so a later result
 * changes nothing.
 */
#include "game/level/level_service.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/routine.h"
#include "game/level/level_switcher.h"

#include <string>

namespace Tarvix {

void LevelService::Describe(engine::TypeBuilder<LevelService>& t) {
  // The grace after the last shot is seconds, never minutes. A budget of no
  // bullet could never be won or lost (the loss waits for the last shot), so
  // a level has at least one; above 100 it is no puzzle (and every bullet is
  // a pooled object and an icon).
  t.Field("_firstDelay", &LevelService::_firstDelay)
      .Range(0, 60)
      .Field("_backgroundType", &LevelService::_backgroundType)
      .Field("_bulletsForLevel", &LevelService::_bulletsForLevel)
      .Range(1, 100)
      .Field("_par", &LevelService::_par)
      .Range(0, 100);
}

void LevelService::Construct(LevelSwitcher* levelSwitcher, IBulletsPool* bulletsPool) {
  _levelSwitcher = levelSwitcher;
  _bulletsPool = bulletsPool;
}

void LevelService::Initialize() {
  const engine::GameObject& root = GetGameObject();
  _enemiesService = root.GetComponentInChildren<IEnemiesService>();
  _obstacleService = root.GetComponentInChildren<IObstacleService>();
  _characterService = root.GetComponentInChildren<ICharacterService>();
  _hostageService = root.GetComponentInChildren<IHostageService>();
  // Each name starts with a space, so two gaps read as "services: enemies hostages" in the log. A
  // gap is not fatal here: the later methods test each reference before using it.
  std::string missing;
  if (!_enemiesService) missing += " enemies";
  if (!_obstacleService) missing += " obstacles";
  if (!_characterService) missing += " character";
  if (!_hostageService) missing += " hostages";
  if (!missing.empty()) {
    engine::log::Error("Level '{}' is missing services:{}; those parts do not start", root.Path(), missing);
  }
  _levelState = LevelState::Playing;
}

void LevelService::Activate() { GetGameObject().SetActive(true); }
void LevelService::Deactivate() { GetGameObject().SetActive(false); }

void LevelService::StartBulletMiniGame() {
  if (_enemiesService) _enemiesService->Initialize();
  if (_obstacleService) _obstacleService->Initialize();
  if (_hostageService) _hostageService->Initialize();
  if (_characterService) {
    // Input is fetched through the switcher, so Construct has to come first; otherwise the
    // character gets a null input.
    IPlayerInput* input = _levelSwitcher ? _levelSwitcher->GetPlayerInput() : nullptr;
    _characterService->CreateCharacter(*this, _bulletsPool.Get(), input);
  }
  if (_hostageService) _hostageService->ConstructOld(*this);
  if (_enemiesService) _enemiesService->ConstructOld(*this);
}

bool LevelService::StrikesPending() const {
  const IObstacleService* obstacles = _obstacleService.Get();
  return obstacles != nullptr && obstacles->StrikesPending();
}

void LevelService::CompleteLevel() {
  if (_levelState != LevelState::Playing) return;
  // Stored before anyone is told, so a call that comes back in from the switcher or the hostages
  // stops at the check above.
  _levelState = LevelState::Win;
  if (_levelSwitcher) _levelSwitcher->SwitchLevel(true);
  if (_hostageService) _hostageService->Win();
}

void LevelService::FailLevel() {
  if (_levelState != LevelState::Playing) return;
  _levelState = LevelState::Lose;
  if (_levelSwitcher) _levelSwitcher->SwitchLevel(false);
  if (_hostageService) _hostageService->Lose();
}

void LevelService::PreFailLevel() { StartRoutine(LastBulletDelay()); }

engine::Routine LevelService::LastBulletDelay() {
  // A win during the wait stands: with a delay of 2 s and a win after 1 s, a level still there at
  // 2 s calls FailLevel, which finds Win and returns.
  co_await engine::Wait(_firstDelay);
  FailLevel();
}

ICharacter* LevelService::GetCharacter() const {
  return _characterService ? _characterService->CurrentCharacter() : nullptr;
}

GameSignals* LevelService::Signals() const { return _levelSwitcher ? &_levelSwitcher->Signals() : nullptr; }

}  // namespace Tarvix
