#pragma once
// IHittable: what bullets, explosions, flying rig bones and rolling shapes
// strike. The struck object learns the striker's velocity, says how much of a
// bullet's hit budget the strike costs, and whether a bullet bounces off it or
// flies on through it. Implemented by components (enemies, their limbs,
// breakable obstacles, rolling shapes, hostages); found on the object that
// carries the other collider's body, or the collider's own object.

#include "engine/core/math.h"

namespace Tarvix {

class IHittable {
 public:
  virtual ~IHittable() = default;
  // Units of a bullet's hit budget one bullet strike on this object uses up.
  virtual int DurabilityDecreaseCount() const = 0;
  // True if a bullet bounces off this object; false if it flies on through.
  virtual bool IsRicocheting() const = 0;
  // Struck now; `velocity` is the striker's (a bullet's, before the contact), world m/s.
  virtual void GetHit(engine::Vec2 velocity) = 0;
  // To be struck after `delay` seconds; the implementer runs its own timed routine.
  virtual void DelayHit(float delay, engine::Vec2 velocity) = 0;
};

}  // namespace Tarvix
