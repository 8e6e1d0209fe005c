/*
 * Carries a hit from a limb to the enemy's root, and hands the drawn body over from animation to
 * ragdoll physics. A hard collision or a delayed strike ends in HittableBone::GetHitBy, which
 * informs the root before changing the limb. The rig runs on one copying routine per provider:
 * poses go from follow bones to physics bones while animated, and from physics bones to view bones
 * once physical. EnemyBonesFacade must be initialized before either switch, because the switches
 * work on the bone lists it collects. Blood and ghost leave the body for the level node when they
 * are shown.
 */
#include "game/enemies/enemy_body.h"

#include "core/runtime/game_factory.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/particle_system.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "game/level/level_service.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tarvix {

namespace {

// Where a piece that leaves a body goes: the level it belongs to, so that it
// stays in the world and is removed with the level; the scene root when the
// body stands in no level.
engine::GameObject* LevelNodeOf(const engine::GameObject& object) {
  // An enclosing level wins over a search of the scene, so with several levels loaded the piece
  // goes to the one holding the body.
  if (auto* level = object.GetComponentInParent<LevelService>(true)) return &level->GetGameObject();
  if (auto* level = object.GetScene().FindObjectOfType<LevelService>()) return &level->GetGameObject();
  return nullptr;
}

// Bones of one set: those under `root` whose own flags (up to the root) are
// on, whether or not the root is active right now, in hierarchy order.
template <class T>
std::vector<engine::Ref<T>> SwitchedOnUnder(const engine::GameObject* root) {
  std::vector<engine::Ref<T>> out;
  if (root == nullptr) return out;
  for (T* bone : root->GetComponentsInChildren<T>(true)) {
    bool on = true;
    // The root's own flag is left out on purpose: the facade switches whole roots off, and
    // counting that flag would leave such a set empty. A bone under a switched-off group inside
    // the root is skipped; a bone on the root itself passes.
    for (const engine::GameObject* o = &bone->GetGameObject(); o != nullptr && o != root; o = o->Parent()) {
      if (!o->ActiveSelf()) on = false;
    }
    if (on) out.emplace_back(bone);
  }
  return out;
}

}  // namespace

// --- HittableBone ----------------------------------------------------------

void HittableBone::Describe(engine::TypeBuilder<HittableBone>& t) {
  t.Field("_rootTransform", &HittableBone::_rootTransform)
      .Field("_blood", &HittableBone::_blood)
      .Construct(&HittableBone::Construct);
}

// Must run before OnCreate, which already needs the factory to copy a blood template that lies
// outside the limb.
void HittableBone::Construct(Core::GameFactory* gameFactory) { _gameFactory = gameFactory; }

void HittableBone::OnCreate() {
  _joint = GetGameObject().GetComponent<engine::HingeJoint2D>();
  // With no root found the limb still bleeds, changes layer and comes off its hinge when hit; only
  // the forwarding to the enemy is lost.
  _root = _rootTransform ? _rootTransform->GetGameObject().GetComponent<IHittable>() : nullptr;
  if (!_root) {
    engine::log::Error("HittableBone on '{}': its root carries no IHittable; hits on this limb hurt nobody",
                       GetGameObject().Path());
  }
  if (!_blood) return;
  if (_blood->GetGameObject().IsChildOf(GetGameObject())) {
    _bloodInstance = _blood.Get();  // authored on the limb itself: use it as it is
  } else if (_gameFactory) {
    _bloodInstance = &_gameFactory->Create(*_blood, &GetGameObject());
  } else {
    engine::log::Warning("HittableBone on '{}' has no GameFactory to copy its blood: the limb does not bleed",
                         GetGameObject().Path());
  }
  if (_bloodInstance) _bloodInstance->Stop(true);
}

// The damage check is made when the delay ends, not here. If a bullet strikes the limb during the
// wait, the bullet's hit counts and the explosion's does nothing.
void HittableBone::DelayHit(float delay, engine::Vec2 velocity) { StartRoutine(Delay(delay, velocity)); }

