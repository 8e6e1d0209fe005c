#pragma once
// LevelService: the root of one level tree. As a template (under the level
// container's holders) it is inactive and never started. A live copy, made
// by the LevelSwitcher, finds its four services in its tree, starts them and
// the character in a fixed order, and decides the level's result once:
// Playing -> Win or Playing -> Lose, the first of the two stands.
//
// Who owns what: the live level owns everything under it (character,
// enemies, obstacles, hostages and the routines running on them); the
// switcher destroys it whole at the next level start. The services are held
// as weak references into the tree.
//
// Lifecycle of a live copy, all called by the switcher: Activate, Initialize
// (state Playing), Construct(switcher, pool), StartBulletMiniGame. The
// last-bullet wait (PreFailLevel) runs on this object in scaled time and ends
// with it.

#include "core/runtime/initializable.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/level/level_collaborators.h"
#include "game/level/level_types.h"

#include <cstdint>

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Tarvix {

class LevelSwitcher;
struct GameSignals;

class LevelService final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<LevelService>& t);

  Tarvix::BackgroundType BackgroundType() const { return _backgroundType; }
  std::int32_t BulletsForLevel() const { return _bulletsForLevel; }
  // The fewest shots the level checker won it with; 0 when not known.
  std::int32_t Par() const { return _par; }
  float FirstDelay() const { return _firstDelay; }
  LevelState State() const { return _levelState; }

  void Construct(LevelSwitcher* levelSwitcher, IBulletsPool* bulletsPool);
  // Finds the four services (first of each in the tree, active objects only)
  // and enters Playing.
  void Initialize() override;
  void Activate();
  void Deactivate();

  // Enemies, obstacles and hostages initialise; the character is created
  // (before the enemies, which turn to face it); hostages and enemies spawn.
  void StartBulletMiniGame();
  void CompleteLevel();  // the win; ignored unless Playing
  void FailLevel();      // the loss; ignored unless Playing
  // Starts the last-bullet wait: _firstDelay scaled seconds, then FailLevel.
  void PreFailLevel();

  // A blast's strikes are still on their way in this level's obstacles.
  bool StrikesPending() const;

  ICharacter* GetCharacter() const;
  LevelSwitcher* GetLevelSwitcher() const { return _levelSwitcher.Get(); }
  // The scene's signals (through the switcher); null before Construct.
  GameSignals* Signals() const;

 private:
  engine::Routine LastBulletDelay();

  float _firstDelay = 0.0f;  // scaled seconds from the last shot to the loss
  Tarvix::BackgroundType _backgroundType = Tarvix::BackgroundType::City;
  std::int32_t _bulletsForLevel = 5;
  std::int32_t _par = 0;

  engine::Ref<IEnemiesService> _enemiesService;
  engine::Ref<IObstacleService> _obstacleService;
  engine::Ref<ICharacterService> _characterService;
  engine::Ref<IHostageService> _hostageService;
  engine::Ref<IBulletsPool> _bulletsPool;
  engine::Ref<LevelSwitcher> _levelSwitcher;
  LevelState _levelState = LevelState::Playing;
};

}  // namespace Tarvix
