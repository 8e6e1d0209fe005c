#include "game/obstacles/obstacles.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "game/level/game_signals.h"
#include "game/level/level_service.h"
#include "game/obstacles/plank_rider.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace Tarvix {

namespace {

// "barrel", "dynamite", "big_dynamite", "fireworks"; "" for an unknown value.
std::string_view ExplosiveTypeName(ExplosiveType type) {
  switch (type) {
    case ExplosiveType::Barrel: return "barrel";
    case ExplosiveType::Dynamite: return "dynamite";
    case ExplosiveType::BigDynamite: return "big_dynamite";
    case ExplosiveType::Fireworks: return "fireworks";
  }
  return "";
}

}  // namespace

// --- HittableAudioFacade ---------------------------------------------------

void HittableAudioFacade::PlayExplosion(ExplosiveType explosiveType) {
  switch (explosiveType) {
    case ExplosiveType::Barrel: GetService().PlaySound(TarvixSoundType::BarrelExp, 0); break;
    case ExplosiveType::Dynamite: GetService().PlaySound(TarvixSoundType::DynamiteBoxExp, 0); break;
    case ExplosiveType::BigDynamite: GetService().PlaySound(TarvixSoundType::DynamiteCrateExp, 0); break;
    case ExplosiveType::Fireworks: GetService().PlaySound(TarvixSoundType::FireworksExp, 0); break;
  }
}

void HittableAudioFacade::PlayWoodBreak() { GetService().PlaySound(TarvixSoundType::BoxCrash, 0); }

namespace {
// Stones have their own sounds; cylinders and every other shape share the wheel's.
TarvixSoundType ShapeSound(RollingShapeType type, TarvixSoundType stone, TarvixSoundType wheel) {
  return type == RollingShapeType::Stone ? stone : wheel;
}
}  // namespace

void HittableAudioFacade::HitPlay(RollingShapeType shapeType) {
  GetService().PlaySound(ShapeSound(shapeType, TarvixSoundType::StoneShot, TarvixSoundType::WheelShot), 0);
}

void HittableAudioFacade::CollisionPlay(RollingShapeType shapeType) {
  GetService().PlaySound(ShapeSound(shapeType, TarvixSoundType::StoneFall, TarvixSoundType::WheelCollide), 0);
}

void HittableAudioFacade::RollLoopPlay(RollingShapeType shapeType) {
  GetService().PlaySoundLooped(ShapeSound(shapeType, TarvixSoundType::StoneSpin, TarvixSoundType::WheelRoll), 0);
}

void HittableAudioFacade::RollLoopStop(RollingShapeType shapeType) {
  GetService().StopSound(ShapeSound(shapeType, TarvixSoundType::StoneSpin, TarvixSoundType::WheelRoll));
}

void HittableAudioFacade::OnDisable() {
  if (!HasService()) return;  // the service went first (scene teardown) or was never given
  RollLoopStop(RollingShapeType::Stone);
  RollLoopStop(RollingShapeType::Cylinder);
}

// --- ObstacleBase and ObstacleService ----------------------------------------

void ObstacleBase::Describe(engine::TypeBuilder<ObstacleBase>&) {}

void ObstacleBase::SetService(ObstacleService* service) { service_ = service; }
ObstacleService* ObstacleBase::Service() const { return service_.Get(); }

void ObstacleService::Describe(engine::TypeBuilder<ObstacleService>& t) {
  t.Field("_audioFacade", &ObstacleService::_audioFacade);
}

void ObstacleService::Initialize() {
  _obstacles.clear();
  for (ObstacleBase* obstacle : GetGameObject().GetComponentsInChildren<ObstacleBase>(true)) {
    _obstacles.emplace_back(obstacle);
  }
  if (!_audioFacade) engine::log::Warning("{}: no HittableAudioFacade; obstacles will be silent", GetGameObject().Path());
  for (const engine::Ref<ObstacleBase>& ref : _obstacles) {
    ObstacleBase* obstacle = ref.Get();
    if (obstacle == nullptr) continue;  // destroyed by an earlier obstacle's start-up
    obstacle->Construct(_audioFacade.Get());
    obstacle->SetService(this);
    obstacle->Initialize();
  }
}

GameSignals* ObstacleService::Signals() const {
  const LevelService* level = GetGameObject().GetComponentInParent<LevelService>(true);
  return level != nullptr ? level->Signals() : nullptr;
}

void ObstacleService::AnnounceBroken(const ObstacleBase& obstacle, std::string_view kind) {
  ObstacleBroken.Raise(std::string(kind));
  if (GameSignals* signals = Signals()) signals->ObstacleBroken.Raise(std::string(kind), obstacle.GetGameObject().Name());
}

