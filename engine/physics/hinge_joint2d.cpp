/*
 * Passes hinge settings to the physics world and keeps angles in the component's own terms,
 * degrees and unmirrored. Changing an anchor or the connected body asks the world to redo the
 * joint, while limits go straight into a live joint, since a new one would measure its angle from
 * a new starting pose.
 */
#include "engine/physics/hinge_joint2d.h"

#include "engine/core/log.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/game_object.h"

namespace engine {

HingeJoint2D::~HingeJoint2D() {
  if (world_ != nullptr) world_->RemoveJoint(*this);
}

void HingeJoint2D::OnEnable() {
  reportedNoBody_ = false;
  GetLoop().System<PhysicsWorld>().Impl().AddJoint(*this);
}

void HingeJoint2D::OnDisable() {
  if (world_ != nullptr) world_->RemoveJoint(*this);
}

void HingeJoint2D::Rebuild() {
  if (world_ != nullptr) world_->JointChanged(*this);
}

void HingeJoint2D::SetConnectedBody(Rigidbody2D* body) {
  connectedBody_ = body;
  Rebuild();
}

void HingeJoint2D::SetAnchor(Vec2 local) {
  anchor_ = local;
  Rebuild();
}

void HingeJoint2D::SetConnectedAnchor(Vec2 local) {
  connectedAnchor_ = local;
  Rebuild();
}

void HingeJoint2D::SetAutoConfigureConnectedAnchor(bool automatic) {
  autoConfigure_ = automatic;
  Rebuild();
}

namespace {
// The joint's limits in Box2D's terms: radians, mirrored with the limb.
void ApplyLimits(b2Joint* joint, bool use, float lower, float upper, bool mirrored) {
  auto* hinge = static_cast<b2RevoluteJoint*>(joint);
  float lo = lower * kDegToRad, hi = upper * kDegToRad;
  // Mirroring reverses the sense of rotation, so the limits are negated and swapped to keep the
  // lower one first: -30 to 90 becomes -90 to 30.
  if (mirrored) {
    const float mirroredLo = -hi;
    hi = -lo;
    lo = mirroredLo;
  }
  hinge->SetLimits(lo, hi);
  hinge->EnableLimit(use);
}
}  // namespace

void HingeJoint2D::SetUseLimits(bool use) {
  useLimits_ = use;
  if (joint_ != nullptr) ApplyLimits(joint_, useLimits_, lowerAngle_, upperAngle_, mirrored_);
}

void HingeJoint2D::SetLimits(float lowerDegrees, float upperDegrees) {
  // Written as a negated comparison so that a NaN limit is refused too; equal limits pass.
  if (!(lowerDegrees <= upperDegrees)) {
    log::Error("Hinge limits {} to {} refused on '{}': the lower limit is above the upper", lowerDegrees,
               upperDegrees, GetGameObject().Path());
    return;
  }
  lowerAngle_ = lowerDegrees;
  upperAngle_ = upperDegrees;
  if (joint_ != nullptr) ApplyLimits(joint_, useLimits_, lowerAngle_, upperAngle_, mirrored_);
}

float HingeJoint2D::JointAngle() const {
  if (joint_ == nullptr) return 0;
  const float a = static_cast<const b2RevoluteJoint*>(joint_)->GetJointAngle() * kRadToDeg;
  // Undoes the mirroring, so the angle compares directly with lowerAngle_ and upperAngle_.
  return mirrored_ ? -a : a;
}

}  // namespace engine
