#pragma once
// Small value types of the physics module that game code sees: body types,
// hits of queries, the collision record handed to OnCollisionBegin, and the
// hook through which a component lets contacts pass unsolved. Units: metres,
// seconds, kilograms; angles in degrees, counter-clockwise.

#include "engine/core/math.h"
#include "engine/scene/layers.h"
#include "engine/scene/object.h"

#include <array>
#include <cstdint>
#include <limits>

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;

enum class RigidbodyType2D : std::int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D : std::int32_t { Force = 0, Impulse = 1 };

// Every layer but "Ignore Raycast": what queries look at unless told otherwise.
inline constexpr unsigned kDefaultRaycastLayers = ~(1u << Layers::kIgnoreRaycast);
inline constexpr unsigned kAllLayers = ~0u;
inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// One hit of a ray or box cast. A default hit (no collider) tests false.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // the collider's body; null for a collider without one
  Vec2 point{0, 0};                  // world point of the hit (for a cast that starts inside: the origin)
  Vec2 normal{0, 0};                 // unit surface normal, facing back toward the caster
  float distance = 0;                // metres along the cast from its origin
  explicit operator bool() const { return collider != nullptr; }
};

// What a box cast that hit remembers for the next one, kept by its caller (a
// footing probe asking the same question every frame): PhysicsWorld::
// BoxCastHits answers yes at once while the cast is the same and the collider
// it hit last stands exactly as it stood (same shapes, same layer, its body
// where it was), since a cast that hit it then hits it now. Opaque.
struct CastMemo {
  bool hit = false;
  Vec2 origin{0, 0}, size{0, 0}, direction{0, 0};
  float angle = 0, distance = 0;
  unsigned mask = 0;
  ObjectHandle collider;
  std::uint32_t shapes = 0;  // the collider's shape serial when it was hit
  const void* body = nullptr;
  float pose[4] = {0, 0, 0, 0};  // the body's position and rotation (sine, cosine)
};

struct ContactPoint2D {
  Vec2 point{0, 0};    // world point
  Vec2 normal{0, 0};   // unit normal, pointing from the other collider toward this one
  float separation = 0;  // metres; negative while overlapping
};

// What OnCollisionBegin receives, seen from one side of the contact. The
// pointers stay valid for the whole fixed step in which it is delivered
// (destruction is deferred to the end of the frame); keep Refs beyond that.
struct Collision2D {
  Collider2D* collider = nullptr;          // this side's collider
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* rigidbody = nullptr;        // this side's body, or null
  Rigidbody2D* otherRigidbody = nullptr;   // the other side's body, or null
  GameObject* gameObject = nullptr;        // the other object: its body's object, else its collider's
  // The other side's velocity minus this side's, in m/s, as they were when the
  // contact began (before the solver pushed them apart): how hard it came at us.
  Vec2 relativeVelocity{0, 0};
  int contactCount = 0;
  std::array<ContactPoint2D, 2> contacts{};

  const ContactPoint2D& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

// Lets contacts pass unsolved. Register it with Rigidbody2D::AddContactSolveFilter.
// Before the solver runs, on every step in which one of that body's colliders
// touches another collider, the world asks every filter of both bodies; if any
// says false, the two go through each other in that step. The contact still
// exists, so its collision-begin event is delivered as usual; only its push is
// dropped. This is how a bullet flies through what it does not ricochet off.
class IContactSolveFilter {
 public:
  virtual ~IContactSolveFilter() = default;
  // Runs inside the physics step, where the world is locked: answer, change
  // nothing. An exception counts as "solve".
  virtual bool ShouldSolveContact(const Collider2D& own, const Collider2D& other) = 0;
};

}  // namespace engine
