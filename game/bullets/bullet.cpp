#include "game/bullets/bullet.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "game/bullets/bullet_audio_facade.h"
#include "game/combat/hittable.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <typeinfo>

namespace Tarvix {
namespace {

constexpr const char* kDie = "Die";

// The object a contact strikes: the one carrying the other collider's body, else the collider's own.
engine::GameObject& StruckObject(const engine::Collider2D& other) {
  if (engine::Rigidbody2D* body = other.AttachedRigidbody()) return body->GetGameObject();
  return other.GetGameObject();
}

}  // namespace

void Bullet::Describe(engine::TypeBuilder<Bullet>& t) {
  t.Field("_bulletSpeed", &Bullet::_bulletSpeed)
      .Range(10, 50)
      .Field("_maxHitCount", &Bullet::_maxHitCount)
      .Field("_bulletLifeTime", &Bullet::_bulletLifeTime);
}

void Bullet::Construct(IBulletOwner* owner, BulletAudioFacade* audioFacade) {
  _weapon = owner;
  _audioFacade = audioFacade;
}

IBulletOwner* Bullet::Weapon() const { return _weapon.Get(); }

void Bullet::Initialize() {
  _rigidbody2D = GetGameObject().GetComponent<engine::Rigidbody2D>();
  if (engine::Rigidbody2D* body = _rigidbody2D.Get()) {
    body->AddContactSolveFilter(*this);
  } else {
    engine::log::Error("Bullet on '{}' has no Rigidbody2D: it cannot fly", GetGameObject().Path());
  }
  if (!_speedWarned && (_bulletSpeed < kMinSpeed || _bulletSpeed > kMaxSpeed)) {
    _speedWarned = true;
    engine::log::Warning("Bullet on '{}': speed {} is outside {} to {} m/s and is clamped", GetGameObject().Path(),
                         _bulletSpeed, kMinSpeed, kMaxSpeed);
  }
  _bulletSpeed = std::clamp(_bulletSpeed, kMinSpeed, kMaxSpeed);
  _currentHitCount = 0;
  _flightMaxHitCount = 0;
}

void Bullet::Activate() { GetGameObject().SetActive(true); }

void Bullet::Deactivate() {
  _flying = false;
  _flightMaxHitCount = 0;
  GetGameObject().SetActive(false);
}

void Bullet::SetPosition(engine::Vec3 position) { GetTransform().SetPosition(position); }

void Bullet::SetUpDirection(engine::Vec2 up) {
  if (up.x == 0.0f && up.y == 0.0f) return;  // no direction: keep the turn it has
  GetTransform().SetRotation(engine::AngleOf(up) - 90.0f);
}

void Bullet::Shoot(engine::Vec3 direction) {
  engine::Rigidbody2D* body = _rigidbody2D.Get();
  if (body == nullptr) return;
  body->SetLinearVelocity({direction.x * _bulletSpeed, direction.y * _bulletSpeed});
  const engine::Vec2 v = body->LinearVelocity();
  _lastVelocity = {v.x, v.y, 0.0f};
  _flying = true;
  Invoke(kDie, _bulletLifeTime, [this] { DieFrom(BulletDeathReason::Lifetime); });
}

void Bullet::OnCollisionBegin(const engine::Collision2D& collision) {
  // Events of the step in which the flight ended (a second contact after the
  // budget ran out) find the bullet back in the pool: they change nothing.
  if (!_flying || collision.otherCollider == nullptr) return;
  engine::GameObject& other = StruckObject(*collision.otherCollider);
  if (IHittable* hittable = other.GetComponent<IHittable>()) {
    BulletHit(*hittable);
    if (hittable->IsRicocheting()) {
      Ricochet(collision);
    } else {
      PushThrough(collision);
    }
    return;
  }
  Ricochet(collision);
  IncreaseHitCount(1);
}

void Bullet::BulletHit(IHittable& hittable) {
  hittable.GetHit({_lastVelocity.x, _lastVelocity.y});
  if (engine::Rigidbody2D* body = _rigidbody2D.Get()) body->SetLinearVelocity({_lastVelocity.x, _lastVelocity.y});
  IncreaseHitCount(hittable.DurabilityDecreaseCount());
}

void Bullet::PushThrough(const engine::Collision2D& collision) {
  engine::Rigidbody2D* target = collision.otherRigidbody;
  const engine::Rigidbody2D* own = _rigidbody2D.Get();
  // Only what the physics moves can be pushed: a kinematic or static target
  // (a standing enemy's posed limb, a plank without a body) holds its place.
  if (target == nullptr || own == nullptr || collision.contactCount == 0) return;
  if (target->BodyType() != engine::RigidbodyType2D::Dynamic) return;
  const engine::Vec2 n = collision.GetContact(0).normal;  // from the target toward the bullet
  // How fast the two closed along the normal when they met.
  const float closing = glm::dot(collision.relativeVelocity, n);
  if (!(closing > 0.0f)) return;
  const float m = own->Mass();
  const float mTarget = target->Mass();
  const float reduced = m * mTarget / (m + mTarget);
  engine::Vec2 at = collision.GetContact(0).point;
  if (collision.contactCount > 1) at = 0.5f * (at + collision.GetContact(1).point);
  target->AddForceAtPosition(-(reduced * closing) * n, at, engine::ForceMode2D::Impulse);
}

void Bullet::IncreaseHitCount(std::int32_t value) {
  _currentHitCount += value;
  if (_currentHitCount >= FlightMaxHitCount()) DieFrom(BulletDeathReason::Budget);
}

engine::Vec3 Bullet::Reflect(engine::Vec3 velocity, engine::Vec3 normal) {
  engine::Vec3 r = velocity - 2.0f * glm::dot(velocity, normal) * normal;
  const engine::Vec3 diff = r - velocity;
  if (glm::dot(diff, diff) < 1e-10f) r = -velocity;
  return r;
}

void Bullet::Ricochet(const engine::Collision2D& collision) {
  const engine::Vec2 n2 = collision.contactCount > 0 ? collision.GetContact(0).normal : engine::Vec2{0, 0};
  const engine::Vec3 r = Reflect(_lastVelocity, {n2.x, n2.y, 0.0f});
  if (collision.contactCount > 0) Bounced.Raise(collision.GetContact(0).point);
  if (engine::Rigidbody2D* body = _rigidbody2D.Get()) body->SetLinearVelocity({r.x, r.y});
  _lastVelocity = r;
  if (BulletAudioFacade* audio = _audioFacade.Get()) audio->PlayReflection();
  DecidePlayRicochetSound(collision);
}

void Bullet::DecidePlayRicochetSound(const engine::Collision2D& collision) {
  if (collision.otherCollider == nullptr) return;
  // Only plain scenery rings: a scripted object that ricochets (a rolling
  // stone) makes its own sounds.
  if (!StruckObject(*collision.otherCollider).IsScenery()) return;
  if (BulletAudioFacade* audio = _audioFacade.Get()) audio->PlayRicochet();
}

void Bullet::Die() { DieFrom(BulletDeathReason::Budget); }

void Bullet::DieFrom(BulletDeathReason reason) {
  _flying = false;
  if (IBulletOwner* weapon = _weapon.Get()) {
    weapon->BulletDied(*this, reason);
  } else {
    Deactivate();  // no weapon to return it: idle until the pool takes every bullet back
  }
  CancelLifetime();
}

void Bullet::CancelLifetime() { CancelInvoke(kDie); }

bool Bullet::ShouldSolveContact(const engine::Collider2D&, const engine::Collider2D& other) {
  const IHittable* hittable = StruckObject(other).GetComponent<IHittable>();
  return hittable == nullptr || hittable->IsRicocheting();
}

}  // namespace Tarvix
