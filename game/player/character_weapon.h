#pragma once
// CharacterWeapon: the character's gun and the level's bullet budget. It
// takes a bullet from the pool for each shot, places and launches it, and
// empties one icon of the bullet plaque; dead bullets come back through it.
// The pool's bullets are the game scene's, shared by every level; a character
// template may give the bullets its gun fires a hit budget of their own
// (_bulletMaxHitCount, for a level built round more bounces than the
// bullet's _maxHitCount allows), which holds for each of its flights only.
//
// Who owns what: a component of the character template; the pool, the
// plaque and the character are weak handles (the plaque and the pool live
// with the game scene, the weapon with its level).
//
// Lifecycle: Construct (injected, the plaque) when the character is made;
// ConstructOld and Initialize by Character::Initialize; then Shoot per shot.

#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/bullets/bullet.h"
#include "game/level/level_collaborators.h"

#include <cstdint>

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Tarvix {

class BulletPlack;
class Character;

class CharacterWeapon final : public engine::Component, public Core::IInitializable, public IBulletOwner {
 public:
  static void Describe(engine::TypeBuilder<CharacterWeapon>& t);

  void Construct(BulletPlack& bulletPlack);
  // The pool (every idle bullet is wired to this weapon) and the level's budget.
  void ConstructOld(IBulletsPool* bulletsPool, std::int32_t bulletsForLevel);
  // Finds the character; the plaque shows the full budget.
  void Initialize() override;

  bool CanShoot() const { return _bulletsLeft > 0; }
  std::int32_t BulletsLeft() const { return _bulletsLeft; }
  // The hit budget each shot of this gun flies with (0: the bullet's own).
  std::int32_t BulletMaxHitCount() const { return _bulletMaxHitCount; }

  // Launches one bullet from `originPosition` along `direction` (unit length)
  // and spends one bullet of the budget. Ignored with no bullet left.
  void Shoot(engine::Vec3 originPosition, engine::Vec3 direction);
  // A bullet's flight ended: back to the pool.
  void BulletDied(Bullet& bullet, BulletDeathReason reason) override;

 private:
  engine::Ref<IBulletsPool> _bulletsPool;
  engine::Ref<BulletPlack> _bulletPlack;
  engine::Ref<Character> _character;
  std::int32_t _bulletsLeft = 0;
  std::int32_t _bulletMaxHitCount = 0;  // 0: each bullet keeps its template's _maxHitCount
};

}  // namespace Tarvix
