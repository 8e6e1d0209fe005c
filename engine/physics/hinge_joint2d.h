#pragma once
// HingeJoint2D: pins its object's body to a connected body (or to a point in
// the world) so that the two turn about one shared point.
//
// Who owns what: the component owns its settings; the PhysicsWorld owns the
// simulated joint, which exists while the component is active and enabled and
// both bodies exist. It is made in the first step (or query) after that, and
// again whenever a missing body comes back. Destroying or disabling the
// component frees the joint at once: the limb comes off and falls on its own.
// The object needs a Rigidbody2D; without one the joint waits, with an error.
//
// Anchors are in local space: `anchor` in this object's, `connectedAnchor` in
// the connected body's object's (in world space when there is no connected
// body). With automatic configuration (the default) the connected anchor is
// computed when the joint is made, so that the two anchors meet where the
// bodies stand. Limits are the angle of this body relative to the connected
// one, in degrees, measured from their angle when the joint was made; under a
// mirrored object they mirror with it.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

class b2Joint;

namespace engine {

class Rigidbody2D;
namespace physics_detail { class WorldImpl; }

class HingeJoint2D final : public Component {
 public:
  ~HingeJoint2D() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("connectedBody", &HingeJoint2D::connectedBody_)
        .Field("anchor", &HingeJoint2D::anchor_)
        .Field("connectedAnchor", &HingeJoint2D::connectedAnchor_)
        .Field("autoConfigureConnectedAnchor", &HingeJoint2D::autoConfigure_)
        .Field("useLimits", &HingeJoint2D::useLimits_)
        .Field("lowerAngle", &HingeJoint2D::lowerAngle_)
        .Field("upperAngle", &HingeJoint2D::upperAngle_)
        .Field("enableCollision", &HingeJoint2D::enableCollision_);
  }

  Rigidbody2D* ConnectedBody() const { return connectedBody_.Get(); }
  void SetConnectedBody(Rigidbody2D* body);
  Vec2 Anchor() const { return anchor_; }
  void SetAnchor(Vec2 local);
  Vec2 ConnectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(Vec2 local);
  bool AutoConfigureConnectedAnchor() const { return autoConfigure_; }
  void SetAutoConfigureConnectedAnchor(bool automatic);

  bool UseLimits() const { return useLimits_; }
  void SetUseLimits(bool use);
  float LowerAngle() const { return lowerAngle_; }  // degrees
  float UpperAngle() const { return upperAngle_; }  // degrees
  // Lower above upper is refused with an error.
  void SetLimits(float lowerDegrees, float upperDegrees);
  // Let the two joined bodies collide with each other (off by default).
  bool EnableCollision() const { return enableCollision_; }

  // True while the simulated joint exists.
  bool IsConnected() const { return joint_ != nullptr; }
  // This body's angle relative to the connected one, from the angle at creation (degrees).
  float JointAngle() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics_detail::WorldImpl;
  void Rebuild();

  Ref<Rigidbody2D> connectedBody_;
  Vec2 anchor_{0, 0};
  Vec2 connectedAnchor_{0, 0};
  bool autoConfigure_ = true;
  bool useLimits_ = false;
  float lowerAngle_ = -90.0f;
  float upperAngle_ = 90.0f;
  bool enableCollision_ = false;

  physics_detail::WorldImpl* world_ = nullptr;
  b2Joint* joint_ = nullptr;
  bool pending_ = false;
  bool mirrored_ = false;  // limits were flipped when the joint was made
  bool reportedNoBody_ = false;
  bool refusedLogged_ = false;  // anchors or limits that are no finite number were logged once
};

}  // namespace engine
