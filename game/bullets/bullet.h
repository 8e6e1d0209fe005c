#pragma once
// Bullet: one pooled shot. A small dynamic body (no gravity, continuous
// collision) that flies at _bulletSpeed and decides its own velocity at
// every contact: it mirrors its stored flight velocity off what it
// ricochets from and restores it after what it flies through, so the
// physics engine's response never decides where it goes and it leaves every
// contact at its firing speed. Each contact spends part of a hit budget
// (1 for a plain wall, the struck IHittable's DurabilityDecreaseCount
// otherwise); a spent budget or the end of its lifetime returns it to the
// pool through its weapon.
//
// Pass-through: the bullet is an engine::IContactSolveFilter on its own
// body. Contacts with an object whose IHittable does not ricochet are left
// unsolved, so the bullet really flies through enemies, limbs and hostages
// (the begin event still arrives and strikes them); contacts with walls and
// ricocheting objects are solved, which is what stops it tunnelling before
// the hook turns it. What it flies through still feels the hit: after the
// strike (which may have turned a posed enemy into a ragdoll) the struck body,
// if the physics moves it, takes once the impulse that an inelastic contact
// along the contact normal would give it: the reduced mass of bullet and
// target times their closing speed, at the contact point. The bullet's own
// flight is untouched, and a contact that lasts pushes no more.
//
// Who owns what: the pool owns the bullet (a child of the pool's object);
// the weapon and the sound facade are weak handles given by Construct.
//
// Lifecycle: Initialize when made (and before every shot); Activate by the
// pool's Pop; SetPosition, SetUpDirection, Initialize, Shoot by the weapon;
// collision hooks during flight; Die (budget or lifetime) or the pool's
// PushAllBullets ends the flight. A pending lifetime call is cancelled by
// both, so a stale one can never end a later flight. Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/physics/types.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/bullets/bullet_owner.h"

#include <cstdint>

namespace engine {
class GameObject;
class Rigidbody2D;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class BulletAudioFacade;
class IHittable;

// Why a flight ended, for the game's signals.
enum class BulletDeathReason : std::int32_t { Budget = 0, Lifetime = 1 };

class Bullet final : public engine::Component,
                     public Core::IInitializable,
                     public Core::IActivable,
                     public engine::IContactSolveFilter {
 public:
  static void Describe(engine::TypeBuilder<Bullet>& t);

  static constexpr float kMinSpeed = 10.0f;  // m/s: the bounds the editor offers
  static constexpr float kMaxSpeed = 50.0f;

  void Construct(IBulletOwner* owner, BulletAudioFacade* audioFacade);
  // Finds the body (and joins its contact filter); the hit count goes back to 0.
  void Initialize() override;
  void Activate() override;
  void Deactivate() override;

  void SetPosition(engine::Vec3 position);
  // Turns the object so that its up axis points along `up`.
  void SetUpDirection(engine::Vec2 up);
  // Flies along `direction` (unit length) at _bulletSpeed; dies after _bulletLifeTime scaled seconds.
  void Shoot(engine::Vec3 direction);

  void BulletHit(IHittable& hittable);
  void IncreaseHitCount(std::int32_t value);
  void Ricochet(const engine::Collision2D& collision);
  void DecidePlayRicochetSound(const engine::Collision2D& collision);
  void Die();
  // The push a struck body that lets the bullet through takes (see the top of this file).
  void PushThrough(const engine::Collision2D& collision);
  // Cancels the pending lifetime call (the pool does so when it takes the bullet back).
  void CancelLifetime();

  bool ShouldSolveContact(const engine::Collider2D& own, const engine::Collider2D& other) override;

  float BulletSpeed() const { return _bulletSpeed; }
  std::int32_t MaxHitCount() const { return _maxHitCount; }
  // The budget of the current flight: its own when one was given, else _maxHitCount.
  std::int32_t FlightMaxHitCount() const { return _flightMaxHitCount > 0 ? _flightMaxHitCount : _maxHitCount; }
  // A budget for this flight alone (0: the template's); Initialize and
  // Deactivate drop it.
  void SetFlightMaxHitCount(std::int32_t count) { _flightMaxHitCount = count > 0 ? count : 0; }
  float BulletLifeTime() const { return _bulletLifeTime; }
  std::int32_t CurrentHitCount() const { return _currentHitCount; }
  engine::Vec3 LastVelocity() const { return _lastVelocity; }
  bool IsFlying() const { return _flying; }
  // Raised at each bounce, with the contact point, before a budget spent
  // there ends the flight (what draws sparks listens).
  engine::Event<engine::Vec2> Bounced;
  IBulletOwner* Weapon() const;
  void SetBulletSpeed(float speed) { _bulletSpeed = speed; }
  void SetMaxHitCount(std::int32_t count) { _maxHitCount = count; }
  void SetBulletLifeTime(float seconds) { _bulletLifeTime = seconds; }

  // The reflection rule on its own: v mirrored about the unit normal n, or
  // -v when the mirror changes nothing (v along the surface, or at rest).
  static engine::Vec3 Reflect(engine::Vec3 velocity, engine::Vec3 normal);

 protected:
  void OnCollisionBegin(const engine::Collision2D& collision) override;

 private:
  void DieFrom(BulletDeathReason reason);

  float _bulletSpeed = 20.0f;      // m/s, 10 to 50
  std::int32_t _maxHitCount = 3;   // hit budget of one flight
  std::int32_t _flightMaxHitCount = 0;  // the weapon's budget for this flight; 0: _maxHitCount
  float _bulletLifeTime = 5.0f;    // scaled seconds of flight before it dies anyway
  std::int32_t _currentHitCount = 0;
  engine::Ref<engine::Rigidbody2D> _rigidbody2D;
  engine::Vec3 _lastVelocity{0, 0, 0};  // m/s, z always 0
  engine::Ref<BulletAudioFacade> _audioFacade;
  engine::Ref<IBulletOwner> _weapon;
  bool _flying = false;
  bool _speedWarned = false;
};

}  // namespace Tarvix
