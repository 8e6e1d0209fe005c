#pragma once
// The pieces bodies are built from: the limb damage path of the ragdoll enemy
// and the three-layer bone rig of skeleton-animated bodies.
//
// Limb damage. Each limb of an enemy carries a HittableBone (the limb itself
// is hittable: the hit goes on to the enemy's root, the limb bleeds, moves to
// "Layer 2" and comes off its hinge) and a PhysicsDamageListener (a hard
// impact from outside the enemy becomes a hit). A limb reacts to its first
// hit only. The blood effect is the limb's until it is used, then the world's.
//
// The rig. Three sets of bones under three roots, all owned by the body's
// template: follow bones move with the skeleton animation (utility bones in
// follow mode), physics bones are the ragdoll's rigid bodies, view bones drive
// the drawn skeleton (utility bones in override mode). Animated: the follow
// bones copy their pose onto the physics bones after every physics step, so
// the ragdoll always starts from the current pose; the physics and view roots
// are inactive. Physical: the physics bones copy their pose onto the view
// bones, so the drawn skeleton follows the ragdoll; the follow root is
// inactive. EnemyBonesFacade switches between the two (owners of this game
// only go from animated to physical). The copying is done by an
// EnemyBoneTransformProvider on the bone, one timed routine per provider.
//
// GhostAnimation shows a ghost rising from a body once it rests; IkDisabler
// switches the skeleton's IK constraints off when the body goes physical.
// Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/combat/hittable.h"
#include "game/enemies/enemies.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
class HingeJoint2D;
class ParticleSystem;
class Rigidbody2D;
class SkeletonComponent;
class Transform;
template <class T>
class TypeBuilder;
}  // namespace engine
namespace Core {
class GameFactory;
}

namespace Tarvix {

// A limb of an enemy: hittable itself, forwarding every first hit to the
// enemy's root. Lifecycle: created with the enemy (finds its root, its hinge
// and makes its blood instance); damaged after its first hit, for good.
class HittableBone final : public engine::Component, public IHittable {
 public:
  static void Describe(engine::TypeBuilder<HittableBone>& t);
  // Injected: the factory copies the blood template when the limb is created
  // (the scene must bind one; a limb whose blood is authored as its own child
  // uses that child and needs no copy).
  void Construct(Core::GameFactory* gameFactory);

  // A limb costs a bullet what its enemy costs and, like it, lets it fly on.
  int DurabilityDecreaseCount() const override { return _root ? _root->DurabilityDecreaseCount() : 0; }
  bool IsRicocheting() const override { return _root ? _root->IsRicocheting() : false; }
  void GetHit(engine::Vec2 velocity) override { GetHitBy(velocity, DeathCause::Bullet); }
  // Waits `delay` scaled seconds, then hits (an explosion's strike).
  void DelayHit(float delay, engine::Vec2 velocity) override;
  // The hit with what caused it, passed on to the root.
  void GetHitBy(engine::Vec2 velocity, DeathCause cause) override;

  bool IsDamaged() const { return _isDamaged; }
  engine::ParticleSystem* BloodInstance() const { return _bloodInstance.Get(); }

 protected:
  void OnCreate() override;

 private:
  engine::Routine Delay(float delay, engine::Vec2 velocity);

  engine::Ref<engine::Transform> _rootTransform;  // the enemy's root, carrying its IHittable
  engine::Ref<engine::ParticleSystem> _blood;     // template of the blood effect
  engine::Ref<engine::HingeJoint2D> _joint;       // the limb's own hinge; empty: stays attached
  engine::Ref<IHittable> _root;
  bool _isDamaged = false;
  engine::Ref<engine::ParticleSystem> _bloodInstance;
  engine::Ref<Core::GameFactory> _gameFactory;
};

// Turns hard impacts on a limb from outside its enemy into hits of its HittableBone.
class PhysicsDamageListener final : public engine::Component, public IEnemyService {
 public:
  static void Describe(engine::TypeBuilder<PhysicsDamageListener>& t);

  // Takes the limb's HittableBone and every active node of the enemy (root included) to ignore.
  void Initialize(RagdollEnemy& facade) override;
  float MinVelocityDamage() const { return _minVelocityDamage; }

 protected:
  void OnCollisionBegin(const engine::Collision2D& collision) override;

 private:
  float _minVelocityDamage = 0.05f;        // m/s: the least relative speed that hurts (equal hurts)
  std::vector<std::string> _interactionMask;  // layers whose objects can hurt the limb
  std::vector<engine::Ref<engine::GameObject>> _ignored;
  engine::Ref<HittableBone> _bone;
};

// Behaviour added to a bone; the bone initialises and switches it.
class EnemyBoneComponent : public engine::Component, public Core::IInitializable, public Core::IActivable {
 public:
  void Initialize() override = 0;
  void Activate() override = 0;
  void Deactivate() override = 0;
};

// Copies its own node's world pose onto `_bone` after every physics step
// while active. Activation asked for while its object is inactive starts
// when the object becomes active (a routine cannot run on an inactive object).
class EnemyBoneTransformProvider final : public EnemyBoneComponent {
 public:
  static void Describe(engine::TypeBuilder<EnemyBoneTransformProvider>& t);

