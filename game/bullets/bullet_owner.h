#pragma once
// IBulletOwner: what a bullet reports to when its flight ends. The weapon
// that fired it implements it and takes the bullet back to the pool; the
// bullets folder knows nothing else of the weapon, so the player folder can
// build on the bullets without the bullets building on the player.

#include <cstdint>

namespace Tarvix {

class Bullet;
enum class BulletDeathReason : std::int32_t;

class IBulletOwner {
 public:
  virtual ~IBulletOwner() = default;
  // `bullet`'s flight ended for `reason`; the owner takes it back.
  virtual void BulletDied(Bullet& bullet, BulletDeathReason reason) = 0;
};

}  // namespace Tarvix
