// The world's bodies: registering Rigidbody2D components, their settings,
// mass and place in the hierarchy (see world_impl.h).

#include "engine/physics/world_impl.h"

#include "engine/scene/game_object.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

// Creates and destroys the Box2D body behind each Rigidbody2D and keeps the records later passes
// work from. AddBody copies settings and pose into a new body, and RemoveBody hands the velocity
// back to the component. Neither builds fixtures: both queue the affected colliders in pending_
// and leave their attachment to the Flush. Mass comes last, since ApplyMass needs the finished
// shapes to work from.
int DepthOf(const GameObject& o) {
  int depth = 0;
  for (const GameObject* p = o.Parent(); p != nullptr; p = p->Parent()) ++depth;
  return depth;
}

}  // namespace

// Everything is checked before CreateBody, so a refused component keeps a null world_ and can be
// added again once its values are finite.
void WorldImpl::AddBody(Rigidbody2D& rb) {
  Unsynced();
  if (rb.world_ != nullptr) return;
  Transform& t = rb.GetTransform();
  const Affine2D m = t.WorldMatrix();
  const Frame f = Decompose(m);
  if (!Finite(m) || !Finite(f)) {
    LogRefused(rb.refusedLogged_, rb, "Rigidbody2D", "pose");
    return;
  }
  if (!AllFinite(rb.linearVelocity_.x, rb.linearVelocity_.y, rb.angularVelocity_, rb.linearDamping_,
                 rb.angularDamping_, rb.gravityScale_, rb.mass_)) {
    LogRefused(rb.refusedLogged_, rb, "Rigidbody2D", "velocity, damping, gravity scale or mass");
    return;
  }

  b2BodyDef def;
  def.type = ToB2(rb.bodyType_);
  def.position.Set(f.x, f.y);
  def.angle = f.angle;
  def.linearVelocity = ToB2(rb.linearVelocity_);
  def.angularVelocity = rb.angularVelocity_ * kDegToRad;
  def.linearDamping = rb.linearDamping_;
  def.angularDamping = rb.angularDamping_;
  def.gravityScale = rb.gravityScale_;
  def.bullet = rb.bullet_;
  def.enabled = rb.simulated_;
  def.fixedRotation = rb.freezeRotation_;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&rb);
  rb.body_ = world_.CreateBody(&def);
  rb.world_ = this;

  // Records the pose the body was just given as already synced. BodyReparented spoils this record
  // on purpose.
  rb.synced_ = m;
  rb.syncedLocalPosition_ = t.LocalPosition();
  rb.syncedLocalRotation_ = t.LocalRotation();
  rb.syncedLocalScale_ = t.LocalScale();
  std::copy(f.s, f.s + 4, rb.shape_);
  rb.syncedAngle_ = f.angle;
  rb.syncedX_ = f.x;
  rb.syncedY_ = f.y;
  rb.driven_ = false;
  rb.depth_ = DepthOf(rb.GetGameObject());
  rb.massDirty_ = true;
  massPending_ = true;
  bodies_.push_back(&rb);
  bodiesSorted_ = false;

  MarkSubtreePending(rb);
  jointsPending_ = true;
}

void WorldImpl::RemoveBody(Rigidbody2D& rb) {
  Unsynced();
  if (rb.world_ != this) return;
  // The colliders outlive the body. Queued again, each finds the next body up the hierarchy or
  // gets a static one.
  for (Collider2D* c : rb.colliders_) {
    c->fixtures_.clear();  // freed with the body below
    ++c->shapeSerial_;
    c->body_ = nullptr;
    if (!c->pending_) {
      c->pending_ = true;
      pending_.push_back(c);
    }
  }
  rb.colliders_.clear();
  if (rb.body_ != nullptr) {
    DestroyJointsOf(*rb.body_);
    // Read back before DestroyBody frees it, in degrees, so a later AddBody resumes with the same
    // motion.
    rb.linearVelocity_ = FromB2(rb.body_->GetLinearVelocity());
    rb.angularVelocity_ = rb.body_->GetAngularVelocity() * kRadToDeg;
    world_.DestroyBody(rb.body_);
  }
  rb.body_ = nullptr;
  rb.world_ = nullptr;
  rb.driven_ = false;
  std::erase(bodies_, &rb);
}

void WorldImpl::BodySettingsChanged(Rigidbody2D& rb) {
  Unsynced();
  b2Body* b = rb.body_;
  if (b == nullptr) return;
  if (b->GetType() != ToB2(rb.bodyType_)) b->SetType(ToB2(rb.bodyType_));
  b->SetLinearDamping(rb.linearDamping_);
  b->SetAngularDamping(rb.angularDamping_);
  b->SetGravityScale(rb.gravityScale_);
  b->SetBullet(rb.bullet_);
  if (b->IsFixedRotation() != rb.freezeRotation_) b->SetFixedRotation(rb.freezeRotation_);
  if (b->IsEnabled() != rb.simulated_) b->SetEnabled(rb.simulated_);
  // SetType and SetFixedRotation recompute the mass from the shapes.
  ApplyMass(rb);
}

void WorldImpl::BodyReparented(Rigidbody2D& rb) {
  Unsynced();
  if (rb.world_ != this) return;
  rb.depth_ = DepthOf(rb.GetGameObject());
  bodiesSorted_ = false;
  // Force the next sync to take the transform as it is now.
  rb.syncedLocalRotation_ = std::nanf("");
  // NaN equals nothing, not even itself, so no comparison with the recorded pose can succeed.
  rb.synced_.a = std::nanf("");
  MarkSubtreePending(rb);
}

// Box2D derives mass from shape area at density 1; this scales the result to mass_ and keeps the
// centre. A 2 by 1 m box weighs 2 kg there, so a mass_ of 10 gives k = 5 and five times the
// inertia.
void WorldImpl::ApplyMass(Rigidbody2D& rb) {
  rb.massDirty_ = false;
  b2Body* b = rb.body_;
  if (b == nullptr || b->GetType() != b2_dynamicBody) return;
  b->ResetMassData();
  b2MassData md;
  b->GetMassData(&md);
  if (md.mass > 0) {
    const float k = rb.mass_ / md.mass;
    md.mass = rb.mass_;
    md.I *= k;
  } else {
    // Without shapes there is no centre or inertia to scale, so the whole mass sits at the body's
    // origin.
    md.mass = rb.mass_;
    md.center.SetZero();
    md.I = 0;
  }
  if (rb.freezeRotation_) md.I = 0;
  b->SetMassData(&md);
}

// Colliders under a nested body are queued too; Attach finds them the same owner again. The
// pending_ flag keeps a collider from entering the list twice.
void WorldImpl::MarkSubtreePending(Rigidbody2D& rb) {
  std::vector<Collider2D*> found;
  rb.GetGameObject().GetComponentsInChildren(found);
  for (Collider2D* c : found) {
    if (c->world_ == this && !c->pending_) {
      c->pending_ = true;
      pending_.push_back(c);
    }
  }
}

void WorldImpl::SortBodies() {
  if (bodiesSorted_) return;
  // A parent's depth is smaller than its child's, so parents come first; equal depths keep their
  // registration order.
  std::stable_sort(bodies_.begin(), bodies_.end(),
                   [](const Rigidbody2D* x, const Rigidbody2D* y) { return x->depth_ < y->depth_; });
  bodiesSorted_ = true;
}

}  // namespace engine::physics_detail