  void Initialize() override {}
  void Activate() override;    // starts tracking anew
  void Deactivate() override;  // stops tracking
  void SetTrackableBone(engine::Transform* bone);
  engine::Transform* TrackableBone() const { return _bone.Get(); }
  bool IsTracking() const;

 protected:
  void OnEnable() override;

 private:
  engine::Routine TrackTransform();

  engine::Ref<engine::Transform> _bone;
  engine::RoutineHandle _tracking;
  bool _wanted = false;  // activated: tracks whenever its object is active
};

// One bone of a rig; initialises and switches the extra components on its object.
class EnemyBoneBase : public engine::Component, public Core::IInitializable, public Core::IActivable {
 public:
  void Activate() override;
  void Deactivate() override;
  void Initialize() override;

 protected:
  std::vector<engine::Ref<EnemyBoneComponent>> _extraComponents;
};

// A bone whose object carries a skeleton utility bone in override mode.
class EnemyViewBone final : public EnemyBoneBase {
 public:
  static void Describe(engine::TypeBuilder<EnemyViewBone>&) {}
};

// A rigid-body part of the ragdoll, driving its view bone while physical.
// A flying physics bone strikes what it hits, as a bullet would.
class EnemyPhysicsBone final : public EnemyBoneBase {
 public:
  static void Describe(engine::TypeBuilder<EnemyPhysicsBone>& t);
  void Initialize() override;
  engine::Transform* PairBone() const { return _pairBone.Get(); }

 protected:
  void OnCollisionBegin(const engine::Collision2D& collision) override;

 private:
  engine::Ref<engine::Transform> _pairBone;  // the view bone this bone drives
  engine::Ref<EnemyBoneTransformProvider> _provider;
};

// A bone that moves with the skeleton animation, driving its physics bone while animated.
class EnemyFollowBone final : public EnemyBoneBase {
 public:
  static void Describe(engine::TypeBuilder<EnemyFollowBone>& t);
  void Initialize() override;

 private:
  engine::Ref<EnemyPhysicsBone> _physicsBone;
  engine::Ref<EnemyBoneTransformProvider> _provider;
};

// The ragdoll's central body part, which takes the launch velocity.
class EnemyMainBone final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<EnemyMainBone>&) {}
  void Initialize() override;
  void SetVelocity(engine::Vec2 mainBoneVelocity);
  engine::Rigidbody2D* Body() const { return _rigidbody2D.Get(); }

 private:
  engine::Ref<engine::Rigidbody2D> _rigidbody2D;
};

class EnemyBonesFacade final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<EnemyBonesFacade>& t);

  // Collects and initialises the three bone sets and the main bone.
  void Initialize() override;
  void SetActiveViewBones();  // animated
  void SetActivePhysicalBones(engine::Vec2 mainBoneVelocity);  // physical, the main bone moving

  void AddBonesFromRoots();
  static void InitComponents(const std::vector<engine::Ref<EnemyBoneBase>>& bones);
  static void Activate(const std::vector<engine::Ref<EnemyBoneBase>>& bones);
  static void Deactivate(const std::vector<engine::Ref<EnemyBoneBase>>& bones);

  const std::vector<engine::Ref<EnemyBoneBase>>& ViewBones() const { return _viewBones; }
  const std::vector<engine::Ref<EnemyBoneBase>>& PhysicsBones() const { return _physicsBones; }
  const std::vector<engine::Ref<EnemyBoneBase>>& FollowBones() const { return _followBones; }
  EnemyMainBone* MainBone() const { return _mainBone.Get(); }

 private:
  engine::Ref<engine::GameObject> _physicsRoot;
  engine::Ref<engine::GameObject> _viewRoot;
  engine::Ref<engine::GameObject> _followBonesRoot;
  engine::Ref<EnemyMainBone> _mainBone;
  std::vector<engine::Ref<EnemyBoneBase>> _viewBones;
  std::vector<engine::Ref<EnemyBoneBase>> _physicsBones;
  std::vector<engine::Ref<EnemyBoneBase>> _followBones;
};

// The ghost inside a body's template: hidden until the body rests, then
// shown at the body's middle and handed to the level, which removes it.
class GhostAnimation final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<GhostAnimation>& t);

  void Initialize() override;  // hides the ghost
  void Deactivate();           // hides the ghost
  // The wait and the reveal; run it on a component that stays active.
  engine::Routine ActivateWhenBodyStops();

 private:
  engine::Ref<engine::Rigidbody2D> _mainBoneBody;
  engine::Ref<engine::Transform> _bodyMiddle;
  float _bodyVelocityTolerance = 0.01f;  // m/s: slower than this counts as stopped
  float _initDelay = 0.1f;               // scaled seconds before watching the body
};

// Switches the skeleton's IK constraints off, so the view bones alone pose it.
class IkDisabler final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<IkDisabler>& t);
  // A name that is no constraint of the skeleton is logged as a template error and skipped.
  void DisableIk();

 private:
  std::vector<std::string> _ids;
  engine::Ref<engine::SkeletonComponent> _animation;
};

}  // namespace Tarvix
