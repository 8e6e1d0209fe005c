#pragma once
// A level's obstacles: their common base, the service that starts them, the
// hittable obstacles that vanish when struck (wooden planks and boxes, and
// the charges: barrels, dynamite, big dynamite crates, fireworks), and the
// sound facade through which every obstacle plays.
//
// Who owns what: the level template owns the ObstacleService and, under its
// node, every obstacle; the service holds weak references to them and to the
// level's HittableAudioFacade, which it hands to each obstacle at start-up.
// A plank's splinter burst and a charge's blast are particle effects authored
// under the obstacle; when it goes they move to its grandparent node (keeping
// their world place), so they play on after it and die with the level.
//
// Strikes: a plank breaks on a hit of at least 0.01 m/s once 0.1 s has passed
// since start-up, and brings down every IPlankRider whose root stands above
// it within a circle round its centre whose radius is the plank's drawn width
// (its sprite renderer's width times the size of its transform's x scale), so
// the reach follows the plank the player sees and runs half a plank past each
// end: a plank scaled to twice its length reaches twice as far, a mirrored one
// as far as before, and a level keeps a rider out of reach only by a shorter
// plank or more room. A charge explodes on any hit and strikes
// every IHittable in its radius after distance / ExplosiveDelayDivider
// seconds, so neighbouring charges go off one after another. Delayed strikes
// are routines on their targets: an obstacle that has gone (inactive) drops
// its pending ones, and a charge reached twice explodes once.
//
// Lifecycle: ObstacleService.Initialize (called by the LevelService once the
// enemies have initialised) collects the obstacles under it in hierarchy
// order, inactive ones included, hands each the facade and calls its
// Initialize. Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/audio/tarvix_audio.h"
#include "game/combat/hittable.h"
#include "game/level/level_collaborators.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Collider2D;
class GameObject;
class ParticleSystem;
class SpriteRenderer;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

enum class ExplosiveType : std::int32_t { Barrel = 0, Dynamite = 1, BigDynamite = 2, Fireworks = 3 };
enum class RollingShapeType : std::int32_t { Stone = 0, Cylinder = 1, Other = 2 };

class ObstacleService;
struct GameSignals;

// The obstacles' sounds, all at delay 0. The rolling loops are one sound per
// type in the audio service, shared by every shape of that type. Disabled
// (also when destroyed with its scene) it stops both loops.
class HittableAudioFacade final : public TarvixAudioFacadeBase {
 public:
  void PlayExplosion(ExplosiveType explosiveType);
  void PlayWoodBreak();
  void HitPlay(RollingShapeType shapeType);
  void CollisionPlay(RollingShapeType shapeType);
  void RollLoopPlay(RollingShapeType shapeType);
  void RollLoopStop(RollingShapeType shapeType);

 protected:
  void OnDisable() override;
};

// The base of every obstacle. Construct is a plain setter called by the
// service before Initialize; an obstacle without a facade plays nothing.
class ObstacleBase : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<ObstacleBase>& t);

  void Initialize() override {}
  void Construct(HittableAudioFacade* audioFacade) { _audioFacade = audioFacade; }
  // The service that started this obstacle (for its announcements); may be null.
  void SetService(ObstacleService* service);

 protected:
  HittableAudioFacade* AudioFacade() const { return _audioFacade.Get(); }
  ObstacleService* Service() const;

  engine::Ref<HittableAudioFacade> _audioFacade;

 private:
  engine::Ref<ObstacleService> service_;
};

class ObstacleService final : public engine::Component, public Core::IInitializable, public IObstacleService {
 public:
  static void Describe(engine::TypeBuilder<ObstacleService>& t);

  void Initialize() override;

  const std::vector<engine::Ref<ObstacleBase>>& Obstacles() const { return _obstacles; }
  // Code-built levels: the facade a template would name.
  void SetAudioFacade(HittableAudioFacade* facade) { _audioFacade = facade; }

  // Announcements for whoever watches the level (the play driver, tests):
  // an obstacle broke (its kind: "wood" or a charge's kind name), and a charge
  // went off (its kind and world position).
  engine::Event<std::string> ObstacleBroken;
  engine::Event<std::string, engine::Vec2> Exploded;

  // Raised by the obstacles: each raises the events above and the game's
  // signals of the level this service belongs to (none outside a level).
  // A plank is one obstacle_broken; a charge is one explosion, which says
  // already that it is gone.
  void AnnounceBroken(const ObstacleBase& obstacle, std::string_view kind);
  void AnnounceExplosion(const ObstacleBase& obstacle, std::string_view kind, engine::Vec2 at);

