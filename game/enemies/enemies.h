#pragma once
// Enemies of a level: the service that spawns them at the level's enemy
// points, the ragdoll enemy itself and its footing probe.
//
// Who owns what: the level template owns the EnemiesService and its enemy
// points; the service creates one enemy per point (through GameFactory) as a
// child of its own node, so the enemies are scene objects that die with the
// level. The service's `_enemies` list holds weak references to the living
// ones only, in spawn order. An enemy owns its body parts (its children),
// holds its RagdollService and GroundedService by weak reference, and refers
// back to its service.
//
// An enemy is Standing (parts kinematic, posed by its animator) until it
// loses its footing, when it becomes Falling (parts dynamic, animator off,
// still alive and counted), or until anything lethal reaches Launch, when it
// becomes Dead (removed from the count) for good. The death that empties the
// list completes the level in the same call, in the frame of the lethal hit.
//
// Lifecycle: EnemiesService: Construct (injected), Initialize (collects the
// points), ConstructOld (spawns). RagdollEnemy: created by the service, then
// Initialize, SetPosition, back-reference set. Main thread only.

#include "core/runtime/initializable.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/physics/types.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/combat/hittable.h"
#include "game/level/level_collaborators.h"
#include "game/level/level_types.h"
#include "game/obstacles/plank_rider.h"
#include "game/obstacles/platform_rider.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Animator;
class SpriteRenderer;
class GameObject;
class Transform;
template <class T>
class TypeBuilder;
}  // namespace engine
namespace Core {
class GameFactory;
}
namespace Core::Yarnim::Scripts::Physics {
class RagdollService;
}

namespace Tarvix {

class EnemiesService;
class EnemyPoint;
class RagdollEnemy;

// A layer mask as authored: layer names. Unknown names add nothing (they are
// logged once per call site by the user of the mask).
unsigned LayerMaskOf(const std::vector<std::string>& layerNames);

// Components inside an enemy template that need their enemy; the enemy calls
// Initialize once from its own Initialize.
class IEnemyService {
 public:
  virtual ~IEnemyService() = default;
  virtual void Initialize(RagdollEnemy& facade) = 0;
};

// EnemyVoice: makes a spawned enemy sound alive through its animator, whose
// states carry TarvixStateAudioPlayers (content/anim/enemy_ragdoll.controller
// .json; the TarvixAudioAnimationLinker on the enemy's root finds them the
// game's audio service). While it stands it breaks into one of `_taunts`
// (trigger names) every `_minTauntInterval` to `_maxTauntInterval` seconds
// of scaled game time; a bullet coming within `_fearRadius` of its torso sets
// one of `_fears` (once per pass: a bullet must leave before the next
// counts); a fall plays the "scream" state and death the "dead" state (its
// death cry), straight away, as the body goes limp. The sound switch is the
// audio service's: a muted service plays them silently.
//
// The voice's states sit on the controller's second layer ("Voice") and
// pose only the torso's drawing (TorsoView, which no collider follows); the
// first layer's idle poses the limbs, whose kinematic bodies follow them,
// exactly as it did before enemies had voices. So a taunt or a fear changes
// what is seen and heard, never what a bullet meets.
//
// Picks and intervals come from a stream of its own, seeded from the game's
// seed and the enemy's spawn position: a replay hears and sees the same, and
// the game's shared random source (coin rewards, sound variants, pets) draws
// exactly what it drew before enemies had voices.
// Who owns what: a component of the enemy template beside RagdollEnemy; the
// enemy and the animator are weak handles, the routine is its own.
class EnemyVoice final : public engine::Component, public IEnemyService {
 public:
  static void Describe(engine::TypeBuilder<EnemyVoice>& t);
  void Initialize(RagdollEnemy& facade) override;

 protected:
  void OnUpdate() override;

 private:
  engine::Routine Taunts();
  void Set(const std::vector<std::string>& triggers);
  void PlayState(std::string_view state);
  std::uint64_t Next();
  float Between(float min, float max);

  std::vector<std::string> _taunts;
  std::vector<std::string> _fears;
  float _minTauntInterval = 4.0f;
  float _maxTauntInterval = 9.0f;
  float _fearRadius = 1.6f;
  engine::Ref<RagdollEnemy> _enemy;
  engine::Ref<engine::Animator> _animator;
  bool _bulletNear = false;
  int _bulletLayer = -1;  // the "Bullet" layer, resolved when initialised
  bool _silent = false;  // dead or fallen: no more taunts or fear
  std::uint64_t _random = 0;
};

// EnemyHitFlash: the moment an enemy dies every sprite of its body takes
// `_flashColor` for `_flashDuration` seconds of game time, then its own
// colour again. Drawing only; limbs torn off meanwhile keep their colour.
class EnemyHitFlash final : public engine::Component, public IEnemyService {
 public:
  static void Describe(engine::TypeBuilder<EnemyHitFlash>& t);
  void Initialize(RagdollEnemy& facade) override;
  void Flash();
  bool Flashing() const { return !_tinted.empty(); }

 private:
  engine::Routine Restore();