engine::Routine HittableBone::Delay(float delay, engine::Vec2 velocity) {
  co_await engine::Wait(delay);
  GetHitBy(velocity, DeathCause::Explosion);
}

void HittableBone::GetHitBy(engine::Vec2 velocity, DeathCause cause) {
  if (_isDamaged) return;
  // The root hears of the hit while the limb is still on its old layer and its hinge still holds.
  if (IHittable* root = _root.Get()) root->GetHitBy(velocity, cause);
  const int layer = engine::Layers::NameToLayer("Layer 2");
  if (layer >= 0) {
    GetGameObject().SetLayer(layer);
  } else {
    engine::log::Error("HittableBone on '{}': the project has no layer named \"Layer 2\"", GetGameObject().Path());
  }
  if (engine::ParticleSystem* blood = _bloodInstance.Get()) {
    engine::Transform& t = blood->GetTransform();
    const engine::Vec3 at = GetTransform().Position();
    // The effect is turned to the direction of the hit, in degrees: velocity (0, 5) gives 90, (-3,
    // 3) gives 135. A zero velocity has no direction, and atan2 would turn it into 0 degrees, so
    // the effect keeps the rotation it has.
    const float angle = (velocity.x != 0 || velocity.y != 0)
                            ? std::atan2(velocity.y, velocity.x) * 180.0f / std::numbers::pi_v<float>
                            : t.Rotation();
    t.SetPositionAndRotation(at, angle);
    blood->GetGameObject().SetParent(LevelNodeOf(GetGameObject()), true);
    blood->GetGameObject().SetActive(true);
    blood->Play();
  }
  if (engine::HingeJoint2D* joint = _joint.Get()) {
    joint->SetEnabled(false);  // frees the joint now; the component goes at the end of the frame
    engine::Destroy(*joint);
    _joint.Reset();
  }
  _isDamaged = true;
}

// --- PhysicsDamageListener -------------------------------------------------

void PhysicsDamageListener::Describe(engine::TypeBuilder<PhysicsDamageListener>& t) {
  t.Field("_minVelocityDamage", &PhysicsDamageListener::_minVelocityDamage)
      .Field("_interactionMask", &PhysicsDamageListener::_interactionMask);
}

void PhysicsDamageListener::Initialize(RagdollEnemy& facade) {
  _bone = GetGameObject().GetComponent<HittableBone>();
  if (!_bone) {
    engine::log::Error("PhysicsDamageListener on '{}' has no HittableBone beside it: impacts hurt nobody",
                       GetGameObject().Path());
  }
  // Takes a snapshot of the enemy's nodes by a walk from its root. An inactive node ends the walk
  // for its whole subtree, so parts switched on later are not in the list and count as outside
  // objects. Clearing first lets a second call rebuild the list without duplicates.
  _ignored.clear();
  std::vector<const engine::GameObject*> stack{&facade.GetGameObject()};
  while (!stack.empty()) {
    const engine::GameObject* o = stack.back();
    stack.pop_back();
    if (!o->ActiveInHierarchy()) continue;
    _ignored.emplace_back(const_cast<engine::GameObject*>(o));
    for (const auto& child : o->Children()) stack.push_back(child.get());
  }
}

void PhysicsDamageListener::OnCollisionBegin(const engine::Collision2D& collision) {
  if (collision.gameObject == nullptr || !_bone) return;
  // Each layer is one bit of the mask: an object on layer 3 is tested against 1 << 3 = 8. An empty
  // interaction list therefore lets no object hurt the limb.
  if ((LayerMaskOf(_interactionMask) & (1u << collision.gameObject->Layer())) == 0) return;
  // Speed is the length of the relative velocity, whatever its direction. With the default
  // threshold of 0.05, (0.03, 0.03) gives about 0.042 and is ignored, while (0.04, 0.04) gives
  // about 0.057 and hurts.
  const float speed = std::hypot(collision.relativeVelocity.x, collision.relativeVelocity.y);
  if (speed < _minVelocityDamage) return;
  // A collider may sit on a child of the body it belongs to, so the object carrying the rigid body
  // is compared when there is one. The layer test above uses the collision's own object instead.
  const engine::GameObject* other =
      collision.otherRigidbody != nullptr ? &collision.otherRigidbody->GetGameObject() : collision.gameObject;
  for (const auto& ignored : _ignored) {
    if (ignored.Get() == other) return;  // a part of the same enemy
  }
  _bone->GetHitBy(collision.relativeVelocity, DeathCause::Impact);
}

