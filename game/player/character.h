#pragma once
// Character: the shooter of a level. It passes aiming to its one-hand view,
// fires through the CharacterWeapon on the same object (which owns the
// level's bullet budget), plays the shot, and starts the level's last-bullet
// wait once the budget is spent.
//
// Who owns what: the root component of a character template; the live
// level tree owns the character (its CharacterService creates it as a
// child). The view, the ragdoll set-up and the sound facade are parts of
// the same template; the level service and the pool are weak handles.
//
// Lifecycle, all by the CharacterService: Construct, Initialize,
// SetHandSelection; then StartAiming / RotateHand / Shoot (or CancelAiming)
// from the player input. Commands with no bullet left are ignored. Main thread only.

#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/level/level_collaborators.h"
#include "game/level/level_types.h"

namespace Core::Yarnim::Scripts::Physics {
class RagdollService;
}
namespace engine {
template <class T>
class TypeBuilder;
}

namespace Tarvix {

class CharacterAudioFacade;
class CharacterOneHandView;
class CharacterWeapon;
class LevelService;

class Character final : public engine::Component, public ICharacter, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<Character>& t);

  // Keeps the level and the pool; moves to (startPosition, 0).
  void Construct(LevelService& levelService, IBulletsPool* bulletsPool, engine::Vec2 startPosition);
  // The ragdoll set-up, then the weapon with the level's budget.
  void Initialize() override;
  void SetPosition(engine::Vec3 position);
  // Enables and sets up the one-hand view (every character aims through it).
  void SetHandSelection(CharacterType type);

  engine::Vec3 Position() const override;
  void StartAiming(engine::Vec3 worldPoint) override;
  void RotateHand(engine::Vec3 worldPoint) override;
  void Shoot(engine::Vec3 worldPoint) override;
  // Ends the aim without a shot: the view hides and settles as after a shot.
  void ShowAimGuide(bool on) override;
  void CancelAiming(engine::Vec3 worldPoint) override;
  // Whether a world point lies on the character (inside one of its colliders).
  bool IsOnCharacter(engine::Vec2 worldPoint) const override;
  // With no bullet left, the level's last-bullet wait starts.
  void CheckBulletCounter();
  float GetStartAnimationLength() const { return 0.0f; }  // seconds

  CharacterWeapon* Weapon() const { return _weapon.Get(); }
  CharacterOneHandView* Aimable() const { return _aimable.Get(); }
  Core::Yarnim::Scripts::Physics::RagdollService* Ragdoll() const { return _ragdoll.Get(); }
  LevelService* GetLevelService() const { return _levelService.Get(); }

 private:
  engine::Ref<CharacterAudioFacade> _audioFacade;
  engine::Ref<CharacterOneHandView> _aimable;
  engine::Ref<Core::Yarnim::Scripts::Physics::RagdollService> _ragdoll;
  engine::Ref<LevelService> _levelService;
  engine::Ref<IBulletsPool> _bulletsPool;
  engine::Ref<CharacterWeapon> _weapon;
};

}  // namespace Tarvix