  engine::Color _flashColor{1.0f, 0.38f, 0.32f, 1.0f};
  float _flashDuration = 0.12f;
  struct Tinted {
    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Color color;
  };
  std::vector<Tinted> _tinted;
};

// The footing probe: a 1 x 1 m box swept from `_raycastOrigin` along
// `_direction` (its length is the distance) against the ground layers. The
// layer names are resolved at the first probe; a probe whose box is where it
// was and whose ground has neither moved nor changed since the last one is
// answered without casting (engine::CastMemo).
class GroundedService final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<GroundedService>& t);

  // True while ground lies under the probe (also ground the box starts inside).
  bool IsGrounded();

 private:
  std::vector<std::string> _mask;                   // layers that count as ground
  engine::Ref<engine::Transform> _raycastOrigin;    // where the probe starts; empty: this object
  engine::Vec2 _direction{0.0f, -0.3f};             // metres: direction and length of the sweep
  unsigned _maskBits = 0;                           // `_mask` resolved, once `_maskResolved`
  bool _maskResolved = false;
  engine::CastMemo _probe;                          // what the last probe stood on
};

class RagdollEnemy final : public engine::Component,
                           public Core::IInitializable,
                           public IHittable,
                           public IPlankRider,
                           public IPlatformRider {
 public:
  static void Describe(engine::TypeBuilder<RagdollEnemy>& t);

  // The body takes its default state (animated), every IEnemyService inside
  // is initialised, and the footing probe starts.
  void Initialize() override;
  void SetPosition(engine::Vec3 position);
  void Construct(EnemiesService& enemiesService);

  int DurabilityDecreaseCount() const override { return _bulletDurabilityDecrease; }
  bool IsRicocheting() const override { return false; }  // bullets fly on through enemies
  // Any hit kills: a bullet's strike, or another striker's with its cause.
  void GetHit(engine::Vec2 velocity) override { Launch(velocity, DeathCause::Bullet); }
  void GetHitBy(engine::Vec2 velocity, DeathCause cause) override { Launch(velocity, cause); }
  // Kills after `delay` scaled seconds (an explosion's strike).
  void DelayHit(float delay, engine::Vec2 velocity) override;
  // The single death: reported to the service (which may complete the level),
  // then the body goes limp. Later calls do nothing. The velocity is not
  // applied: motion after death comes from the physics alone. Strikers that
  // know what they are (a breaking plank) pass their cause.
  void Launch(engine::Vec2 launchVelocity, DeathCause cause = DeathCause::Unknown);
  // The plank under the enemy broke: it dies (repeats do nothing).
  void FallWithPlank() override { Launch({0, 0}, DeathCause::Plank); }
  // A standing enemy goes where the platform under it goes; a dead or fallen
  // one is left to physics.
  void RideBy(engine::Vec3 step) override;

  bool IsDead() const { return _isDead; }
  Core::Yarnim::Scripts::Physics::RagdollService* Ragdoll() const;

  // Raised once, when the enemy dies (after the service heard it, the body limp).
  engine::Event<DeathCause> Died;
  // Raised when the enemy lost its footing alive and went limp.
  engine::Event<> Fell;

 private:
  engine::Routine CheckGrounded();
  engine::Routine Delay(float delay, engine::Vec2 velocity);

  std::int32_t _bulletDurabilityDecrease = 1;  // bullet hit budget one strike uses up
  engine::Ref<Core::Yarnim::Scripts::Physics::RagdollService> _ragdoll;
  engine::Ref<GroundedService> _grounded;
  engine::Ref<EnemiesService> _enemiesService;
  bool _isDead = false;
  bool _fallen = false;  // lost its footing alive: the body is physical
};

class EnemiesService final : public engine::Component, public Core::IInitializable, public IEnemiesService {
 public:
  // One variant per enemy type: the two mirror-image templates that face the character.
  struct Variant {
    EnemyType Type = EnemyType::Red;
    engine::Ref<RagdollEnemy> LeftSided;   // enemies to the right of the character, or level with it
    engine::Ref<RagdollEnemy> RightSided;  // enemies to the left of the character
    static void Describe(engine::TypeBuilder<Variant>& t);
  };

  static void Describe(engine::TypeBuilder<EnemiesService>& t);

  void Construct(Core::GameFactory& gameFactory);
  // Collects every enemy point under this node (inactive ones too), depth first.
  void Initialize() override;
  // Keeps the level and spawns one enemy per point, facing the character. A
  // point whose type has no variant is logged at error level and skipped.
  void ConstructOld(LevelService& levelService) override;
  void EnemyDied(RagdollEnemy& enemy, DeathCause cause = DeathCause::Unknown);
  // An enemy lost its footing and fell (alive): announced to the game's signals.
  void EnemyFell(RagdollEnemy& enemy);
  void Lose() {}  // nothing happens to enemies when a level is lost

  std::size_t AliveCount() const { return _enemies.size(); }
  const std::vector<engine::Ref<RagdollEnemy>>& Enemies() const { return _enemies; }
  const std::vector<Variant>& Variants() const { return _enemiesList; }
  const std::vector<engine::Ref<EnemyPoint>>& Points() const { return _points; }

 private:
  const Variant* FindVariant(EnemyType type) const;

  std::vector<Variant> _enemiesList;
  engine::Ref<LevelService> _levelService;
  engine::Ref<Core::GameFactory> _gameFactory;
  std::vector<engine::Ref<EnemyPoint>> _points;
  std::vector<engine::Ref<RagdollEnemy>> _enemies;
};

// The JSON pointer of `component` in the file whose root object is `root`
// ("/children/2/children/0/components/1"): the path a level designer can
// follow in the file.
std::string JsonPointerBelow(const engine::GameObject& root, const engine::Component& component);

// Content check of one tree (a level file's root, or a scene's root): every
// enemy point under an EnemiesService must have a variant of its type.
// Throws engine::ContentError naming `file` and the point's object path.
void CheckEnemyPoints(const engine::GameObject& root, std::string_view file);

}  // namespace Tarvix
