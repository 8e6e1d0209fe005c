// The physics world: its making and unmaking (it follows its loop's layer
// matrix), and PhysicsWorld's forwards. The Box2D side is in
// world_impl.h, one file per part: world_bodies, world_colliders,
// world_joints, world_step, world_queries.

#include "engine/physics/world_impl.h"

#include "engine/core/log.h"
#include "engine/physics/collision_matrix.h"
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace physics_detail {
void LogRefused(bool& logged, const Component& who, const char* kind, const char* what) {
  if (logged) return;
  logged = true;
  log::Error("The physics world leaves out the {} on '{}': its {} is not a finite number", kind,
             who.GetGameObject().Path(), what);
}

Frame Decompose(const Affine2D& m) {
  Frame f;
  f.x = m.tx;
  f.y = m.ty;
  const float det = m.a * m.d - m.b * m.c;
  if (det >= 0) {
    f.angle = (m.a == 0 && m.c == 0) ? 0.0f : std::atan2(m.c, m.a);
  } else {
    // Mirrored: take the angle from the up axis, so that an object mirrored
    // in x and not turned has the angle 0.
    f.angle = (m.b == 0 && m.d == 0) ? 0.0f : std::atan2(-m.b, m.d);
  }
  // A turn without scale or shear (the usual pose of a limb or a crate) is all
  // frame: the rest is the identity to within rounding, which is what the
  // shape comparison downstream (1e-5) takes it for anyway.
  if (m.a == m.d && m.b == -m.c && std::fabs(m.a * m.a + m.c * m.c - 1.0f) <= 1e-6f) return f;
  const float c = std::cos(f.angle), s = std::sin(f.angle);
  f.s[0] = c * m.a + s * m.c;
  f.s[1] = c * m.b + s * m.d;
  f.s[2] = -s * m.a + c * m.c;
  f.s[3] = -s * m.b + c * m.d;
  return f;
}

WorldImpl::WorldImpl(const PhysicsSettings& settings)
    : settings_(settings), world_(ToB2(settings.gravity)), matrix_(CurrentLayerMatrix()) {
  world_.SetContactFilter(this);
  world_.SetContactListener(this);
  world_.SetAllowSleeping(settings.allowSleeping);
  // Room for a level's usual contacts up front, so the first bounces of a
  // level do not grow the lists mid-play.
  begun_.reserve(32);
  delivering_.reserve(32);
  touching_.reserve(128);
  matrix_.worlds.push_back(this);
}

WorldImpl::~WorldImpl() {
  // The components outlive us only when a loop is torn down oddly; tell them
  // their simulated parts are gone (b2World frees them with itself).
  for (Rigidbody2D* rb : bodies_) {
    rb->world_ = nullptr;
    rb->body_ = nullptr;
    rb->colliders_.clear();
  }
  for (Collider2D* c : colliders_) {
    c->world_ = nullptr;
    c->body_ = nullptr;
    c->staticBody_ = nullptr;
    c->fixtures_.clear();
    c->pending_ = false;
  }
  for (HingeJoint2D* j : joints_) {
    j->world_ = nullptr;
    j->joint_ = nullptr;
    j->pending_ = false;
  }
  world_.SetContactListener(nullptr);
  std::erase(matrix_.worlds, this);
}

}  // namespace physics_detail

// ---------------------------------------------------------------- PhysicsWorld

PhysicsSettings& PhysicsWorld::ProjectSettings() { return CurrentLoopLocal<PhysicsSettings>(); }

PhysicsWorld::PhysicsWorld() : PhysicsWorld(ProjectSettings()) {}
PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : impl_(std::make_unique<physics_detail::WorldImpl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep() { impl_->FixedStep(); }

void PhysicsWorld::SetGravity(Vec2 g) { impl_->World().SetGravity(physics_detail::ToB2(g)); }

int PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, std::span<RaycastHit2D> results, float distance,
                          unsigned layerMask) {
  return impl_->Raycast(origin, direction, results, distance, layerMask);
}

RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask) {
  RaycastHit2D hit;
  impl_->Raycast(origin, direction, std::span<RaycastHit2D>(&hit, 1), distance, layerMask);
  return hit;
}

int PhysicsWorld::BoxCast(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results,
                          float distance, unsigned layerMask) {
  return impl_->BoxCast(origin, size, angle, direction, results, distance, layerMask);
}

bool PhysicsWorld::BoxCastHits(Vec2 origin, Vec2 size, float angle, Vec2 direction, float distance,
                               unsigned layerMask, CastMemo& memo) {
  return impl_->BoxCastHits(origin, size, angle, direction, distance, layerMask, memo);
}

int PhysicsWorld::OverlapCircle(Vec2 center, float radius, std::span<Collider2D*> results, unsigned layerMask) {
  return impl_->OverlapCircle(center, radius, results, layerMask);
}

void PhysicsWorld::DrawDebug(IPhysicsDebugDraw& draw, unsigned flags) { impl_->DrawDebug(draw, flags); }

void PhysicsWorld::SyncTransforms() {
  impl_->SyncIn(false);
  impl_->Flush();
}

int PhysicsWorld::BodyCount() const { return impl_->BodyCount(); }
int PhysicsWorld::ContactCount() const { return impl_->TouchingContacts(); }
int PhysicsWorld::PlacedAfterStep() const { return impl_->PlacedAfterStep(); }
int PhysicsWorld::JointCount() const { return impl_->World().GetJointCount(); }

}  // namespace engine