void ObstacleService::AnnounceExplosion(const ObstacleBase& obstacle, std::string_view kind, engine::Vec2 at) {
  ObstacleBroken.Raise(std::string(kind));
  Exploded.Raise(std::string(kind), at);
  if (GameSignals* signals = Signals()) {
    signals->Explosion.Raise(std::string(kind), obstacle.GetGameObject().Name(), at.x, at.y);
  }
}

void ObstacleService::StrikeSent(float delay) {
  const double due = engine::Time::TimeSinceStart() + std::max(0.0f, delay);
  strikesDue_ = strikeSent_ ? std::max(strikesDue_, due) : due;
  strikeFrame_ = engine::Time::FrameCount();
  strikeSent_ = true;
}

bool ObstacleService::StrikesPending() const {
  if (!strikeSent_) return false;
  return engine::Time::FrameCount() <= strikeFrame_ || engine::Time::TimeSinceStart() < strikesDue_;
}

// --- DisablingLogic ------------------------------------------------------------

void DisablingLogic::Describe(engine::TypeBuilder<DisablingLogic>& t) {
  t.Field("_bulletDurabilityDecrease", &DisablingLogic::_bulletDurabilityDecrease).Range(0, 20);
}

void DisablingLogic::DelayHit(float delay, engine::Vec2 velocity) {
  // A routine can only run on a live object; a strike on an obstacle that has
  // already gone has nothing left to do.
  if (!GetGameObject().ActiveInHierarchy()) return;
  StartRoutine(DelayedHit(delay, velocity));
}

engine::Routine DisablingLogic::DelayedHit(float delay, engine::Vec2 velocity) {
  co_await engine::Wait(delay);
  GetHit(velocity);
}

void DisablingLogic::Activate() { GetGameObject().SetActive(true); }
void DisablingLogic::Deactivate() { GetGameObject().SetActive(false); }

namespace {

// Moves `effect`'s object to the grandparent of `obstacle` (the scene root
// when it has none), keeping its world place.
void DetachEffect(engine::GameObject& obstacle, engine::GameObject& effect) {
  engine::GameObject* parent = obstacle.Parent();
  engine::GameObject* grandparent = parent != nullptr ? parent->Parent() : nullptr;
  effect.SetParent(grandparent, true);
}

}  // namespace

namespace {
// Shows the effect, plays it, and moves it out from under the obstacle.
void Burst(engine::GameObject& obstacle, engine::ParticleSystem* particle) {
  if (particle == nullptr) return;
  particle->GetGameObject().SetActive(true);
  particle->Play();
  DetachEffect(obstacle, particle->GetGameObject());
}

// The first particle effect below `object` (itself excluded), inactive ones included.
engine::ParticleSystem* FindEffect(const engine::GameObject& object) {
  for (const auto& child : object.Children()) {
    if (auto* p = child->GetComponentInChildren<engine::ParticleSystem>(true)) return p;
  }
  return nullptr;
}

int Overlap(engine::PhysicsWorld& world, engine::Vec2 centre, float radius, std::vector<engine::Collider2D*>& buffer) {
  if (buffer.size() < 64) buffer.resize(64);
  for (;;) {
    const int n = world.OverlapCircle(centre, radius, buffer);
    if (static_cast<std::size_t>(n) < buffer.size()) return n;
    buffer.resize(buffer.size() * 2);  // full: there may be more, ask again with room
  }
}

engine::Vec2 XY(engine::Vec3 v) { return {v.x, v.y}; }
}  // namespace

// --- WoodLogic ---------------------------------------------------------------

void WoodLogic::Describe(engine::TypeBuilder<WoodLogic>& t) { t.Inherit<DisablingLogic>(); }

void WoodLogic::Initialize() {
  engine::GameObject& self = GetGameObject();
  _spriteRenderer = self.GetComponent<engine::SpriteRenderer>();
  _woodInspector = self.GetComponent<WoodInspector>();
  _particle = FindEffect(self);
  if (_particle && _spriteRenderer) {
    const engine::SpritePtr& sprite = _spriteRenderer->GetSprite();
    const engine::Vec2 size = sprite ? sprite->Bounds().Size() : _spriteRenderer->Size();
    _particle->SetShapeScale({size.x, size.y, 1.0f});
  }
  initialized_ = true;
  if (self.ActiveInHierarchy()) StartRoutine(BecomeHittable());
}

void WoodLogic::OnEnable() {
  if (initialized_ && !_isHittable && !broken_) StartRoutine(BecomeHittable());
}

engine::Routine WoodLogic::BecomeHittable() {
  co_await engine::Wait(_delayUntilHittable);
  _isHittable = true;
}

void WoodLogic::GetHit(engine::Vec2 velocity) {
  if (broken_ || !_isHittable || glm::length(velocity) < _hitVelocityTolerance) return;
  broken_ = true;
  Burst(GetGameObject(), _particle.Get());
  if (HittableAudioFacade* audio = AudioFacade()) audio->PlayWoodBreak();
  Deactivate();
  // Announced before what it brings down, so that watchers read cause before effect.
  if (ObstacleService* service = Service()) service->AnnounceBroken(*this, "wood");
  CheckEnemies();
}

