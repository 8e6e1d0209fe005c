#pragma once
// HostageFacade: the root of a hostage template, the one part of a hostage
// that the rest of the game talks to. It is what bullets, blasts, flying
// bones and rolling shapes strike (IHittable), what the aiming line
// frightens (IFearfulUnit) and what a breaking plank brings down
// (IPlankRider).
//
// Who owns what: the template owns the pet, the monster (hostage_figures.h),
// the hit effect (a ParticleSystem below the root) and the hostage's collider
// (on the root itself, with no body of its own: a static shape that only
// moving things can begin a contact with). The HostageService that spawned
// the hostage is a weak handle; losses and the monster's reveal are reported
// through it.
//
// Strikes. Every strike loses the level, after the pet is switched off (so
// the struck pet never plays the level-failed reaction):
//   - the first bullet: the monster is released alive, shown
//     _monsterSpawnDelay seconds later; the collider goes off (layer
//     "Layer 2") and comes back on (layer "Default") 0.5 s later, so a
//     later bullet can strike again;
//   - a later bullet, anything else that begins a contact with the collider,
//     a blast (after its delay) or the plank underneath breaking: Launch, the
//     monster released as a ragdoll; after a second bullet the collider stays
//     off. Launch does not test whether it ran before: each call releases
//     the monster again.
// A bullet flies on through a hostage with its hit budget unchanged.
// Collision handling ignores everything once the monster is a ragdoll, and
// contacts of the hostage's own objects.
//
// States: Waiting (pet calling, monster off) -> Released (first bullet) ->
// Ragdoll; or Waiting -> Ragdoll directly.
//
// Lifecycle: made by the HostageService through the GameFactory, then
// Initialize, Construct, SetPosition; lives with the level. The three timed
// routines (the collider's return, a blast's delay, the monster's release)
// run on the hostage's own object. Main thread only.

#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/combat/fearful_unit.h"
#include "game/combat/hittable.h"
#include "game/enemies/enemies.h"
#include "game/obstacles/plank_rider.h"

#include <cstdint>

namespace engine {
class Collider2D;
class ParticleSystem;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class HostageMonster;
class HostagePet;
class HostageService;

class HostageFacade final : public engine::Component,
                            public Core::IInitializable,
                            public IHittable,
                            public IFearfulUnit,
                            public IPlankRider {
 public:
  static void Describe(engine::TypeBuilder<HostageFacade>& t);

  static constexpr float kTouchableAgainDelay = 0.5f;  // scaled seconds from a first bullet to the collider's return

  // The service to report to and the monster's hidden time (scaled seconds).
  void Construct(HostageService& hostageService, float monsterSpawnDelay);
  // Finds the monster, pet, hit effect and collider; starts the two figures;
  // monster off, pet on, hit effect off.
  void Initialize() override;
  // Places the hostage at (x, y), z = 0.
  void SetPosition(engine::Vec2 position);

  int DurabilityDecreaseCount() const override { return 0; }  // a bullet loses nothing on a hostage
  bool IsRicocheting() const override { return false; }       // and flies on
  // The hit effect shows and the hostage is untouchable for now (the
  // collision handling decides what the strike does).
  void GetHit(engine::Vec2 velocity) override;
  // A blast's strike: Launch after `delay` scaled seconds.
  void DelayHit(float delay, engine::Vec2 velocity) override;
  // The monster released as a ragdoll; the level is lost.
  void Launch() { Launch(DeathCause::Unknown); }
  void Launch(DeathCause cause);
  void FallWithPlank() override;  // Launch, once

  void PlayIdleAnimation() override;  // the aiming line left the hostage
  void PlayFearAnimation() override;  // the aiming line reached it
  void PlayWinAnimation();
  void PlayLoseAnimation();

  std::int32_t HitCount() const { return _hitCount; }
  bool IsHit() const { return _isHit; }
  HostageMonster* Monster() const { return _monster.Get(); }
  HostagePet* Pet() const { return _pet.Get(); }
  engine::ParticleSystem* Particle() const { return _particle.Get(); }
  engine::Collider2D* Collider() const { return _collider2D.Get(); }

 protected:
  void OnCollisionBegin(const engine::Collision2D& collision) override;

 private:
  engine::Routine Delay();             // the collider back after a first bullet
  engine::Routine Delay(float delay);  // a blast's wait, then Launch
  engine::Routine ActivateMonsterDelayed(bool isRagdoll);
  void Report(DeathCause cause);

  engine::Ref<HostageService> _hostageService;
  engine::Ref<HostageMonster> _monster;
  engine::Ref<HostagePet> _pet;
  engine::Ref<engine::ParticleSystem> _particle;
  engine::Ref<engine::Collider2D> _collider2D;
  std::int32_t _hitCount = 0;  // bullet strikes seen by the collision handling
  bool _isHit = false;         // the monster was released as a ragdoll
  float _monsterSpawnDelay = 0.5f;
};

}  // namespace Tarvix
