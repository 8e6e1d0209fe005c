// Rolling shapes, moving platforms and ropes: hits and their sounds, the
// shared rolling loops, the orders in which platforms visit their points,
// what a platform carries, and how a rope is pinned and hung.

#include "engine/physics/hinge_joint2d.h"
#include "game/bullets/bullet.h"
#include "game/obstacles/moving_obstacles.h"
#include "game/obstacles/platform_rider.h"
#include "obstacle_fixture.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace obstacles_test {
namespace {

using Tarvix::MovingType;
using Tarvix::RollingShape;
using Tarvix::RollingShapeType;

class MovingWorld : public ObstacleWorld {
 public:
  MovingWorld() { loop.System<PhysicsWorld>().SetGravity({0, 0}); }

  RollingShape& Shape(RollingShapeType type, Vec2 at, float mass = 1.0f) {
    GameObject& o = obstacles->CreateChild(type == RollingShapeType::Stone ? "Stone" : "Wheel");
    o.GetTransform().SetLocalPosition({at.x, at.y, 0});
    o.AddComponent<Rigidbody2D>().SetMass(mass);
    o.AddComponent<CircleCollider2D>().SetRadius(0.5f);
    auto& shape = o.AddComponent<RollingShape>();
    shape.SetType(type);
    return shape;
  }

