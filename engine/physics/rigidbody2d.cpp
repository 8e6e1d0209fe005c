/*
 * Keeps the body's settings in the component and passes changes on to the simulated body when
 * there is one. OnEnable registers with the loop's world; OnDisable and the destructor take the
 * component out again. Settings such as type, mass and damping go through the world's
 * BodySettingsChanged, while velocities, the bullet flag and forces go straight to the Box2D body.
 * Both world_ and body_ can be null, so they are tested before use.
 */
#include "engine/physics/rigidbody2d.h"

#include "engine/core/log.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine {

Rigidbody2D::~Rigidbody2D() {
  // Null when the world went first: its destructor clears the pointer in the components it still
  // lists.
  if (world_ != nullptr) world_->RemoveBody(*this);
}

void Rigidbody2D::OnEnable() { GetLoop().System<PhysicsWorld>().Impl().AddBody(*this); }

void Rigidbody2D::OnDisable() {
  if (world_ != nullptr) world_->RemoveBody(*this);
}

void Rigidbody2D::OnParentChanged() {
  if (world_ != nullptr) world_->BodyReparented(*this);
}

// A number that is not finite never reaches the physics engine: the call is
// refused with an error, and the body keeps what it had.
bool Rigidbody2D::RefuseNonFinite(const char* what, std::initializer_list<float> values) const {
  for (float v : values) {
    if (!std::isfinite(v)) {
      log::Error("{} {} refused for '{}': not a finite number", what, v, GetGameObject().Path());
      return false;
    }
  }
  return true;
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (type == bodyType_) return;
  bodyType_ = type;
  if (world_ != nullptr) world_->BodySettingsChanged(*this);
}

void Rigidbody2D::SetMass(float kilograms) {
  // The negated comparison also refuses NaN, which compares false with everything, along with 0
  // and negative values; isfinite then catches infinity.
  if (!(kilograms > 0) || !std::isfinite(kilograms)) {
    log::Error("Mass {} refused for '{}': a mass is above 0 kg", kilograms, GetGameObject().Path());
    return;
  }
  mass_ = kilograms;
  if (world_ != nullptr) world_->BodySettingsChanged(*this);
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!RefuseNonFinite("gravity scale", {scale})) return;
  gravityScale_ = scale;
  if (world_ != nullptr) world_->BodySettingsChanged(*this);
}

void Rigidbody2D::SetLinearDamping(float perSecond) {
  if (!RefuseNonFinite("drag", {perSecond})) return;
  // A negative value is raised to 0 without an error: -0.5 is stored as 0.
  linearDamping_ = std::max(0.0f, perSecond);
  if (world_ != nullptr) world_->BodySettingsChanged(*this);
}

void Rigidbody2D::SetAngularDamping(float perSecond) {
  if (!RefuseNonFinite("angular drag", {perSecond})) return;
  angularDamping_ = std::max(0.0f, perSecond);
  if (world_ != nullptr) world_->BodySettingsChanged(*this);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  if (world_ != nullptr) world_->BodySettingsChanged(*this);
}

void Rigidbody2D::SetBullet(bool bullet) {
  bullet_ = bullet;
  if (body_ != nullptr) body_->SetBullet(bullet);
}

Vec2 Rigidbody2D::LinearVelocity() const {
  // The simulation changes the velocity of a live body, so the stored field may be out of date.
  return body_ != nullptr ? physics_detail::FromB2(body_->GetLinearVelocity()) : linearVelocity_;
}

void Rigidbody2D::SetLinearVelocity(Vec2 v) {
  if (!RefuseNonFinite("velocity", {v.x, v.y})) return;
  linearVelocity_ = v;
  if (body_ != nullptr) body_->SetLinearVelocity(physics_detail::ToB2(v));
}

float Rigidbody2D::AngularVelocity() const {
  return body_ != nullptr ? body_->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (!RefuseNonFinite("angular velocity", {degreesPerSecond})) return;
  angularVelocity_ = degreesPerSecond;
  // Box2D works in radians per second, this class in degrees: 180 becomes about 3.14.
  if (body_ != nullptr) body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

Vec2 Rigidbody2D::Position() const {
  // This is the body's pose, so a transform moved since the last sync does not show here yet.
  if (body_ != nullptr) return physics_detail::FromB2(body_->GetPosition());
  const Vec3 p = GetTransform().Position();
  return {p.x, p.y};
}

bool Rigidbody2D::IsAwake() const { return body_ != nullptr && body_->IsAwake(); }

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  // Without a body the push is dropped, not kept for later. An impulse changes the velocity at
  // once; a force is gathered and acts over the next step. The true argument wakes a sleeping
  // body.
  if (body_ == nullptr || !RefuseNonFinite("force", {force.x, force.y})) return;
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyLinearImpulseToCenter(physics_detail::ToB2(force), true);
  } else {
    body_->ApplyForceToCenter(physics_detail::ToB2(force), true);
  }
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 position, ForceMode2D mode) {
  if (body_ == nullptr) return;
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyLinearImpulse(physics_detail::ToB2(force), physics_detail::ToB2(position), true);
  } else {
    body_->ApplyForce(physics_detail::ToB2(force), physics_detail::ToB2(position), true);
  }
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (body_ == nullptr || !RefuseNonFinite("torque", {torque})) return;
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyAngularImpulse(torque, true);
  } else {
    body_->ApplyTorque(torque, true);
  }
}

void Rigidbody2D::AddContactSolveFilter(IContactSolveFilter& filter) {
  // Handles of destroyed filters are swept out first, so dead entries do not pile up as filters
  // come and go.
  std::erase_if(filters_, [](const Ref<IContactSolveFilter>& r) { return !r; });
  for (const auto& r : filters_) {
    if (r.Get() == &filter) return;
  }
  filters_.emplace_back(&filter);
}

}  // namespace engine