// --- Bone rig --------------------------------------------------------------

void EnemyBoneTransformProvider::Describe(engine::TypeBuilder<EnemyBoneTransformProvider>& t) {
  t.Field("_bone", &EnemyBoneTransformProvider::_bone);
}

void EnemyBoneTransformProvider::SetTrackableBone(engine::Transform* bone) { _bone = bone; }

// The handle can outlast its routine, for example after the object was switched off, so a set
// handle alone does not prove that copying goes on.
bool EnemyBoneTransformProvider::IsTracking() const { return _tracking && IsRunning(_tracking); }

// Stops a running routine before starting another, so that two never write the same bone. On an
// inactive object only the wish is stored, and OnEnable acts on it.
void EnemyBoneTransformProvider::Activate() {
  _wanted = true;
  if (_tracking) StopRoutine(_tracking);
  _tracking = {};
  if (GetGameObject().ActiveInHierarchy()) _tracking = StartRoutine(TrackTransform());
}

void EnemyBoneTransformProvider::Deactivate() {
  // Clearing the wish matters as much as stopping the routine: otherwise OnEnable would resume the
  // copying the next time the root is switched on.
  _wanted = false;
  if (_tracking) StopRoutine(_tracking);
  _tracking = {};
}

void EnemyBoneTransformProvider::OnEnable() {
  if (_wanted && !IsTracking()) _tracking = StartRoutine(TrackTransform());
}

engine::Routine EnemyBoneTransformProvider::TrackTransform() {
  for (;;) {
    // The target is looked up again on each round, so a bone set later is picked up and a missing
    // one merely skips the copy. The loop has no end of its own; it runs until it is stopped from
    // outside.
    if (engine::Transform* bone = _bone.Get()) {
      const engine::Transform& own = GetTransform();
      bone->SetPositionAndRotation(own.Position(), own.Rotation());
    }
    co_await engine::NextFixedStep();
  }
}

void EnemyBoneBase::Initialize() {
  // Emptying the list first keeps a repeated Initialize from listing a component twice and
  // switching it twice.
  _extraComponents.clear();
  std::vector<EnemyBoneComponent*> found;
  GetGameObject().GetComponents(found);
  for (EnemyBoneComponent* c : found) {
    _extraComponents.emplace_back(c);
    c->Initialize();
  }
}

void EnemyBoneBase::Activate() {
  for (const auto& c : _extraComponents) {
    if (c) c->Activate();
  }
}

void EnemyBoneBase::Deactivate() {
  for (const auto& c : _extraComponents) {
    if (c) c->Deactivate();
  }
}

void EnemyPhysicsBone::Describe(engine::TypeBuilder<EnemyPhysicsBone>& t) {
  t.Field("_pairBone", &EnemyPhysicsBone::_pairBone);
}

void EnemyPhysicsBone::Initialize() {
  EnemyBoneBase::Initialize();
  _provider = GetGameObject().GetComponent<EnemyBoneTransformProvider>();
  if (!_provider) {
    engine::log::Error("EnemyPhysicsBone on '{}' has no EnemyBoneTransformProvider: its view bone stays put",
                       GetGameObject().Path());
    return;
  }
  // The base call above has already collected the provider as an extra component, so the bone's
  // Activate and Deactivate start and stop this copying. Only the target is set here.
  _provider->SetTrackableBone(_pairBone.Get());
}