  // A blast has sent a strike that lands `delay` scaled seconds from now.
  // Strikes are pending until the latest of them is due and, since a wait
  // begun in a frame resumes in a later one, for the rest of the frame in
  // which one was sent.
  void StrikeSent(float delay);
  bool StrikesPending() const override;

 private:
  GameSignals* Signals() const;

  engine::Ref<HittableAudioFacade> _audioFacade;   // set in the editor
  std::vector<engine::Ref<ObstacleBase>> _obstacles;
  double strikesDue_ = -1;          // scaled time of the latest strike sent
  std::uint64_t strikeFrame_ = 0;   // frame in which the latest strike was sent
  bool strikeSent_ = false;
};

// A hittable obstacle that can be switched off. Bullets fly on through it.
class DisablingLogic : public ObstacleBase, public IHittable, public Core::IActivable {
 public:
  static void Describe(engine::TypeBuilder<DisablingLogic>& t);

  int DurabilityDecreaseCount() const override { return _bulletDurabilityDecrease; }
  bool IsRicocheting() const override { return false; }
  // Waits `delay` scaled seconds in a routine on this obstacle, then GetHit;
  // dropped if the obstacle is switched off first.
  void DelayHit(float delay, engine::Vec2 velocity) override;
  void Activate() override;
  void Deactivate() override;
  void GetHit(engine::Vec2 velocity) override { (void)velocity; }

 protected:
  std::int32_t _bulletDurabilityDecrease = 1;  // bullet hit budget one strike uses up (0 to 20)

 private:
  engine::Routine DelayedHit(float delay, engine::Vec2 velocity);
};

// Marks plank templates; no fields.
class WoodInspector final : public engine::Component {};

// A charge's blast, set in the editor.
class DynamiteInspector final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<DynamiteInspector>& t);

  float Force() const { return _force; }
  float Radius() const { return _radius; }
  float ExplosiveDelayDivider() const { return _explosiveDelayDivider; }

  void SetForce(float force) { _force = force; }
  void SetRadius(float metres) { _radius = metres; }
  void SetExplosiveDelayDivider(float metresPerSecond) { _explosiveDelayDivider = metresPerSecond; }

 private:
  engine::Color _radiusColor{1.0f, 0.3f, 0.1f, 0.5f};  // draws the radius in the editor only
  float _force = 20.0f;                  // push given to each struck object (5 to 50)
  float _radius = 4.0f;                  // metres of reach (1 to 20)
  float _explosiveDelayDivider = 20.0f;  // speed of the blast front, m/s (10 to 50)
};

// A wooden plank or box.
class WoodLogic final : public DisablingLogic {
 public:
  static constexpr float _hitVelocityTolerance = 0.01f;  // m/s: the least hit that breaks it
  static constexpr float _delayUntilHittable = 0.1f;     // scaled seconds after start-up

  static void Describe(engine::TypeBuilder<WoodLogic>& t);

  // Sizes the splinter burst to the sprite and starts the 0.1 s grace.
  void Initialize() override;
  // Breaks on the first qualifying hit: splinters, sound, the plank goes,
  // and what stands above it within its drawn width falls.
  void GetHit(engine::Vec2 velocity) override;

  bool IsHittable() const { return _isHittable; }

 protected:
  // A plank that the service started while inactive gets its grace when it comes on.
  void OnEnable() override;

 private:
  engine::Routine BecomeHittable();
  void CheckEnemies();

  engine::Ref<WoodInspector> _woodInspector;
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;
  engine::Ref<engine::ParticleSystem> _particle;
  bool _isHittable = false;
  bool initialized_ = false;
  bool broken_ = false;
};

// A charge: barrel, dynamite, big dynamite crate or fireworks.
class DynamiteLogic final : public DisablingLogic {
 public:
  static void Describe(engine::TypeBuilder<DynamiteLogic>& t);

  void Initialize() override;
  // Any hit sets it off, once: blast, sound, strikes around, then it goes.
  void GetHit(engine::Vec2 velocity) override;

  ExplosiveType Type() const { return _type; }
  void SetType(ExplosiveType type) { _type = type; }
  bool HasExploded() const { return exploded_; }

 private:
  void ExplosiveHit();

  ExplosiveType _type = ExplosiveType::Barrel;
  engine::Ref<DynamiteInspector> _dynamiteInspector;
  engine::Ref<engine::ParticleSystem> _particle;
  bool exploded_ = false;
  std::vector<engine::Collider2D*> found_;  // reused overlap buffer; grows when a blast fills it
};

}  // namespace Tarvix