void WoodLogic::CheckEnemies() {
  // Reach: the plank's width as drawn on screen.
  const engine::Transform& t = GetTransform();
  const float width = _spriteRenderer ? _spriteRenderer->Size().x * std::fabs(t.LossyScale().x) : 0.0f;
  if (width <= 0.0f) return;
  const engine::Vec3 at = t.Position();
  std::vector<engine::Collider2D*> found;
  const int n = Overlap(GetLoop().System<engine::PhysicsWorld>(), XY(at), width, found);
  for (int i = 0; i < n; ++i) {
    engine::GameObject& other = found[static_cast<std::size_t>(i)]->GetGameObject();
    IPlankRider* rider = other.GetComponent<IPlankRider>();
    if (rider == nullptr) continue;
    if (other.GetTransform().Position().y > at.y) rider->FallWithPlank();
  }
}

// --- DynamiteLogic -------------------------------------------------------------

void DynamiteInspector::Describe(engine::TypeBuilder<DynamiteInspector>& t) {
  t.Field("_radiusColor", &DynamiteInspector::_radiusColor)
      .Field("_force", &DynamiteInspector::_force)
      .Range(5, 50)
      .Field("_radius", &DynamiteInspector::_radius)
      .Range(1, 20)
      .Field("_explosiveDelayDivider", &DynamiteInspector::_explosiveDelayDivider)
      .Range(10, 50);
}

void DynamiteLogic::Describe(engine::TypeBuilder<DynamiteLogic>& t) {
  t.Inherit<DisablingLogic>().Field("_type", &DynamiteLogic::_type);
}

void DynamiteLogic::Initialize() {
  _dynamiteInspector = GetGameObject().GetComponent<DynamiteInspector>();
  _particle = FindEffect(GetGameObject());
  if (!_dynamiteInspector) {
    engine::log::Error("{}: a charge without a DynamiteInspector explodes without striking", GetGameObject().Path());
  }
}

void DynamiteLogic::GetHit(engine::Vec2) {
  if (exploded_) return;  // a second strike in the frame it went off
  exploded_ = true;
  const float radius = _dynamiteInspector ? _dynamiteInspector->Radius() : 0.0f;
  if (engine::ParticleSystem* particle = _particle.Get()) {
    Burst(GetGameObject(), particle);
    const float s = radius * 0.5f;
    particle->GetTransform().SetLocalScale({s, s, s});
  }
  if (HittableAudioFacade* audio = AudioFacade()) audio->PlayExplosion(_type);
  // Announced before its strikes, so that watchers read cause before effect.
  if (ObstacleService* service = Service()) {
    service->AnnounceExplosion(*this, ExplosiveTypeName(_type), XY(GetTransform().Position()));
  }
  ExplosiveHit();
  Deactivate();
}

void DynamiteLogic::ExplosiveHit() {
  const DynamiteInspector* inspector = _dynamiteInspector.Get();
  if (inspector == nullptr || inspector->Radius() <= 0.0f) return;
  const engine::Vec3 at = GetTransform().Position();
  const float divider = inspector->ExplosiveDelayDivider();
  const int n = Overlap(GetLoop().System<engine::PhysicsWorld>(), XY(at), inspector->Radius(), found_);
  // Copy first: a target's DelayHit may start routines that run at once and
  // query the world again, which would overwrite the shared buffer.
  const std::vector<engine::Collider2D*> colliders(found_.begin(), found_.begin() + n);
  for (engine::Collider2D* collider : colliders) {
    // The collider's own object decides: a part without an IHittable of its
    // own is not struck through its body's, so a body of many colliders is
    // struck once per collider that is itself hittable, and no more.
    engine::GameObject& object = collider->GetGameObject();
    IHittable* target = object.GetComponent<IHittable>();
    if (target == nullptr || target == static_cast<IHittable*>(this)) continue;
    const engine::Vec3 offset = object.GetTransform().Position() - at;
    const float length3 = glm::length(offset);
    const engine::Vec3 direction = length3 > 0.0f ? offset / length3 : engine::Vec3{0, 0, 0};
    const float distance = glm::length(engine::Vec2{offset.x, offset.y});
    // The inspector's range starts at 10; a zero divider would mean an
    // infinite front speed, so everything in reach is struck at once.
    const float delay = divider > 0.0f ? distance / divider : 0.0f;
    if (ObstacleService* service = Service()) service->StrikeSent(delay);
    target->DelayHit(delay, {inspector->Force() * direction.x, inspector->Force() * direction.y});
  }
}

}  // namespace Tarvix
