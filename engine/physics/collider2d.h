#pragma once
// Colliders: the shapes that touch. Box, circle, capsule and polygon, each
// with an offset in the object's local space, friction and bounciness.
//
// Who owns what: the component owns its shape settings; the PhysicsWorld owns
// the simulated shapes, which exist while the collider is active and enabled
// (a disabled collider has no contacts and is found by no query). A collider
// belongs to the nearest Rigidbody2D with a body on its object or an ancestor;
// without one it is static, fixed where its transform puts it (moving the
// transform moves it). Shapes are built from the collider's full world matrix,
// so scale and mirrored parents (negative scale) scale and mirror them; a
// circle takes the larger of the two scales. A collider's place relative to
// its body is taken when it attaches (and again when the body's scale or
// mirroring changes); animating a child collider relative to its body is not
// followed.
//
// The layer that decides contacts and queries is the collider's own object's
// layer; changing it refilters the collider's contacts at once.

#include "engine/physics/types.h"
#include "engine/scene/component.h"

#include <vector>

class b2Body;
class b2Fixture;

namespace engine {

namespace physics_detail { class WorldImpl; }

// Shapes in the collider object's local space, as a collider describes them.
struct LocalShape2D {
  bool circle = false;
  Vec2 center{0, 0};          // circle
  float radius = 0;           // circle
  std::vector<Vec2> points;   // convex polygon, 3 to 8 points
};

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("offset", &Collider2D::offset_)
        .Range(-kWorldBound, kWorldBound)
        .Field("friction", &Collider2D::friction_)
        .Range(0, kNumberLimit)
        .Field("bounciness", &Collider2D::bounciness_)
        .Range(0, kNumberLimit);
  }

  Vec2 Offset() const { return offset_; }
  void SetOffset(Vec2 offset);
  float Friction() const { return friction_; }
  void SetFriction(float friction);
  float Bounciness() const { return bounciness_; }  // 0: no bounce, 1: all speed kept
  void SetBounciness(float bounciness);

  // The body this collider belongs to now; null when static or not in the world.
  Rigidbody2D* AttachedRigidbody() const { return body_; }
  // True while it has shapes in the world.
  bool InWorld() const { return !fixtures_.empty(); }

  // Appends this collider's shapes in local space (offset applied).
  virtual void BuildShapes(std::vector<LocalShape2D>& out) const = 0;

 protected:
  Collider2D() = default;
  // Subclasses call this when a shape setting changes.
  void ShapeChanged();

  void OnEnable() override;
  void OnDisable() override;
  void OnLayerChanged() override;
  void OnParentChanged() override;

 private:
  friend class physics_detail::WorldImpl;

  Vec2 offset_{0, 0};
  float friction_ = 0.4f;
  float bounciness_ = 0.0f;

  physics_detail::WorldImpl* world_ = nullptr;
  Rigidbody2D* body_ = nullptr;       // attached body
  b2Body* staticBody_ = nullptr;      // own static body when there is no Rigidbody2D
  std::vector<b2Fixture*> fixtures_;
  int layer_ = 0;                     // cached object layer, read by the contact filter
  std::uint32_t shapeSerial_ = 0;     // counts every time its shapes were taken out of the world
  bool pending_ = false;              // waits for (re)attachment
  bool refusedLogged_ = false;        // a pose that is no finite number was logged once
  // Static colliders: the object's world matrix when the static body was placed.
  float staticSynced_[6] = {1, 0, 0, 1, 0, 0};
  float staticLocal_[5] = {0, 0, 0, 1, 1};  // local x, y, rotation, scale x, y: the cheap test for roots
};

class BoxCollider2D final : public Collider2D {
 public:
  template <class B>
  static void Describe(B& t) { t.template Inherit<Collider2D>().Field("size", &BoxCollider2D::size_).Positive(kWorldBound); }
  Vec2 Size() const { return size_; }  // metres in local space, full width and height
  void SetSize(Vec2 size);
  void BuildShapes(std::vector<LocalShape2D>& out) const override;

 private:
  Vec2 size_{1, 1};
};

class CircleCollider2D final : public Collider2D {
 public:
  template <class B>
  static void Describe(B& t) { t.template Inherit<Collider2D>().Field("radius", &CircleCollider2D::radius_).Positive(kWorldBound); }
  float Radius() const { return radius_; }  // metres in local space
  void SetRadius(float radius);
  void BuildShapes(std::vector<LocalShape2D>& out) const override;

 private:
  float radius_ = 0.5f;
};

enum class CapsuleDirection2D : std::int32_t { Vertical = 0, Horizontal = 1 };

// A stadium: a rectangle with half-circle ends along its direction. When the
// size's length along the direction is less than its width, it is a circle.
class CapsuleCollider2D final : public Collider2D {
 public:
  template <class B>
  static void Describe(B& t) {
    t.template Inherit<Collider2D>()
        .Field("size", &CapsuleCollider2D::size_)
        .Positive(kWorldBound)
        .Field("direction", &CapsuleCollider2D::direction_);
  }
  Vec2 Size() const { return size_; }
  void SetSize(Vec2 size);
  CapsuleDirection2D Direction() const { return direction_; }
  void SetDirection(CapsuleDirection2D direction);
  void BuildShapes(std::vector<LocalShape2D>& out) const override;

 private:
  Vec2 size_{0.5f, 1.0f};
  CapsuleDirection2D direction_ = CapsuleDirection2D::Vertical;
};

// A simple polygon (convex or not, either winding) in local space. Convex ones
// of up to 8 points are one shape; others are cut into triangles. A polygon
// that is self-intersecting or has fewer than 3 distinct points is refused
// with an error and has no shapes.
class PolygonCollider2D final : public Collider2D {
 public:
  template <class B>
  static void Describe(B& t) { t.template Inherit<Collider2D>().Field("points", &PolygonCollider2D::points_).Range(-kWorldBound, kWorldBound); }
  const std::vector<Vec2>& Points() const { return points_; }
  void SetPoints(std::vector<Vec2> points);
  void BuildShapes(std::vector<LocalShape2D>& out) const override;

 private:
  std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace engine