void EnemyPhysicsBone::OnCollisionBegin(const engine::Collision2D& collision) {
  if (collision.gameObject == nullptr) return;
  IHittable* other = collision.gameObject->GetComponent<IHittable>();
  auto* body = GetGameObject().GetComponent<engine::Rigidbody2D>();
  // Passes on this bone's own velocity, not the relative one, and applies no least speed. An
  // object without an IHittable on its own node is left alone.
  if (other != nullptr && body != nullptr) other->GetHitBy(body->LinearVelocity(), DeathCause::Impact);
}

void EnemyFollowBone::Describe(engine::TypeBuilder<EnemyFollowBone>& t) {
  t.Field("_physicsBone", &EnemyFollowBone::_physicsBone);
}

void EnemyFollowBone::Initialize() {
  EnemyBoneBase::Initialize();
  _provider = GetGameObject().GetComponent<EnemyBoneTransformProvider>();
  if (!_provider || !_physicsBone) {
    engine::log::Error("EnemyFollowBone on '{}' needs an EnemyBoneTransformProvider and its physics bone",
                       GetGameObject().Path());
    return;
  }
  // The opposite end of the chain from EnemyPhysicsBone: here the physics bone is the one written
  // to, so the ragdoll holds the animated pose when it takes over.
  _provider->SetTrackableBone(&_physicsBone->GetTransform());
}

void EnemyMainBone::Initialize() { _rigidbody2D = GetGameObject().GetComponent<engine::Rigidbody2D>(); }

void EnemyMainBone::SetVelocity(engine::Vec2 mainBoneVelocity) {
  if (engine::Rigidbody2D* body = _rigidbody2D.Get()) body->SetLinearVelocity(mainBoneVelocity);
}

void EnemyBonesFacade::Describe(engine::TypeBuilder<EnemyBonesFacade>& t) {
  t.Field("_physicsRoot", &EnemyBonesFacade::_physicsRoot)
      .Field("_viewRoot", &EnemyBonesFacade::_viewRoot)
      .Field("_followBonesRoot", &EnemyBonesFacade::_followBonesRoot);
}

void EnemyBonesFacade::AddBonesFromRoots() {
  _viewBones = SwitchedOnUnder<EnemyBoneBase>(_viewRoot.Get());
  _physicsBones = SwitchedOnUnder<EnemyBoneBase>(_physicsRoot.Get());
  _followBones = SwitchedOnUnder<EnemyBoneBase>(_followBonesRoot.Get());
  auto mains = SwitchedOnUnder<EnemyMainBone>(_physicsRoot.Get());
  // The first main bone in hierarchy order is taken; further ones are ignored.
  _mainBone = mains.empty() ? engine::Ref<EnemyMainBone>() : mains.front();
}

void EnemyBonesFacade::InitComponents(const std::vector<engine::Ref<EnemyBoneBase>>& bones) {
  for (const auto& b : bones) {
    if (b) b->Initialize();
  }
}

void EnemyBonesFacade::Activate(const std::vector<engine::Ref<EnemyBoneBase>>& bones) {
  for (const auto& b : bones) {
    if (b) b->Activate();
  }
}

void EnemyBonesFacade::Deactivate(const std::vector<engine::Ref<EnemyBoneBase>>& bones) {
  for (const auto& b : bones) {
    if (b) b->Deactivate();
  }
}

void EnemyBonesFacade::Initialize() {
  AddBonesFromRoots();
  InitComponents(_viewBones);
  InitComponents(_physicsBones);
  InitComponents(_followBones);
  if (_mainBone) {
    _mainBone->Initialize();
  } else {
    engine::log::Error("EnemyBonesFacade on '{}' has no EnemyMainBone under its physics root", GetGameObject().Path());
  }
}

