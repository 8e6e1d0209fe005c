// The world's hinge joints: made once both bodies are in the world, remade
// when a setting changes (see world_impl.h).

#include "engine/physics/world_impl.h"

#include "engine/core/log.h"
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

// Keeps each HingeJoint2D matched by a Box2D revolute joint whenever its bodies allow one. Adding
// or changing a joint only marks it pending; TryCreateJoint makes it once its own body, and the
// connected one if it names one, are in this world. A joint without a connected body hangs on a
// shared static ground body, created at first need. When a body goes, its joints return to
// pending.
b2Body& WorldImpl::Ground() {
  if (ground_ == nullptr) {
    b2BodyDef ground;  // static, at the origin, without shapes
    ground_ = world_.CreateBody(&ground);
  }
  return *ground_;
}

void WorldImpl::AddJoint(HingeJoint2D& j) {
  if (j.world_ != nullptr) return;
  j.world_ = this;
  j.pending_ = true;
  joints_.push_back(&j);
  jointsPending_ = true;
}

void WorldImpl::RemoveJoint(HingeJoint2D& j) {
  if (j.world_ != this) return;
  DestroyJoint(j);
  std::erase(joints_, &j);
  j.pending_ = false;
  j.world_ = nullptr;
}

// The old joint goes at once, so the two bodies are unconnected until a new one is made.
void WorldImpl::JointChanged(HingeJoint2D& j) {
  if (j.world_ != this) return;
  DestroyJoint(j);
  j.pending_ = true;
  jointsPending_ = true;
}

void WorldImpl::DestroyJoint(HingeJoint2D& j) {
  if (j.joint_ != nullptr) {
    world_.DestroyJoint(j.joint_);
    j.joint_ = nullptr;
  }
}

void WorldImpl::DestroyJointsOf(b2Body& body) {
  // Box2D would free them with the body; free them first so their components know.
  b2JointEdge* edge = body.GetJointList();
  while (edge != nullptr) {
    b2Joint* joint = edge->joint;
    // The edge is stored inside the joint, so the next one must be read before DestroyJoint frees
    // it.
    edge = edge->next;
    auto* j = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer);
    world_.DestroyJoint(joint);
    if (j != nullptr) {
      j->joint_ = nullptr;
      // The list holds joints from either end, so a joint owned by another object that connects to
      // this body also goes back to waiting.
      j->pending_ = true;
      jointsPending_ = true;
    }
  }
}

// Returning false leaves pending_ set, so the joint can be tried again; only success clears it.
bool WorldImpl::TryCreateJoint(HingeJoint2D& j) {
  GameObject& self = j.GetGameObject();
  Rigidbody2D* own = self.GetComponent<Rigidbody2D>();
  if (own == nullptr) {
    if (!j.reportedNoBody_) {
      log::Error("HingeJoint2D on '{}' needs a Rigidbody2D on its object; the joint waits for one", self.Path());
      j.reportedNoBody_ = true;
    }
    return false;
  }
  if (own->body_ == nullptr || own->world_ != this) return false;
  Rigidbody2D* other = j.connectedBody_.Get();
  // Tells a connected body that is gone or not ready yet from none at all. Without this, a joint
  // waiting for its body would be pinned to the ground instead.
  const bool wantsBody = j.connectedBody_.Handle().slot != 0;
  if (wantsBody && (other == nullptr || other->body_ == nullptr || other->world_ != this)) return false;
  if (other == own) {
    if (!j.reportedNoBody_) {
      log::Error("HingeJoint2D on '{}' is connected to its own body; no joint is made", self.Path());
      j.reportedNoBody_ = true;
    }
    return false;
  }

  const Affine2D ownWorld = self.GetTransform().WorldMatrix();
  const Vec3 anchorWorld = ownWorld.Apply({j.anchor_.x, j.anchor_.y, 0});
  Vec2 connectedWorld;
  // Both anchors are put on the same world point and the result is stored in connectedAnchor_, in
  // the other object's local space or, without one, in world space. An anchor at (3, 1) with the
  // other object unrotated and unscaled at (2, 1) stores (1, 0).
  if (j.autoConfigure_) {
    connectedWorld = {anchorWorld.x, anchorWorld.y};
    if (other != nullptr) {
      const Vec3 local = other->GetTransform().InverseTransformPoint({anchorWorld.x, anchorWorld.y, 0});
      j.connectedAnchor_ = {local.x, local.y};
    } else {
      j.connectedAnchor_ = connectedWorld;
    }
  } else if (other != nullptr) {
    const Vec3 w = other->GetTransform().TransformPoint({j.connectedAnchor_.x, j.connectedAnchor_.y, 0});
    connectedWorld = {w.x, w.y};
  } else {
    connectedWorld = j.connectedAnchor_;
  }

  // Local anchors from the bodies' frames as the transforms give them: the
  // bodies take exactly these poses at the next sync.
  const Frame fb = Decompose(ownWorld);
  // Stays at zero position and angle when there is no other body, which is exactly the ground's
  // pose.
  Frame fa;
  b2Body* bodyA = nullptr;
  if (other != nullptr) {
    fa = Decompose(other->GetTransform().WorldMatrix());
    bodyA = other->body_;
  } else {
    bodyA = &Ground();
  }
  // Body frames carry no scale, so the anchors go through world space: anchor (1, 0) on an object
  // at the origin with scale 2 becomes (2, 0) in its body.
  const Vec3 la = FrameMatrix(fa.x, fa.y, fa.angle).Inverse().Apply({connectedWorld.x, connectedWorld.y, 0});
  const Vec3 lb = FrameMatrix(fb.x, fb.y, fb.angle).Inverse().Apply(anchorWorld);

  b2RevoluteJointDef def;
  def.bodyA = bodyA;
  def.bodyB = own->body_;
  def.localAnchorA.Set(la.x, la.y);
  def.localAnchorB.Set(lb.x, lb.y);
  // Makes the present pose the joint's zero. With the bodies at 30 and 10 degrees the reference is
  // 20, and the limits count from there.
  def.referenceAngle = fb.angle - fa.angle;
  def.collideConnected = j.enableCollision_;
  j.mirrored_ = (ownWorld.a * ownWorld.d - ownWorld.b * ownWorld.c) < 0;
  float lower = j.lowerAngle_ * kDegToRad, upper = j.upperAngle_ * kDegToRad;
  if (j.mirrored_) {
    // A mirrored limb bends the other way: its limits mirror too.
    const float mirroredLower = -upper;
    // The ends swap as well as change sign, which keeps lower below upper: -10 to 45 becomes -45
    // to 10.
    upper = -lower;
    lower = mirroredLower;
  }
  def.enableLimit = j.useLimits_;
  def.lowerAngle = lower;
  def.upperAngle = upper;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&j);
  if (!AllFinite(la.x, la.y, lb.x, lb.y, def.referenceAngle, lower, upper)) {
    LogRefused(j.refusedLogged_, j, "HingeJoint2D", "anchor or angle limit");
    return false;
  }
  j.joint_ = world_.CreateJoint(&def);
  j.pending_ = false;
  return true;
}

}  // namespace engine::physics_detail
