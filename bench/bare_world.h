#pragma once
// BareWorld: a copy of a PhysicsWorld's Box2D world in a fresh b2World, the
// "physical limit" that the engine-overhead figure divides by. It is what a
// game written on bare Box2D would step for the same scene: the same bodies
// (type, pose, velocity, damping, flags, mass), shapes (with material,
// sensor flag), revolute joints (anchors, limits, motors) and settings, a
// contact filter that looks the copied layers up in a 32 x 32 table, and a
// pre-solve that lets bullets fly through the fixtures the game's bullets
// pass (asked of a real bullet once, at copy time). Bullets get restitution 1
// and no friction, which is the bare way to ricochet. Kinematic bodies
// follow their engine twins: before each step the bare world gives each the
// velocity that lands it on its twin's pose, as a bare game animating
// kinematic limbs would.
//
// Who owns what: the copy owns its b2World; it keeps raw pointers to the
// engine world's kinematic bodies, so it must not outlive the engine world
// or a step that destroys bodies: copy it again (Copy) after frames that may.
// Bench-only: it reads the physics module's private header to reach Box2D.

#include "engine/physics/collision_matrix.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/game_object.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bench {

class BareWorld final : public b2ContactFilter, public b2ContactListener {
 public:
  // `passes(collider)`: true when the game's bullets fly through it.
  template <class Passes>
  void Copy(engine::PhysicsWorld& engineWorld, Passes passes) {
    b2World& from = engineWorld.Impl().World();
    const engine::PhysicsSettings& settings = engineWorld.Impl().Settings();
    velocityIterations_ = settings.velocityIterations;
    positionIterations_ = settings.positionIterations;
    world_ = std::make_unique<b2World>(from.GetGravity());
    world_->SetAllowSleeping(from.GetAllowSleeping());
    world_->SetWarmStarting(from.GetWarmStarting());
    world_->SetContinuousPhysics(from.GetContinuousPhysics());
    world_->SetContactFilter(this);
    world_->SetContactListener(this);
    for (int a = 0; a < 32; ++a) {
      masks_[a] = 0;
      for (int b = 0; b < 32; ++b) masks_[a] |= engine::CollisionMatrix::ShouldCollide(a, b) ? (1u << b) : 0u;
    }
    kinematic_.clear();
    std::unordered_map<const b2Body*, b2Body*> twin;
    bodies_ = fixtures_ = joints_ = 0;
    for (b2Body* b = from.GetBodyList(); b != nullptr; b = b->GetNext()) {
      b2BodyDef def;
      def.type = b->GetType();
      def.position = b->GetPosition();
      def.angle = b->GetAngle();
      def.linearVelocity = b->GetLinearVelocity();
      def.angularVelocity = b->GetAngularVelocity();
      def.linearDamping = b->GetLinearDamping();
      def.angularDamping = b->GetAngularDamping();
      def.allowSleep = b->IsSleepingAllowed();
      def.awake = b->IsAwake();
      def.fixedRotation = b->IsFixedRotation();
      def.bullet = b->IsBullet();
      def.enabled = b->IsEnabled();
      def.gravityScale = b->GetGravityScale();
      b2Body* copy = world_->CreateBody(&def);
      twin[b] = copy;
      ++bodies_;
      if (def.type == b2_kinematicBody) kinematic_.emplace_back(b, copy);
      for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        b2FixtureDef fd;
        fd.shape = f->GetShape();  // CreateFixture clones it
        fd.density = f->GetDensity();
        fd.friction = def.bullet ? 0.0f : f->GetFriction();
        fd.restitution = def.bullet ? 1.0f : f->GetRestitution();
        fd.restitutionThreshold = f->GetRestitutionThreshold();
        fd.isSensor = f->IsSensor();
        fd.filter = f->GetFilterData();
        const engine::Collider2D* collider = engine::physics_detail::ColliderOf(f);
        std::uintptr_t tag = 0;
        if (collider != nullptr) {
          tag = static_cast<std::uintptr_t>(collider->GetGameObject().Layer() & 31) |
                (passes(*collider) ? kPassThrough : 0u);
        }
        fd.userData.pointer = tag;
        copy->CreateFixture(&fd);
        ++fixtures_;
      }
      if (def.type == b2_dynamicBody) copy->SetMassData(&MassOf(*b));
    }
    for (b2Joint* j = from.GetJointList(); j != nullptr; j = j->GetNext()) {
      if (j->GetType() != e_revoluteJoint) continue;
      auto* r = static_cast<b2RevoluteJoint*>(j);
      b2RevoluteJointDef def;
      def.bodyA = twin[j->GetBodyA()];
      def.bodyB = twin[j->GetBodyB()];
      def.localAnchorA = r->GetLocalAnchorA();
      def.localAnchorB = r->GetLocalAnchorB();
      def.referenceAngle = r->GetReferenceAngle();
      def.enableLimit = r->IsLimitEnabled();
      def.lowerAngle = r->GetLowerLimit();
      def.upperAngle = r->GetUpperLimit();
      def.enableMotor = r->IsMotorEnabled();
      def.motorSpeed = r->GetMotorSpeed();
      def.maxMotorTorque = r->GetMaxMotorTorque();
      def.collideConnected = j->GetCollideConnected();
      world_->CreateJoint(&def);
      ++joints_;
    }
  }

  // One step; kinematic bodies first take the velocity that reaches their twins.
  void Step() {
    constexpr float dt = 1.0f / 60.0f;
    for (auto& [engineBody, bare] : kinematic_) {
      const b2Vec2 to = engineBody->GetPosition(), at = bare->GetPosition();
      bare->SetLinearVelocity({(to.x - at.x) / dt, (to.y - at.y) / dt});
      bare->SetAngularVelocity((engineBody->GetAngle() - bare->GetAngle()) / dt);
    }
    world_->Step(dt, velocityIterations_, positionIterations_);
  }

  int Bodies() const { return bodies_; }
  int Fixtures() const { return fixtures_; }
  int Joints() const { return joints_; }
  int Contacts() const { return world_->GetContactCount(); }
  int Awake() const {
    int n = 0;
    for (const b2Body* b = world_->GetBodyList(); b != nullptr; b = b->GetNext()) n += b->IsAwake() ? 1 : 0;
    return n;
  }

  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const auto la = a->GetUserData().pointer & 31u, lb = b->GetUserData().pointer & 31u;
    return ((masks_[la] >> lb) & 1u) != 0;
  }
  void PreSolve(b2Contact* contact, const b2Manifold*) override {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    if ((a->GetBody()->IsBullet() && (b->GetUserData().pointer & kPassThrough) != 0) ||
        (b->GetBody()->IsBullet() && (a->GetUserData().pointer & kPassThrough) != 0)) {
      contact->SetEnabled(false);
    }
  }

 private:
  static constexpr std::uintptr_t kPassThrough = 1u << 5;
  static const b2MassData& MassOf(const b2Body& b) {
    static b2MassData data;
    b.GetMassData(&data);
    return data;
  }

  std::unique_ptr<b2World> world_;
  std::uint32_t masks_[32] = {};
  std::vector<std::pair<b2Body*, b2Body*>> kinematic_;
  int velocityIterations_ = 8, positionIterations_ = 3;
  int bodies_ = 0, fixtures_ = 0, joints_ = 0;
};

}  // namespace bench
