#pragma once
// IHittable: what bullets, explosions, flying rig bones and rolling shapes
// strike. The struck object learns the striker's velocity, says how much of a
// bullet's hit budget the strike costs, and whether a bullet bounces off it or
// flies on through it. Implemented by components (enemies, their limbs,
// breakable obstacles, rolling shapes, hostages); found on the object that
// carries the other collider's body, or the collider's own object.
//
// A strike carries what made it, so that a death or a loss is reported with
// its true cause: GetHit(velocity) is a bullet's strike, DelayHit a blast's;
// anything else that strikes (a rolling stone, a flying limb) says what it is
// through GetHitBy(velocity, cause), which implementers that care about
// causes override and the others take as a plain GetHit.

#include "engine/core/math.h"

#include <cstdint>
#include <string_view>

namespace Tarvix {

// What struck, or killed, something (the game's signals: "enemy_died" and
// "hostage_struck" with their cause). Impact is any moving object that is
// neither a bullet nor a blast: a stone, a flying limb, a fall onto the ground.
enum class DeathCause : std::int32_t { Unknown = 0, Bullet = 1, Explosion = 2, Impact = 3, Plank = 4 };

// "bullet", "explosion", "impact", "plank"; "" for Unknown.
inline std::string_view DeathCauseName(DeathCause cause) {
  switch (cause) {
    case DeathCause::Bullet: return "bullet";
    case DeathCause::Explosion: return "explosion";
    case DeathCause::Impact: return "impact";
    case DeathCause::Plank: return "plank";
    case DeathCause::Unknown: break;
  }
  return "";
}

class IHittable {
 public:
  virtual ~IHittable() = default;
  // Units of a bullet's hit budget one bullet strike on this object uses up.
  virtual int DurabilityDecreaseCount() const = 0;
  // True if a bullet bounces off this object; false if it flies on through.
  virtual bool IsRicocheting() const = 0;
  // Struck now; `velocity` is the striker's (a bullet's, before the contact), world m/s.
  virtual void GetHit(engine::Vec2 velocity) = 0;
  // Struck now by something that says what it is; unless overridden, as GetHit(velocity).
  virtual void GetHitBy(engine::Vec2 velocity, DeathCause cause) {
    (void)cause;
    GetHit(velocity);
  }
  // To be struck after `delay` seconds; the implementer runs its own timed routine.
  virtual void DelayHit(float delay, engine::Vec2 velocity) = 0;
};

}  // namespace Tarvix