  // Delivers a collision-begin to `shape` from `other` as the physics step would.
  static void Touch(RollingShape& shape, GameObject& other) {
    Collision2D c;
    c.collider = shape.GetGameObject().GetComponent<Collider2D>();
    c.otherCollider = other.GetComponent<Collider2D>();
    c.rigidbody = shape.GetGameObject().GetComponent<Rigidbody2D>();
    c.otherRigidbody = other.GetComponent<Rigidbody2D>();
    c.gameObject = &other;
    ComponentAccess::CollisionBegin(shape, c);
  }
};

// A bullet's or a blast's hit replaces the motion with velocity / mass; a
// shape that is not hittable keeps its motion; a delayed hit waits its time.
TEST(RollingShape, HitsMoveItByVelocityOverMass) {
  MovingWorld w;
  RollingShape& stone = w.Shape(RollingShapeType::Stone, {0, 0}, 2.0f);
  RollingShape& fixed = w.Shape(RollingShapeType::Stone, {5, 0}, 2.0f);
  fixed.SetHittable(false);
  w.Start();
  w.loop.RunFrames(1);
  auto* body = stone.GetGameObject().GetComponent<Rigidbody2D>();
  body->SetLinearVelocity({0, 3});
  stone.GetHit({10, 0});
  EXPECT_EQ(body->LinearVelocity(), (Vec2{5, 0})) << "replaces, not adds";
  fixed.GetHit({10, 0});
  EXPECT_EQ(fixed.GetGameObject().GetComponent<Rigidbody2D>()->LinearVelocity(), (Vec2{0, 0}));
  EXPECT_TRUE(stone.IsRicocheting());

  stone.DelayHit(0.25f, {0, -4});
  w.RunSeconds(0.2);
  EXPECT_FLOAT_EQ(body->LinearVelocity().x, 5.0f);
  w.RunSeconds(0.1);
  EXPECT_FLOAT_EQ(body->LinearVelocity().y, -2.0f);
}

// What a collision does: strike an IHittable with the shape's velocity
// (silently), sound an impact only above 0.5 m/s, sound a bullet's hit. A
// bullet is known by its Bullet component: a fast body with continuous
// collision that is no bullet is an impact like any other.
TEST(RollingShape, CollisionsStrikeOrSound) {
  struct Case {
    const char* name;
    RollingShapeType type;
    float speed;
    const char* other;  // "hittable", "bullet", "wall", "ccd" (continuous collision, no Bullet)
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {"stone into a hittable", RollingShapeType::Stone, 3.0f, "hittable", {}},
      {"stone hit by a bullet", RollingShapeType::Stone, 0.0f, "bullet", {"StoneShot"}},
      {"wheel hit by a bullet", RollingShapeType::Cylinder, 0.0f, "bullet", {"WheelShot"}},
      {"stone impact at exactly 0.5", RollingShapeType::Stone, 0.5f, "wall", {}},
      {"stone impact above 0.5", RollingShapeType::Stone, 0.51f, "wall", {"StoneFall"}},
      {"other shape impact", RollingShapeType::Other, 2.0f, "wall", {"WheelCollide"}},
      {"stone into a fast body that is no bullet", RollingShapeType::Stone, 2.0f, "ccd", {"StoneFall"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MovingWorld w;
    RollingShape& shape = w.Shape(k.type, {0, 0});
    GameObject& other = w.scene.CreateObject(k.other);
    other.GetTransform().SetPosition({3, 0, 0});
    other.AddComponent<BoxCollider2D>();
    if (std::string(k.other) == "hittable") other.AddComponent<Target>();
    if (std::string(k.other) == "bullet") {
      other.AddComponent<Rigidbody2D>().SetGravityScale(0);
      other.AddComponent<Tarvix::Bullet>();
    }
    if (std::string(k.other) == "ccd") other.AddComponent<Rigidbody2D>().SetBullet(true);
    w.Start();
    shape.GetGameObject().GetComponent<Rigidbody2D>()->SetLinearVelocity({k.speed, 0});
    w.audio.ClearRecords();
    MovingWorld::Touch(shape, other);
    w.loop.RunFrames(1);
    std::vector<std::string> played;
    for (const std::string& clip : w.Played()) {
      if (clip != "StoneSpin" && clip != "WheelRoll") played.push_back(clip);
    }
    EXPECT_EQ(played, k.sounds);
    if (Target* target = other.GetComponent<Target>()) {
      ASSERT_EQ(target->hits.size(), 1u);
      EXPECT_EQ(target->hits[0], (Vec2{k.speed, 0}));
    }
  }
}

// The rolling loop follows the motion at the thresholds, and is one sound per
// type: the first shape of a type to stop ends it for all.
TEST(RollingShape, RollingLoopFollowsTheThresholds) {
  MovingWorld w;
  RollingShape& stone = w.Shape(RollingShapeType::Stone, {0, 0});
  RollingShape& wheel = w.Shape(RollingShapeType::Cylinder, {0, 5});
  RollingShape& other = w.Shape(RollingShapeType::Other, {0, -5});
  w.Start();
  auto* stoneBody = stone.GetGameObject().GetComponent<Rigidbody2D>();
  auto* wheelBody = wheel.GetGameObject().GetComponent<Rigidbody2D>();
  wheelBody->SetAngularDamping(0);  // the threshold exactly, not a spin slowing through it
  other.GetGameObject().GetComponent<Rigidbody2D>()->SetLinearVelocity({10, 0});
  other.GetGameObject().GetComponent<Rigidbody2D>()->SetAngularVelocity(500);

  stoneBody->SetLinearVelocity({0, 2.5f});
  wheelBody->SetAngularVelocity(-30.0f);
  w.loop.RunFrames(2);
  EXPECT_TRUE(stone.IsPlayingRollingSound()) << "exactly 2.5 tumbles";
  EXPECT_TRUE(wheel.IsPlayingRollingSound()) << "-30 deg/s rolls";
  EXPECT_FALSE(other.IsPlayingRollingSound());
  EXPECT_EQ(w.PlayedCount("StoneSpin"), 1);
  EXPECT_EQ(w.PlayedCount("WheelRoll"), 1);
  w.loop.RunFrames(5);
  EXPECT_EQ(w.PlayedCount("StoneSpin"), 1) << "started once, loops on";

  stoneBody->SetLinearVelocity({0, 2.49f});
  wheelBody->SetAngularVelocity(-29.9f);
  w.loop.RunFrames(2);
  EXPECT_FALSE(stone.IsPlayingRollingSound());
  EXPECT_FALSE(wheel.IsPlayingRollingSound());
  for (const PlayRecord& r : w.audio.Records()) EXPECT_TRUE(r.ended) << r.clip;
}

// The platform's visiting order, read off the goal index as it changes, and
// the pause at each point.
TEST(MovingPlatform, VisitsItsPointsInOrderWithPauses) {
  struct Case {
    MovingType type;
    std::vector<int> goals;
  };
  const Case cases[] = {
      {MovingType::PingPong, {0, 1, 2, 1, 0, 1, 2}},
      {MovingType::Cycle, {0, 1, 2, 0, 1, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type == MovingType::Cycle ? "cycle" : "ping-pong");
    MovingWorld w;
    GameObject& platformObject = w.obstacles->CreateChild("Platform");
    auto& platform = platformObject.AddComponent<Tarvix::MovingPlatform>();
    platform.SetMotion(k.type, 2.0f, 0.5f);
    GameObject& part = platformObject.CreateChild("Part");
    part.GetTransform().SetPosition({9, 9, 0});
    part.AddComponent<Tarvix::MovingPart>();
    const Vec3 points[] = {{0, 0, 3}, {2, 0, 0}, {2, 2, 0}};
    for (const Vec3& p : points) {
      GameObject& point = platformObject.CreateChild("Point");
      point.GetTransform().SetPosition(p);
      point.AddComponent<Tarvix::MovingPoint>();
    }
    GameObject& idle = platformObject.CreateChild("Idle");
    idle.AddComponent<Tarvix::MovingPoint>();
    idle.SetActive(false);  // inactive points are not on the path
    w.Start();
    EXPECT_EQ(part.GetTransform().Position(), (Vec3{0, 0, 3})) << "starts on the first point";

    std::vector<int> goals{platform.PointIndex()};
    double stillSince = 0;
    Vec3 last = part.GetTransform().Position();
    std::vector<double> pauses;
    for (int frame = 0; frame < 60 * 12 && goals.size() < k.goals.size(); ++frame) {
      w.loop.RunFrames(1);
      const Vec3 now = part.GetTransform().Position();
      if (now != last) {
        if (Time::TimeSinceStart() - stillSince > 0.3) pauses.push_back(Time::TimeSinceStart() - stillSince);
        stillSince = Time::TimeSinceStart();
        EXPECT_FLOAT_EQ(now.z, 3.0f) << "travel leaves the depth alone";
      }
      last = now;
      if (platform.PointIndex() != goals.back()) goals.push_back(platform.PointIndex());
    }
    EXPECT_EQ(goals, k.goals);
    ASSERT_GE(pauses.size(), 3u);
    for (double p : pauses) EXPECT_NEAR(p, 0.5 + 2.0 / 60.0, 2.0 / 60.0);
  }
}

// With no pause the goal turns in the frame the part arrives, and the part
// does not move in that frame; a lone point on a ping-pong path holds the part.
TEST(MovingPlatform, ZeroDelayTurnsInTheArrivalFrameWithoutMoving) {
  MovingWorld w;
  GameObject& platformObject = w.obstacles->CreateChild("Platform");
  auto& platform = platformObject.AddComponent<Tarvix::MovingPlatform>();
  platform.SetMotion(MovingType::Cycle, 1.0f, 0.0f);
  GameObject& part = platformObject.CreateChild("Part");
  part.AddComponent<Tarvix::MovingPart>();
  for (float x : {0.0f, 1.0f}) {
    GameObject& point = platformObject.CreateChild("Point");
    point.GetTransform().SetPosition({x, 0, 0});
    point.AddComponent<Tarvix::MovingPoint>();
  }
  w.Start();
  w.loop.RunFrames(1);
  EXPECT_EQ(platform.PointIndex(), 1);
  EXPECT_EQ(part.GetTransform().Position(), (Vec3{0, 0, 0}));
  int turns = 0;
  for (int frame = 0; frame < 120 && turns == 0; ++frame) {
    const Vec3 before = part.GetTransform().Position();
    w.loop.RunFrames(1);
    if (platform.PointIndex() != 1) {
      ++turns;
      EXPECT_EQ(part.GetTransform().Position(), before);
      EXPECT_LE(std::fabs(before.x - 1.0f), 0.1f);
    }
  }
  EXPECT_EQ(turns, 1);

  // A platform started while hidden still finds its path and moves once shown.
  MovingWorld hidden;
  GameObject& later = hidden.obstacles->CreateChild("Later");
  auto& shown = later.AddComponent<Tarvix::MovingPlatform>();
  shown.SetMotion(MovingType::Cycle, 1.0f, 0.0f);
  GameObject& laterPart = later.CreateChild("Part");
  laterPart.AddComponent<Tarvix::MovingPart>();
  for (float x : {0.0f, 1.0f}) {
    GameObject& point = later.CreateChild("Point");
    point.GetTransform().SetPosition({x, 0, 0});
    point.AddComponent<Tarvix::MovingPoint>();
  }
  later.SetActive(false);
  hidden.Start();
  later.SetActive(true);
  hidden.RunSeconds(0.5);
  EXPECT_GT(laterPart.GetTransform().Position().x, 0.3f);

  MovingWorld lone;
  GameObject& single = lone.obstacles->CreateChild("Single");
  auto& stuck = single.AddComponent<Tarvix::MovingPlatform>();
  stuck.SetMotion(MovingType::PingPong, 1.0f, 0.0f);
  single.CreateChild("Part").AddComponent<Tarvix::MovingPart>();
  single.CreateChild("Point").AddComponent<Tarvix::MovingPoint>();
  lone.Start();
  lone.loop.RunFrames(10);
  EXPECT_EQ(stuck.PointIndex(), 0);
}

// A rider as an enemy is one: a collider on its root, moved only by the steps
// it is given; `standing` false stands for a dead or fallen one.
class TestRider final : public engine::Component, public Tarvix::IPlatformRider {
 public:
  void RideBy(Vec3 step) override {
    if (standing) GetTransform().SetPosition(GetTransform().Position() + step);
  }
  bool standing = true;
};

// Both kinds of path carry what stands on the part, step for step, so it
// keeps its place on the part, in short frames and in long ones (a window's
// hitch: a step longer than the rider's footing tolerance); what stands
// beside the part, above it out of reach, or no longer stands, stays where
// it was.
TEST(MovingPlatform, CarriesWhatStandsOnItsPartAlongEitherPath) {
  struct Case {
    const char* name;
    MovingType type;
    std::vector<Vec3> points;
    double frame;  // seconds
  };
  const std::vector<Vec3> lift = {{0, 0, 0}, {0, 3, 0}};
  const std::vector<Vec3> loop = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const Case cases[] = {
      {"a lift, back and forth", MovingType::PingPong, lift, 1.0 / 60.0},
      {"round a loop", MovingType::Cycle, loop, 1.0 / 60.0},
      {"a lift in long frames", MovingType::PingPong, lift, 0.25},
      {"a loop in long frames", MovingType::Cycle, loop, 0.25},
      {"a lift in short frames", MovingType::PingPong, lift, 1.0 / 500.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MovingWorld w;
    GameObject& platformObject = w.obstacles->CreateChild("Platform");
    auto& platform = platformObject.AddComponent<Tarvix::MovingPlatform>();
    platform.SetMotion(k.type, 1.5f, 0.2f);
    GameObject& part = platformObject.CreateChild("Part");
    part.AddComponent<Rigidbody2D>().SetKinematic(true);
    part.AddComponent<BoxCollider2D>().SetSize({1.4f, 0.3f});
    part.AddComponent<Tarvix::MovingPart>();
    for (const Vec3& p : k.points) {
      GameObject& point = platformObject.CreateChild("Point");
      point.GetTransform().SetPosition(p);
      point.AddComponent<Tarvix::MovingPoint>();
    }
    auto rider = [&](const char* name, Vec3 at) -> TestRider& {
      GameObject& o = w.obstacles->CreateChild(name);
      o.GetTransform().SetPosition(at);
      BoxCollider2D& box = o.AddComponent<BoxCollider2D>();
      box.SetSize({0.44f, 0.6f});
      box.SetOffset({0, 1.0f});
      return o.AddComponent<TestRider>();
    };
    TestRider& on = rider("On", {0.3f, 0.2f, 0});
    TestRider& beside = rider("Beside", {-1.6f, 0.2f, 0});
    TestRider& above = rider("Above", {0, 4.5f, 0});
    TestRider& fallen = rider("Fallen", {-0.3f, 0.2f, 0});
    fallen.standing = false;
    w.Start();
    const Vec3 start = part.GetTransform().Position();
    float travelled = 0;
    for (int frame = 0; frame * k.frame < 6.0; ++frame) {
      const Vec3 before = part.GetTransform().Position();
      w.loop.RunFrame(k.frame);
      const Vec3 now = part.GetTransform().Position();
      travelled += glm::length(now - before);
      const Vec3 offset = on.GetTransform().Position() - now;
      ASSERT_NEAR(offset.x, 0.3f, 1e-4f) << "frame " << frame;
      ASSERT_NEAR(offset.y, 0.2f, 1e-4f) << "frame " << frame;
    }
    EXPECT_GT(travelled, 5.0f) << "the part went its way";
    EXPECT_NE(part.GetTransform().Position(), start);
    EXPECT_EQ(beside.GetTransform().Position(), (Vec3{-1.6f, 0.2f, 0}));
    EXPECT_EQ(above.GetTransform().Position(), (Vec3{0, 4.5f, 0}));
    EXPECT_EQ(fallen.GetTransform().Position(), (Vec3{-0.3f, 0.2f, 0}));
  }
}

// A rope of three jointed bones.
struct RopeParts {
  Tarvix::Rope* rope = nullptr;
  GameObject* first = nullptr;
  GameObject* last = nullptr;
  GameObject* hook = nullptr;
};

RopeParts BuildRope(MovingWorld& w, Vec2 top) {
  RopeParts parts;
  GameObject& root = w.obstacles->CreateChild("Rope");
  root.GetTransform().SetPosition({top.x, top.y, 0});
  parts.rope = &root.AddComponent<Tarvix::Rope>();
  GameObject* previous = nullptr;
  for (int i = 0; i < 3; ++i) {
    GameObject& bone = root.CreateChild("Bone" + std::to_string(i));
    bone.GetTransform().SetPosition({top.x, top.y - 0.5f * static_cast<float>(i), 0});
    bone.AddComponent<Rigidbody2D>().SetMass(0.2f);
    bone.AddComponent<BoxCollider2D>().SetSize({0.1f, 0.5f});
    auto& hinge = bone.AddComponent<HingeJoint2D>();
    if (previous != nullptr) hinge.SetConnectedBody(previous->GetComponent<Rigidbody2D>());
    if (i == 0) bone.AddComponent<Tarvix::FirstRopeBone>();
    if (i == 2) bone.AddComponent<Tarvix::LastRopeBone>();
    previous = &bone;
  }
  parts.first = &root.Child(0);
  parts.last = &root.Child(2);
  GameObject& hook = root.CreateChild("Hook");
  hook.GetTransform().SetPosition({top.x, top.y, 0});
  hook.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Static);
  hook.SetActive(false);
  parts.hook = &hook;
  return parts;
}

// Without a start attachment the hook shows and holds the rope; with one the
// rope hangs from it (moved onto the rope's end when centering).
TEST(Rope, HangsFromItsStartAttachmentOrItsHook) {
  MovingWorld w;
  w.loop.System<PhysicsWorld>().SetGravity({0, -9.81f});
  RopeParts hooked = BuildRope(w, {0, 5});
  hooked.rope->SetAttachments(nullptr, nullptr, hooked.hook->GetComponent<Rigidbody2D>());
  RopeParts anchored = BuildRope(w, {5, 5});
  GameObject& anchor = w.scene.CreateObject("Anchor");
  anchor.GetTransform().SetPosition({7, 7, 0});
  anchor.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Static);
  anchored.rope->SetAttachments(anchor.GetComponent<Rigidbody2D>(), nullptr, anchored.hook->GetComponent<Rigidbody2D>());
  anchored.rope->SetCentering(true);
  w.Start();

  EXPECT_TRUE(hooked.hook->ActiveSelf());
  EXPECT_EQ(hooked.first->GetComponent<HingeJoint2D>()->ConnectedBody(), hooked.hook->GetComponent<Rigidbody2D>());
  EXPECT_FALSE(anchored.hook->ActiveSelf());
  EXPECT_EQ(anchored.first->GetComponent<HingeJoint2D>()->ConnectedBody(), anchor.GetComponent<Rigidbody2D>());
  EXPECT_EQ(anchor.GetTransform().Position(), (Vec3{5, 5, 0})) << "centred on the first bone";
  for (const RopeParts* r : {&hooked, &anchored}) {
    auto* hinge = r->first->GetComponent<HingeJoint2D>();
    EXPECT_TRUE(hinge->AutoConfigureConnectedAnchor());
    EXPECT_EQ(hinge->Anchor(), (Vec2{0, 0}));
  }
  w.RunSeconds(2.0);
  for (const RopeParts* r : {&hooked, &anchored}) {
    const Vec3 top = r->first->GetTransform().Position();
    const Vec3 pin = r == &hooked ? hooked.hook->GetTransform().Position() : anchor.GetTransform().Position();
    EXPECT_NEAR(glm::length(Vec2{top.x - pin.x, top.y - pin.y}), 0.0f, 0.05f) << "the first bone stays pinned";
  }
}

// The end attachment gets a hinge on the last bone, anchored 0.1 along it,
// with its turn limited either way; physics keeps it within the limit.
TEST(Rope, EndAttachmentHangsWithinItsAngleLimit) {
  MovingWorld w;
  w.loop.System<PhysicsWorld>().SetGravity({0, -9.81f});
  RopeParts parts = BuildRope(w, {0, 5});
  GameObject& load = w.scene.CreateObject("Load");
  load.GetTransform().SetPosition({3, 0, 0});
  load.AddComponent<Rigidbody2D>().SetMass(0.2f);  // as light as a bone: a stiff chain for the solver
  load.AddComponent<BoxCollider2D>().SetSize({0.6f, 0.6f});
  parts.rope->SetAttachments(nullptr, load.GetComponent<Rigidbody2D>(), parts.hook->GetComponent<Rigidbody2D>());
  parts.rope->SetCentering(true);
  parts.rope->SetAngleLimitLastAttachment(20.0f);
  w.Start();

  auto* joint = load.GetComponent<HingeJoint2D>();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->ConnectedBody(), parts.last->GetComponent<Rigidbody2D>());
  EXPECT_FALSE(joint->AutoConfigureConnectedAnchor());
  EXPECT_EQ(joint->ConnectedAnchor(), (Vec2{0.1f, 0}));
  EXPECT_EQ(joint->Anchor(), (Vec2{0, 0}));
  EXPECT_TRUE(joint->UseLimits());
  EXPECT_FLOAT_EQ(joint->LowerAngle(), -20.0f);
  EXPECT_FLOAT_EQ(joint->UpperAngle(), 20.0f);
  EXPECT_EQ(load.GetTransform().Position(), parts.last->GetTransform().Position()) << "centred on the last bone";

  // Spun hard, it may overshoot briefly while the solver catches it, then stays inside.
  w.loop.RunFrames(2);
  load.GetComponent<Rigidbody2D>()->SetAngularVelocity(360);
  w.loop.RunFrames(60);
  float widest = 0;
  for (int i = 0; i < 60; ++i) {
    w.loop.RunFrames(1);
    widest = std::max(widest, std::fabs(joint->JointAngle()));
  }
  EXPECT_TRUE(joint->IsConnected());
  EXPECT_LE(widest, 20.0f + 3.0f) << "the solver allows a couple of degrees of slop";
}

}  // namespace
}  // namespace obstacles_test
