#pragma once
// PhysicsWorld: the loop's 2D physics system, one per Loop (loop.System<PhysicsWorld>()).
//
// Who owns what: the world owns the simulated bodies, shapes and joints and
// the buffer of collision-begin events; components (Rigidbody2D, the colliders,
// HingeJoint2D) own their settings and register with the world of their loop
// in OnEnable, leaving it in OnDisable. The world never owns a component and
// never outlives one silently: when it goes first, the components it still
// knows are told.
//
// Its FixedStep, after the components' OnFixedUpdate, does in this order:
//   1. attaches waiting colliders and joints;
//   2. takes the transforms: objects moved since the last step teleport
//      (kinematic bodies are driven there instead, within 2 m and 90 degrees);
//   3. steps the world by the fixed delta;
//   4. writes the poses of the bodies that moved into their transforms,
//      parents before children;
//   5. delivers the buffered collision-begin events (never from inside the
//      step, where the world is locked) to the components of each side's
//      collider object and, when different, of its body's object.
// Which layer pairs meet is the CollisionMatrix; a collider's layer is its
// object's.
//
// Queries write into caller buffers and return how many they wrote. They see
// transforms as they are now (objects moved since the last step are taken
// first), except kinematic bodies, which are one step behind their animation.
// A ray or cast that starts inside a collider does not report it, except the
// box cast, which reports it at distance 0. Used from its loop's thread;
// queries are not to be made from inside IContactSolveFilter.

#include "engine/core/loop.h"
#include "engine/core/math.h"
#include "engine/physics/debug_draw.h"
#include "engine/physics/types.h"

#include <memory>
#include <span>

namespace engine {

namespace physics_detail { class WorldImpl; }

struct PhysicsSettings {
  Vec2 gravity{0.0f, -9.81f};  // m/s^2
  int velocityIterations = 8;  // solver passes per step
  int positionIterations = 3;
  bool allowSleeping = true;   // resting bodies stop being simulated until touched
};

class PhysicsWorld final : public LoopSystem {
 public:
  // The project's settings (see LoadProjectPhysics).
  PhysicsWorld();
  explicit PhysicsWorld(const PhysicsSettings& settings);
  ~PhysicsWorld() override;

  // The settings that a world made without arguments starts with: the
  // current loop's (engine/core/loop.h).
  static PhysicsSettings& ProjectSettings();

  void FixedStep() override;

  void SetGravity(Vec2 metresPerSecondSquared);

  // Every collider hit along the ray from `origin` in `direction` (need not be
  // unit; zero gives no hits), up to `distance` metres (unbounded by default),
  // nearest first, one hit per collider; at most results.size() are written.
  int Raycast(Vec2 origin, Vec2 direction, std::span<RaycastHit2D> results, float distance = kInfiniteDistance,
              unsigned layerMask = kDefaultRaycastLayers);
  // The nearest hit, or a hit that tests false.
  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfiniteDistance,
                       unsigned layerMask = kDefaultRaycastLayers);
  // A box of `size` (full width and height, metres) turned by `angle` degrees,
  // swept from `origin` along `direction`: every collider it touches, nearest
  // first; colliders it overlaps at the start come first, at distance 0.
  int BoxCast(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results,
              float distance = kInfiniteDistance, unsigned layerMask = kDefaultRaycastLayers);
  // Whether that box cast touches anything (BoxCast > 0), remembering what it
  // touched in `memo`: while the next cast is the same and the collider it
  // touched has not moved or changed, the answer is known without casting.
  bool BoxCastHits(Vec2 origin, Vec2 size, float angle, Vec2 direction, float distance, unsigned layerMask,
                   CastMemo& memo);
  // Every collider overlapping the circle, each once, in no promised order.
  int OverlapCircle(Vec2 center, float radius, std::span<Collider2D*> results,
                    unsigned layerMask = kDefaultRaycastLayers);

  // Draws the world for the debug view (debug_draw::k* flags).
  void DrawDebug(IPhysicsDebugDraw& draw, unsigned flags = debug_draw::kDefault);

  // Takes waiting colliders and joints and moved transforms now. FixedStep
  // and the queries do it themselves; loaders and tests may call it.
  void SyncTransforms();

  // How many bodies the simulation holds (static colliders have one each).
  int BodyCount() const;
  int ContactCount() const;  // touching contacts
  int JointCount() const;
  // Of the kinematic bodies the last step drove toward their transforms, how
  // many it had to place on their poses again after the step: those it did
  // not land on exactly, or whose broad-phase boxes needed renewing.
  int PlacedAfterStep() const;

  physics_detail::WorldImpl& Impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace engine
