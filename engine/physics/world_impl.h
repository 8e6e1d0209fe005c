#pragma once
// Module-private: the Box2D side of the physics module. Only this module's
// .cpp files include it (Box2D stays out of every public header).

#include "engine/physics/collider2d.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <cmath>
#include <utility>
#include <vector>

namespace engine::physics_detail {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

inline Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
inline Rigidbody2D* BodyOf(b2Body* b) { return reinterpret_cast<Rigidbody2D*>(b->GetUserData().pointer); }

inline bool InMask(unsigned mask, int layer) { return ((mask >> (static_cast<unsigned>(layer) & 31u)) & 1u) != 0; }

inline b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

// The rigid frame (position, angle in radians) as a matrix.
inline Affine2D FrameMatrix(float x, float y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Affine2D m;
  m.a = c;
  m.b = -s;
  m.c = s;
  m.d = c;
  m.tx = x;
  m.ty = y;
  return m;
}

// A transform's local pose as the step last saw it (position, rotation, scale).
inline void CacheLocal(const Transform& t, float* local) {
  const Vec3 p = t.LocalPosition(), s = t.LocalScale();
  local[0] = p.x;
  local[1] = p.y;
  local[2] = t.LocalRotation();
  local[3] = s.x;
  local[4] = s.y;
}

// A contact that began in the last step, waiting to be delivered.
struct BegunContact {
  ObjectHandle colliderA, colliderB;
  ObjectHandle bodyA, bodyB;  // empty handle: no body
  int count = 0;
  b2Vec2 points[2];
  float separations[2] = {0, 0};
  b2Vec2 normal;              // from A to B
  b2Vec2 velocityA, velocityB;
};

class WorldImpl final : public b2ContactFilter, public b2ContactListener {
 public:
  explicit WorldImpl(const PhysicsSettings& settings);
  ~WorldImpl() override;

  // Registration, called by the components.
  void AddBody(Rigidbody2D& rb);
  void RemoveBody(Rigidbody2D& rb);
  void BodySettingsChanged(Rigidbody2D& rb);  // type, mass, damping, flags
  void BodyReparented(Rigidbody2D& rb);
  void AddCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c);
  void ColliderChanged(Collider2D& c);        // shape or parent changed: rebuild
  void ColliderLayerChanged(Collider2D& c);
  void ColliderMaterialChanged(Collider2D& c);
  void AddJoint(HingeJoint2D& j);
  void RemoveJoint(HingeJoint2D& j);
  void JointChanged(HingeJoint2D& j);
  void RefilterLayers(std::uint32_t layerMask);

  void Flush();               // waiting colliders and joints
  void SyncIn(bool driveKinematic);
  void Step();
  void SyncOut();
  void Dispatch();
  void FixedStep();

  int Raycast(Vec2 origin, Vec2 direction, std::span<RaycastHit2D> results, float distance, unsigned mask);
  int BoxCast(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results, float distance,
              unsigned mask);
  bool BoxCastHits(Vec2 origin, Vec2 size, float angle, Vec2 direction, float distance, unsigned mask,
                   CastMemo& memo);
  int OverlapCircle(Vec2 center, float radius, std::span<Collider2D*> results, unsigned mask);
  void DrawDebug(IPhysicsDebugDraw& draw, unsigned flags);

  static int LayerOf(b2Fixture* f) { return ColliderOf(f)->layer_; }

  b2World& World() { return world_; }
  const b2World& World() const { return world_; }
  const PhysicsSettings& Settings() const { return settings_; }
  int TouchingContacts() const;
  int BodyCount() const { return world_.GetBodyCount() - (ground_ != nullptr ? 1 : 0); }
  // Of the kinematic bodies the last step drove, how many SyncOut placed again
  // on their poses (the rest had landed on them, their shapes' boxes kept).
  int PlacedAfterStep() const { return placedAfterStep_; }

  // b2ContactFilter / b2ContactListener
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

