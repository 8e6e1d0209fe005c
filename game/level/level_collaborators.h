#pragma once
// What the level flow asks of the rest of the game: the level's four services,
// the character, the player input, the bullet pool, the end-of-level screens,
// the tutorial and the progression rule. (The game's audio service and its
// facades are the game audio module's: game/audio/tarvix_audio.h.)
//
// The level flow holds these as interfaces so that it depends on no gameplay
// module: each module's component implements its interface (the enemies
// service implements IEnemiesService, and so on) and is found in the level
// tree or received through injection. All are scene components, held through
// engine::Ref, so a collaborator that is destroyed simply stops being called.
// Main thread only.

#include "engine/core/event.h"
#include "engine/core/math.h"

#include <cstdint>

namespace Core::UI {
class ProgressionRule;
}

namespace Tarvix {

class Bullet;
class IBulletOwner;
class LevelService;

// The level's character: what the player input drives (one finger: down,
// drag or held, up, or a cancel) and where the enemies look.
class ICharacter {
 public:
  virtual ~ICharacter() = default;
  virtual engine::Vec3 Position() const = 0;              // world position of the character's root
  virtual void StartAiming(engine::Vec3 worldPoint) = 0;  // the finger went down there
  virtual void RotateHand(engine::Vec3 worldPoint) = 0;   // dragged there, or held there a frame
  virtual void Shoot(engine::Vec3 worldPoint) = 0;        // released there
  virtual void CancelAiming(engine::Vec3 worldPoint) = 0; // the aim ends there without a shot
  virtual bool IsOnCharacter(engine::Vec2 worldPoint) const = 0;  // inside one of its colliders
  // Whether the aim also draws its first reflection (the player's aim guide
  // option); a character without the drawing ignores it.
  virtual void ShowAimGuide(bool on) { (void)on; }
};

// The player input's state: commands are ignored, awaited, or a finger is down.
enum class InputState : std::int32_t { Disable = 0, Enable = 1, Hold = 2 };

class IPlayerInput {
 public:
  virtual ~IPlayerInput() = default;
  virtual void Construct(ICharacter* character) = 0;  // the character of the level just started
  virtual void Initialize() = 0;
  virtual void ChangeState(InputState state) = 0;
  // While paused the input takes no pointer events and keeps its state (an
  // aim held when the pause began goes on with the next touch).
  virtual void SetPaused(bool paused) { (void)paused; }
  // Whether a press and release would aim and shoot now (the input is open).
  virtual bool IsEnabled() const = 0;
  // Whether a press at this screen point (pixels, origin lower left) reaches
  // the input and a release there fires (it does not cancel the aim).
  virtual bool FiresAt(engine::Vec2 screen) = 0;
};

class IBulletsPool {
 public:
  virtual ~IBulletsPool() = default;
  virtual void Initialize() = 0;     // fills the pool, once per scene
  virtual void PushAllBullets() = 0;  // every bullet still out returns to the pool
  // The weapon's side: every idle bullet reports its death to `owner`; one
  // bullet lent for a shot (null when none can be made) and taken back.
  virtual void Construct(IBulletOwner& owner) = 0;
  virtual Bullet* Pop() = 0;
  virtual void Push(Bullet& bullet) = 0;
};

class IEnemiesService {
 public:
  virtual ~IEnemiesService() = default;
  virtual void Initialize() = 0;
  virtual void ConstructOld(LevelService& level) = 0;  // keeps the level, creates the enemies
};

class IObstacleService {
 public:
  virtual ~IObstacleService() = default;
  virtual void Initialize() = 0;
  // True while a blast's delayed strikes are still on their way (a chain
  // can still go off or break something).
  virtual bool StrikesPending() const = 0;
};

class IHostageService {
 public:
  virtual ~IHostageService() = default;
  virtual void Initialize() = 0;
  virtual void ConstructOld(LevelService& level) = 0;  // keeps the level, creates the hostages
  virtual void Win() = 0;
  virtual void Lose() = 0;
};

class ICharacterService {
 public:
  virtual ~ICharacterService() = default;
  // Places the character at the level's character point with the level's
  // bullets; input is enabled after its start delay. Pool or input may be absent.
  virtual void CreateCharacter(LevelService& level, IBulletsPool* bulletsPool, IPlayerInput* input) = 0;
  virtual ICharacter* CurrentCharacter() const = 0;
};

// The game's coin rewards and level-map type, handed along by the level flow
// to the end-of-level screens and the tutorial, which read them from the rule.
class ITarvixProgressionRule {
 public:
  virtual ~ITarvixProgressionRule() = default;
  virtual Core::UI::ProgressionRule& Rule() = 0;
};

class IInterLevelUI {
 public:
  virtual ~IInterLevelUI() = default;
  virtual void ProvideHelpers(ITarvixProgressionRule* progressionRule) = 0;
  virtual void Initialize() = 0;
  // The one entry after a level. `levelNumber` is the count of levels
  // completed before the level just played; `callback` starts the level at
  // the counter; `loseRewardedCallback` skips a lost level.
  virtual void PlayerInterLevelSequence(bool hasWon, std::int32_t levelNumber, engine::Action callback,
                                        engine::Action loseRewardedCallback) = 0;
};

class ITutorial {
 public:
  virtual ~ITutorial() = default;
  virtual void ConstructLocal(ITarvixProgressionRule* progressionRule) = 0;
  virtual void Initialize() = 0;
  virtual void TryPlayTutorial(std::int32_t levelNumber) = 0;  // one-based
};

}  // namespace Tarvix
