/*
 * Turns local position, rotation and scale into world values and back. World points go through
 * matrices kept on demand, while rotation and scale are gathered by walking the parents. The
 * setters convert a world value to the parent's space and store it through Write, which forgets
 * the matrices that depend on it.
 */
#include "engine/scene/transform.h"

#include "engine/scene/game_object.h"

#include <cmath>

namespace engine {

// Scale acts before rotation: at 90 degrees with scale (2, 1), the point (1, 0) becomes (2, 0) and
// then (0, 2).
Affine2D Affine2D::FromTRS(Vec2 translation, float degrees, Vec2 scale) {
  const float r = degrees * kDegToRad;
  const float cs = std::cos(r), sn = std::sin(r);
  Affine2D m;
  m.a = cs * scale.x;
  m.b = -sn * scale.y;
  m.c = sn * scale.x;
  m.d = cs * scale.y;
  m.tx = translation.x;
  m.ty = translation.y;
  return m;
}

Affine2D Affine2D::operator*(const Affine2D& r) const {
  Affine2D o;
  o.a = a * r.a + b * r.c;
  o.b = a * r.b + b * r.d;
  o.c = c * r.a + d * r.c;
  o.d = c * r.b + d * r.d;
  o.tx = a * r.tx + b * r.ty + tx;
  o.ty = c * r.tx + d * r.ty + ty;
  o.zScale = zScale * r.zScale;
  o.tz = zScale * r.tz + tz;
  return o;
}

Affine2D Affine2D::Inverse() const {
  Affine2D o;
  const float det = a * d - b * c;
  // A flattened plane has no inverse, so each point maps to the origin instead of dividing by
  // zero.
  if (det == 0.0f) {
    o.a = o.b = o.c = o.d = 0;
    o.tx = o.ty = 0;
  } else {
    const float inv = 1.0f / det;
    o.a = d * inv;
    o.b = -b * inv;
    o.c = -c * inv;
    o.d = a * inv;
    // The offset is undone after the linear part: scale 2 and offset 6 invert to 0.5 and -3, so 10
    // goes back to 2.
    o.tx = -(o.a * tx + o.b * ty);
    o.ty = -(o.c * tx + o.d * ty);
  }
  o.zScale = zScale == 0.0f ? 0.0f : 1.0f / zScale;
  o.tz = -o.zScale * tz;
  return o;
}

// The owner's Object base is built before its transform member, so its name can be read here.
Transform::Transform(GameObject& owner) : Object(owner.Name()), owner_(&owner) {}

Transform* Transform::Parent() const {
  GameObject* p = owner_->Parent();
  return p != nullptr ? &p->GetTransform() : nullptr;
}

Affine2D Transform::LocalMatrix() const {
  Affine2D m = Affine2D::FromTRS({localPosition_.x, localPosition_.y}, localRotation_,
                                 {localScale_.x, localScale_.y});
  m.zScale = localScale_.z;
  m.tz = localPosition_.z;
  return m;
}

// The parent's matrix is fetched, and so kept, first; ForgetWorldBelow relies on that when it
// stops at a matrix not kept.
void Transform::KeepWorld() const {
  const Transform* p = Parent();
  world_ = p != nullptr ? p->WorldMatrix() * LocalMatrix() : LocalMatrix();
  worldKept_ = true;
}

void Transform::ForgetWorldBelow() {
  worldKept_ = false;
  for (const auto& child : owner_->Children()) child->GetTransform().ForgetWorld();
}

Vec3 Transform::Position() const {
  const Transform* p = Parent();
  return p != nullptr ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
  const Transform* p = Parent();
  Write(localPosition_, p != nullptr ? p->InverseTransformPoint(world) : world);
}

float Transform::Rotation() const {
  const Transform* p = Parent();
  return p != nullptr ? p->Rotation() + localRotation_ : localRotation_;
}

// Angles are not wrapped: 90 wanted under a parent at 120 stores -30.
void Transform::SetRotation(float worldDegrees) {
  const Transform* p = Parent();
  Write(localRotation_, p != nullptr ? worldDegrees - p->Rotation() : worldDegrees);
}

void Transform::SetPositionAndRotation(Vec3 world, float worldDegrees) {
  SetPosition(world);
  SetRotation(worldDegrees);
}

Vec3 Transform::LossyScale() const {
  const Transform* p = Parent();
  return p != nullptr ? p->LossyScale() * localScale_ : localScale_;
}

// Only rotation counts, so a mirrored scale does not flip these axes.
Vec2 Transform::Right() const { return Rotate({1, 0}, Rotation()); }
Vec2 Transform::Up() const { return Rotate({0, 1}, Rotation()); }

Vec3 Transform::TransformPoint(Vec3 local) const { return WorldMatrix().Apply(local); }
Vec3 Transform::InverseTransformPoint(Vec3 world) const { return WorldMatrix().Inverse().Apply(world); }

}  // namespace engine