 private:
  void Attach(Collider2D& c);
  void Detach(Collider2D& c);
  void BuildFixtures(Collider2D& c, b2Body& body, const Affine2D& toBody);
  void ApplyMass(Rigidbody2D& rb);
  void MarkSubtreePending(Rigidbody2D& rb);
  void DestroyJointsOf(b2Body& body);
  bool TryCreateJoint(HingeJoint2D& j);
  void DestroyJoint(HingeJoint2D& j);
  void SortBodies();
  float RayLength(b2Vec2 origin) const;
  int CastBox(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results, float distance,
              unsigned mask);
  bool MemoStands(const CastMemo& memo) const;
  // Whether any registered collider is on a layer of `mask`: a query that
  // looks for none finds nothing without searching.
  bool AnyOnLayers(unsigned mask) const;
  void CountLayer(int layer, int delta) { layerColliders_[static_cast<unsigned>(layer) & 31u] += delta; }
  bool Filtered(const Collider2D& own, const Collider2D& other) const;

  PhysicsSettings settings_;
  b2World world_;
  std::vector<Rigidbody2D*> bodies_;      // registered, parents before children once sorted
  bool bodiesSorted_ = true;
  std::vector<Collider2D*> colliders_;    // registered
  std::vector<Collider2D*> pending_;      // waiting for attachment
  std::vector<HingeJoint2D*> joints_;     // registered
  int layerColliders_[32] = {};           // registered colliders by layer
  bool massPending_ = false;              // some body's mass waits for the Flush
  bool jointsPending_ = false;
  std::vector<BegunContact> begun_;
  // Scratch lists of the queries, kept so a query allocates nothing once warm.
  std::vector<RaycastHit2D> queryHits_;
  std::vector<b2Fixture*> queryFixtures_;
  std::vector<BegunContact> delivering_;
  // Collider pairs that touch now, by how many of their shapes touch: a
  // collider made of several shapes begins a collision once, not per shape.
  // Sorted by key and kept in a vector, whose capacity outlives each pair (a
  // hash map would allocate a node at every new touch, bounce after bounce).
  using PairKeyType = std::pair<const void*, const void*>;
  struct TouchingPair {
    PairKeyType key;
    int count = 0;
  };
  std::vector<TouchingPair> touching_;
  std::vector<TouchingPair>::iterator FindTouching(const PairKeyType& key);
  // SyncIn's shortcut: the transform change count it last walked at, and
  // whether that walk drove the kinematic bodies too; a registration or a
  // shape change since then forces the next walk (Unsynced).
  void Unsynced() { unsynced_ = true; }
  std::uint64_t syncedChanges_ = ~std::uint64_t{0};
  bool syncedKinematic_ = false;
  bool unsynced_ = true;
  LayerMatrix& matrix_;                   // the loop's, which this world follows
  b2Body& Ground();
  b2Body* ground_ = nullptr;              // anchor of joints without a connected body
  int placedAfterStep_ = 0;
  bool stepping_ = false;
};

// Decomposes a world matrix into a rigid frame (position, angle) and the rest
// (scale and mirroring): M = T(p) R(angle) S.
struct Frame {
  float x = 0, y = 0, angle = 0;
  float s[4] = {1, 0, 0, 1};  // a b c d of S
};
Frame Decompose(const Affine2D& m);


// No number that is not finite ever reaches Box2D: it asserts on one, and an
// infinity in one body spreads to every body it touches. Content is checked
// when it loads; this is the last guard, for poses that code computes.
template <class... F>
inline bool AllFinite(F... values) {
  return (std::isfinite(values) && ...);
}
inline bool Finite(const Frame& f) { return AllFinite(f.x, f.y, f.angle, f.s[0], f.s[1], f.s[2], f.s[3]); }
inline bool Finite(const Affine2D& m) { return AllFinite(m.a, m.b, m.c, m.d, m.tx, m.ty); }

// Logs once per component that the physics world left it out.
void LogRefused(bool& logged, const Component& who, const char* kind, const char* what);

}  // namespace engine::physics_detail