void EnemyBonesFacade::SetActiveViewBones() {
  // Follow bones may be activated while their root is still off, since the provider remembers the
  // request. The other two sets are deactivated before their roots go off, so that switching those
  // roots on again does not by itself restart their copying.
  Activate(_followBones);
  Deactivate(_viewBones);
  Deactivate(_physicsBones);
  // The follow trackers start when their root comes on (if it was off).
  if (_followBonesRoot) _followBonesRoot->SetActive(true);
  if (_viewRoot) _viewRoot->SetActive(false);
  if (_physicsRoot) _physicsRoot->SetActive(false);
}

void EnemyBonesFacade::SetActivePhysicalBones(engine::Vec2 mainBoneVelocity) {
  // The physics and view roots come on before the bones are activated, so their providers can
  // start copying at once. The launch velocity comes last, when the main bone's root is on.
  if (_physicsRoot) _physicsRoot->SetActive(true);
  if (_viewRoot) _viewRoot->SetActive(true);
  if (_followBonesRoot) _followBonesRoot->SetActive(false);
  Activate(_physicsBones);
  Activate(_viewBones);
  Deactivate(_followBones);
  if (_mainBone) _mainBone->SetVelocity(mainBoneVelocity);
}

// --- GhostAnimation --------------------------------------------------------

void GhostAnimation::Describe(engine::TypeBuilder<GhostAnimation>& t) {
  t.Field("_mainBoneBody", &GhostAnimation::_mainBoneBody)
      .Field("_bodyMiddle", &GhostAnimation::_bodyMiddle)
      .Field("_bodyVelocityTolerance", &GhostAnimation::_bodyVelocityTolerance)
      .Field("_initDelay", &GhostAnimation::_initDelay);
}

void GhostAnimation::Initialize() { GetGameObject().SetActive(false); }
void GhostAnimation::Deactivate() { GetGameObject().SetActive(false); }

engine::Routine GhostAnimation::ActivateWhenBodyStops() {
  // The routine runs on another component; the ghost may go with its level meanwhile.
  const engine::Ref<GhostAnimation> self = this;
  // A body that has not yet picked up speed would already pass as resting; this delay gives it
  // time to start moving.
  co_await engine::Wait(_initDelay);
  auto stopped = engine::WaitUntil([self] {
    if (!self) return true;
    const engine::Rigidbody2D* body = self->_mainBoneBody.Get();
    if (body == nullptr) return true;  // no body left to wait for
    const engine::Vec2 v = body->LinearVelocity();
    return std::hypot(v.x, v.y) < self->_bodyVelocityTolerance;
  });
  co_await stopped;  // a named wait, not a temporary of the co_await: see engine/time/routine.h
  if (!self) co_return;
  engine::GameObject& ghost = GetGameObject();
  ghost.SetActive(true);
  // The position is read at the moment of the reveal, so the ghost appears where the body came to
  // rest and not where it was first hit.
  if (engine::Transform* middle = _bodyMiddle.Get()) ghost.GetTransform().SetPosition(middle->Position());
  ghost.SetParent(LevelNodeOf(ghost), true);
}

// --- IkDisabler ------------------------------------------------------------

void IkDisabler::Describe(engine::TypeBuilder<IkDisabler>& t) {
  t.Field("_ids", &IkDisabler::_ids).Field("_animation", &IkDisabler::_animation);
}

void IkDisabler::DisableIk() {
  engine::SkeletonComponent* skeleton = _animation.Get();
  // A missing skeleton is an error only if there are constraints to switch off; with an empty list
  // there is nothing to do.
  if (skeleton == nullptr) {
    if (!_ids.empty()) engine::log::Error("IkDisabler on '{}' has no skeleton", GetGameObject().Path());
    return;
  }
  for (const std::string& id : _ids) {
    if (engine::IkConstraint* ik = skeleton->FindIkConstraint(id)) {
      // A mix of 0 leaves the constraint in the skeleton but takes away its influence on the pose.
      // The old value is not kept, so this class cannot restore it.
      ik->mix = 0;
    } else {
      engine::log::Error("IkDisabler on '{}': '{}' is no IK constraint of the skeleton", GetGameObject().Path(), id);
    }
  }
}

}  // namespace Tarvix
