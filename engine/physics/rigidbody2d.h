#pragma once
// Rigidbody2D: puts its object under the physics world's control.
//
// Who owns what: the component owns its settings; the PhysicsWorld (the loop's
// physics system) owns the simulated body, which exists while the component is
// active and enabled (made in OnEnable, freed in OnDisable). Colliders on the
// object and on descendants that have no nearer body of their own belong to it.
//
//   Dynamic    moved by forces, gravity and contacts; each fixed step the
//              world writes the body's pose into the object's transform, also
//              deep in a hierarchy and under mirrored parents.
//   Kinematic  follows its transform: when animation or code moved the object
//              since the last step, the body is driven there during the next
//              step (so what stands on it is carried), and its own velocity is
//              restored afterwards; a kinematic body that has a velocity of its
//              own moves by it and writes its transform like a dynamic one.
//   Static     never moves by itself; moving its transform teleports it.
// Setting a transform of a dynamic body teleports it (velocity kept).
// Switching type keeps the pose and the velocities; a body posed as kinematic
// and then made dynamic therefore starts where the pose left it, at rest.
//
// Until the body exists the getters return the stored settings, and the
// setters store what the body will start with.

#include "engine/physics/types.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"

#include <initializer_list>
#include <vector>

class b2Body;

namespace engine {

class PhysicsWorld;
namespace physics_detail { class WorldImpl; }

class Rigidbody2D : public Component {
 public:
  Rigidbody2D() = default;
  ~Rigidbody2D() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("bodyType", &Rigidbody2D::bodyType_)
        .Field("mass", &Rigidbody2D::mass_)
        .Positive(kNumberLimit)
        .Field("gravityScale", &Rigidbody2D::gravityScale_)
        .Field("drag", &Rigidbody2D::linearDamping_)
        .Field("angularDrag", &Rigidbody2D::angularDamping_)
        .Field("freezeRotation", &Rigidbody2D::freezeRotation_)
        .Field("isBullet", &Rigidbody2D::bullet_)
        .Field("simulated", &Rigidbody2D::simulated_)
        .Field("velocity", &Rigidbody2D::linearVelocity_)
        .Field("angularVelocity", &Rigidbody2D::angularVelocity_);
  }

  RigidbodyType2D BodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D type);
  bool IsKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }
  // true: kinematic; false: dynamic.
  void SetKinematic(bool kinematic) { SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

  // Kilograms, spread over the colliders by their areas. Values not above 0
  // are refused with an error.
  float Mass() const { return mass_; }
  void SetMass(float kilograms);
  float GravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  float LinearDamping() const { return linearDamping_; }   // 1/s
  void SetLinearDamping(float perSecond);
  float AngularDamping() const { return angularDamping_; }  // 1/s
  void SetAngularDamping(float perSecond);
  bool FreezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze);

  Vec2 LinearVelocity() const;                 // m/s
  void SetLinearVelocity(Vec2 metresPerSecond);
  float AngularVelocity() const;               // degrees per second, counter-clockwise
  void SetAngularVelocity(float degreesPerSecond);

  // Continuous collision against every body, not only static ones: for small
  // fast bodies (bullets at 10 to 50 m/s).
  bool IsBullet() const { return bullet_; }
  void SetBullet(bool bullet);
  // An unsimulated body keeps its colliders and joints but takes part in no
  // contact, query or step until simulated again.
  bool Simulated() const { return simulated_; }

  // The body's world pose (metres, degrees); the transform's while there is no body.
  Vec2 Position() const;
  bool IsAwake() const;

  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);  // at the centre of mass
  // At a world point: off the centre of mass it also turns the body.
  void AddForceAtPosition(Vec2 force, Vec2 position, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  // See IContactSolveFilter. The body keeps a weak handle: a filter that is
  // destroyed drops out by itself. Adding one twice adds it once.
  void AddContactSolveFilter(IContactSolveFilter& filter);

  // The colliders that belong to this body now.
  const std::vector<Collider2D*>& AttachedColliders() const { return colliders_; }
  bool HasBody() const { return body_ != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnParentChanged() override;

 private:
  friend class physics_detail::WorldImpl;
  bool RefuseNonFinite(const char* what, std::initializer_list<float> values) const;

  // Settings (what templates set).
  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  float mass_ = 1.0f;
  float gravityScale_ = 1.0f;
  float linearDamping_ = 0.0f;
  float angularDamping_ = 0.05f;
  bool freezeRotation_ = false;
  bool bullet_ = false;
  bool simulated_ = true;
  Vec2 linearVelocity_{0, 0};     // kept while there is no body
  float angularVelocity_ = 0.0f;  // degrees per second

  // Run-time state, owned by the world's bookkeeping.
  physics_detail::WorldImpl* world_ = nullptr;
  b2Body* body_ = nullptr;
  std::vector<Collider2D*> colliders_;
  std::vector<Ref<IContactSolveFilter>> filters_;
  Affine2D synced_;                // the object's world matrix at the last sync
  Vec3 syncedLocalPosition_{0, 0, 0};
  float syncedLocalRotation_ = 0;
  Vec3 syncedLocalScale_{1, 1, 1};
  float shape_[4] = {1, 0, 0, 1};  // world linear part without the body's rotation (scale, mirror)
  float syncedAngle_ = 0;          // radians, the body's angle at the last sync
  float syncedX_ = 0, syncedY_ = 0;
  bool driven_ = false;            // kinematic, driven toward its transform in this step
  bool refusedLogged_ = false;     // a pose that is no finite number was logged once
  float driveX_ = 0, driveY_ = 0, driveAngle_ = 0;
  float savedVx_ = 0, savedVy_ = 0, savedW_ = 0;
  int depth_ = 0;
  bool massDirty_ = false;
};

}  // namespace engine
