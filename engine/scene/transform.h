#pragma once
// Transform: where a game object sits. Every GameObject owns exactly one.
//
// The game is 2D: position is a 3-vector whose z orders drawing, rotation is
// one angle in degrees about the depth axis, scale is a 3-vector (a negative x
// scale mirrors an object, which is how characters and enemies face left).
// World rotation is the sum of the local rotations up the chain; world points
// go through the full chain of translate * rotate * scale, so TransformPoint
// and the drawn picture agree exactly even under mirrored parents.
//
// The world matrix is kept once computed and computed again only after a
// change: a change of a transform, or of its parent link, invalidates it and
// every kept matrix below it. A kept matrix is only ever kept while its
// parent's is, so the walk stops at the first one not kept.

#include "engine/core/math.h"
#include "engine/scene/object.h"

#include <cstdint>
#include <cstring>

namespace engine {

class GameObject;

// A 2D affine map (x, y) plus an independent depth map for z.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1;  // linear part, columns (a, c) and (b, d): x' = a x + b y
  float tx = 0, ty = 0;
  float zScale = 1, tz = 0;

  Vec3 Apply(Vec3 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty, zScale * p.z + tz}; }
  Vec2 ApplyDirection(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  // Translate * rotate (degrees) * scale in the plane; z untouched.
  static Affine2D FromTRS(Vec2 translation, float degrees, Vec2 scale);
  Affine2D operator*(const Affine2D& r) const;  // this after r
  Affine2D Inverse() const;                     // zero scales invert to zero
};

class Transform final : public Object {
 public:
  explicit Transform(GameObject& owner);

  GameObject& GetGameObject() const { return *owner_; }
  Transform* Parent() const;

  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { Write(localPosition_, p); }
  float LocalRotation() const { return localRotation_; }  // degrees
  void SetLocalRotation(float degrees) { Write(localRotation_, degrees); }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { Write(localScale_, s); }

  Vec3 Position() const;
  void SetPosition(Vec3 world);
  float Rotation() const;  // degrees
  void SetRotation(float worldDegrees);
  void SetPositionAndRotation(Vec3 world, float worldDegrees);
  // Product of the scales up the chain (exact without rotated non-uniform scales).
  Vec3 LossyScale() const;

  // Unit axes of the object's world rotation.
  Vec2 Right() const;
  Vec2 Up() const;

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  Affine2D LocalMatrix() const;
  Affine2D WorldMatrix() const {
    if (!worldKept_) KeepWorld();
    return world_;
  }
  // Forgets the kept world matrices of this transform and below it (its
  // object's parent link is about to change).
  void ForgetWorld() {
    if (worldKept_) ForgetWorldBelow();
  }

  // Counts every change of any transform and of any parent link on this
  // thread (the thread of their loop): a system that mirrors world poses (the
  // physics world before a query) skips its walk while the count stands still.
  static std::uint64_t ChangeCount() { return changes_; }
  static void NoteChange() { ++changes_; }

 private:
  // Stores `value` and counts a change, unless the field holds the same bits
  // already: an animator's held key, a layout or a follower writing the pose
  // it wrote last frame changes nothing, so it neither forgets the world
  // matrices below nor makes the physics world walk its poses again.
  template <class T>
  void Write(T& field, const T& value) {
    if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
    field = value;
    Changed();
  }
  void Changed() {
    ++changes_;
    ForgetWorld();
  }
  void KeepWorld() const;
  void ForgetWorldBelow();

  inline static thread_local std::uint64_t changes_ = 0;
  GameObject* owner_;
  mutable Affine2D world_;
  mutable bool worldKept_ = false;
  Vec3 localPosition_{0, 0, 0};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
};

}  // namespace engine
