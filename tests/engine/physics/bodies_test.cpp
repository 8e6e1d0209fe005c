// Bodies, colliders and hinges: how the simulation and the transforms agree.

#include "physics_fixture.h"

#include "engine/core/log.h"
#include "engine/data/instantiate.h"
#include "engine/data/registry.h"
#include "engine/physics/registration.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>

namespace physics_test {
namespace {

class Bodies : public PhysicsFixture {};

bool Finds(PhysicsWorld& w, Vec2 point, const Collider2D* c, float radius = 0.05f) {
  Collider2D* found[8];
  const int n = w.OverlapCircle(point, radius, found);
  for (int i = 0; i < n; ++i) {
    if (found[i] == c) return true;
  }
  return false;
}

// The angle an object is drawn at: under a mirrored parent the sum of local
// rotations is not it, so read it off the world matrix (the up axis, which a
// mirror in x leaves alone).
float DrawnAngle(const Transform& t) {
  const Affine2D m = t.WorldMatrix();
  return std::atan2(-m.b, m.d) * kRadToDeg;
}

// A falling box deep in a hierarchy under parents that are moved, turned,
// scaled or mirrored: it lands on the ground with its scaled size, and its
// transform and its body agree every step.
TEST_F(Bodies, DynamicBodyWritesItsTransformUnderAnyParent) {
  struct Case {
    const char* name;
    float rootRotation;
    Vec3 rootScale;
    float restingY;  // centre of the box at rest on the ground
  };
  const Case cases[] = {
      {"plain", 0, {1, 1, 1}, 0.5f},
      {"turned parent", 90, {1, 1, 1}, 0.5f},
      {"scaled parent", 0, {2, 2, 1}, 1.0f},
      {"mirrored parent", 0, {-1, 1, 1}, 0.5f},
      {"mirrored and turned", 30, {-1, 1, 1}, 0.5f},
  };
  Ground();
  float x = -15;
  for (const Case& k : cases) {
    GameObject& root = scene.CreateObject(k.name);
    root.GetTransform().SetLocalPosition({x, 3, 5});
    root.GetTransform().SetLocalRotation(k.rootRotation);
    root.GetTransform().SetLocalScale(k.rootScale);
    GameObject& middle = scene.CreateObject("Middle", &root);
    middle.GetTransform().SetLocalPosition({0.5f, 0.5f, 0});
    GameObject& box = Box("Box", {x, 4}, {1, 1}, RigidbodyType2D::Dynamic, &middle);
    box.GetTransform().SetRotation(0);
    box.GetTransform().SetLocalPosition(box.GetTransform().LocalPosition() + Vec3(0, 0, 0.25f));
    x += 7;
  }
  for (int frame = 0; frame < 180; ++frame) {
    loop.RunFrames(1);
    for (const auto& root : scene.Roots()) {
      if (root->ChildCount() == 0) continue;
      GameObject& box = root->Child(0).Child(0);
      const Vec2 body = box.GetComponent<Rigidbody2D>()->Position();
      ASSERT_NEAR(Pos(box).x, body.x, 1e-3f) << root->Name() << " frame " << frame;
      ASSERT_NEAR(Pos(box).y, body.y, 1e-3f) << root->Name() << " frame " << frame;
    }
  }
  for (const Case& k : cases) {
    GameObject& root = *scene.Find(k.name);
    GameObject& box = root.Child(0).Child(0);
    EXPECT_NEAR(Pos(box).y, k.restingY, 0.03f) << k.name;
    EXPECT_NEAR(std::remainder(DrawnAngle(box.GetTransform()), 90.0f), 0.0f, 0.5f) << k.name << ": lies flat";
    EXPECT_EQ(root.GetTransform().LocalRotation(), k.rootRotation) << k.name << ": a parent is never written";
    EXPECT_FLOAT_EQ(box.GetTransform().LocalPosition().z, 0.25f - 5.0f) << k.name << ": depth is kept";
  }
}

// Mirroring mirrors shapes, also when the mirror is flipped after the
// collider was made (an enemy turned to face the character at spawn).
TEST_F(Bodies, MirroredObjectsMirrorTheirColliders) {
  for (bool withBody : {false, true}) {
    SCOPED_TRACE(withBody ? "on a body" : "static");
    GameObject& root = scene.CreateObject("Facing");
    root.GetTransform().SetLocalPosition({0, withBody ? 10.0f : 0.0f, 0});
    GameObject& arm = scene.CreateObject("Arm", &root);
    if (withBody) arm.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
    auto& box = arm.AddComponent<BoxCollider2D>();
    box.SetSize({0.5f, 0.5f});
    box.SetOffset({1, 0});
    const float y = withBody ? 10.0f : 0.0f;
    loop.RunFrames(1);
    EXPECT_TRUE(Finds(world, {1, y}, &box));
    EXPECT_FALSE(Finds(world, {-1, y}, &box));

    root.GetTransform().SetLocalScale({-1, 1, 1});
    loop.RunFrames(1);
    EXPECT_TRUE(Finds(world, {-1, y}, &box));
    EXPECT_FALSE(Finds(world, {1, y}, &box));
    Destroy(root);
    loop.RunFrames(1);
  }
}

TEST_F(Bodies, MovedTransformsAreTakenBeforeQueriesAndSteps) {
  GameObject& wall = Box("Wall", {0, 0}, {1, 1});
  GameObject& crate = Box("Crate", {0, 5}, {1, 1}, RigidbodyType2D::Dynamic);
  auto& rb = *crate.GetComponent<Rigidbody2D>();
  rb.SetGravityScale(0);
  rb.SetLinearVelocity({1, 0});
  loop.RunFrames(1);

  wall.GetTransform().SetPosition({20, 0, 0});
  EXPECT_TRUE(Finds(world, {20, 0}, wall.GetComponent<Collider2D>())) << "no step needed";
  EXPECT_FALSE(Finds(world, {0, 0}, wall.GetComponent<Collider2D>()));

  crate.GetTransform().SetPosition({-20, 5, 0});
  loop.RunFrames(1);
  EXPECT_NEAR(rb.Position().x, -20 + 1.0f / 60, 1e-4f) << "teleported, velocity kept";
  EXPECT_NEAR(rb.LinearVelocity().x, 1.0f, 1e-5f);
}

// A kinematic platform moved by its transform carries what stands on it, and
// keeps no velocity of its own.
TEST_F(Bodies, KinematicBodyFollowsItsTransformAndCarriesItsLoad) {
  GameObject& platform = Box("Platform", {0, 0}, {6, 0.5f}, RigidbodyType2D::Kinematic);
  GameObject& crate = Box("Crate", {0, 0.76f}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic);
  crate.GetComponent<Collider2D>()->SetFriction(1);
  platform.GetComponent<Collider2D>()->SetFriction(1);
  loop.RunFrames(30);
  const float start = Pos(crate).x;
  for (int i = 0; i < 60; ++i) {
    platform.GetTransform().SetPosition({0.02f * static_cast<float>(i + 1), 0, 0});
    loop.RunFrames(1);
    ASSERT_NEAR(platform.GetComponent<Rigidbody2D>()->Position().x, 0.02f * static_cast<float>(i + 1), 1e-5f);
  }
  EXPECT_EQ(platform.GetComponent<Rigidbody2D>()->LinearVelocity(), Vec2(0, 0));
  EXPECT_NEAR(Pos(crate).x - start, 1.2f, 0.15f) << "carried by friction";
  EXPECT_NEAR(Pos(crate).y, 0.5f, 0.05f);
}

// A ragdoll of 10 parts, each a child of the one before, posed as kinematic
// by moving transforms, then let go: it starts from the pose, at rest, and falls.
TEST_F(Bodies, PosedKinematicChainLetGoStartsFromThePoseAtRest) {
  GameObject* parent = nullptr;
  std::vector<GameObject*> parts;
  for (int i = 0; i < 10; ++i) {
    GameObject& part = scene.CreateObject("Part", parent);
    part.GetTransform().SetPosition({0.6f * static_cast<float>(i), 10, 0});
    auto& rb = part.AddComponent<Rigidbody2D>();
    rb.SetBodyType(RigidbodyType2D::Kinematic);
    part.AddComponent<CapsuleCollider2D>().SetSize({0.2f, 0.5f});
    part.GetComponent<CapsuleCollider2D>()->SetDirection(CapsuleDirection2D::Horizontal);
    if (parent != nullptr) {
      auto& hinge = part.AddComponent<HingeJoint2D>();
      hinge.SetConnectedBody(parent->GetComponent<Rigidbody2D>());
      hinge.SetAnchor({-0.3f, 0});
    }
    parts.push_back(&part);
    parent = &part;
  }
  // The "animation": sway every part for a second.
  for (int frame = 0; frame < 60; ++frame) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      parts[i]->GetTransform().SetLocalRotation(10.0f * std::sin(0.1f * static_cast<float>(frame + i)));
    }
    loop.RunFrames(1);
  }
  std::vector<Vec2> pose;
  for (GameObject* p : parts) pose.push_back(p->GetComponent<Rigidbody2D>()->Position());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_NEAR(pose[i].x, Pos(*parts[i]).x, 1e-4f);
    EXPECT_NEAR(pose[i].y, Pos(*parts[i]).y, 1e-4f);
  }

  for (GameObject* p : parts) p->GetComponent<Rigidbody2D>()->SetKinematic(false);
  for (GameObject* p : parts) {
    EXPECT_EQ(p->GetComponent<Rigidbody2D>()->LinearVelocity(), Vec2(0, 0));
    EXPECT_EQ(p->GetComponent<Rigidbody2D>()->AngularVelocity(), 0.0f);
  }
  loop.RunFrames(1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Vec2 now = parts[i]->GetComponent<Rigidbody2D>()->Position();
    EXPECT_NEAR(now.x, pose[i].x, 0.01f) << "part " << i;
    EXPECT_NEAR(now.y, pose[i].y, 0.01f) << "part " << i;
  }
  loop.RunFrames(59);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_LT(Pos(*parts[i]).y, pose[i].y - 1.0f) << "part " << i << " falls";
    const Vec2 body = parts[i]->GetComponent<Rigidbody2D>()->Position();
    EXPECT_NEAR(Pos(*parts[i]).x, body.x, 1e-3f);
    EXPECT_NEAR(Pos(*parts[i]).y, body.y, 1e-3f);
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const Vec3 a = parts[i]->GetTransform().TransformPoint({-0.3f, 0, 0});
    const Vec3 b = parts[i - 1]->GetTransform().TransformPoint({0.3f, 0, 0});
    EXPECT_NEAR(glm::length(Vec2(a.x - b.x, a.y - b.y)), 0.0f, 0.05f) << "hinge " << i << " holds";
  }
}

TEST_F(Bodies, MassAndSettingsApplyBeforeAndAfterTheBodyExists) {
  GameObject& o = scene.CreateObject("Stone");
  o.SetActive(false);
  auto& rb = o.AddComponent<Rigidbody2D>();
  o.AddComponent<CircleCollider2D>().SetRadius(0.5f);
  rb.SetMass(2);
  rb.SetGravityScale(0);
  rb.SetLinearVelocity({3, 0});
  {
    log::LogCapture capture;
    rb.SetMass(0);
    EXPECT_EQ(capture.Texts(log::Level::Error).size(), 1u);
  }
  EXPECT_FALSE(rb.HasBody());
  o.SetActive(true);
  ASSERT_TRUE(rb.HasBody());
  EXPECT_EQ(rb.LinearVelocity(), Vec2(3, 0));
  loop.RunFrames(1);
  rb.SetLinearVelocity({0, 0});
  rb.AddForce({4, 0}, ForceMode2D::Impulse);
  EXPECT_NEAR(rb.LinearVelocity().x, 2.0f, 1e-5f) << "impulse / mass";
  rb.SetAngularVelocity(90);
  EXPECT_NEAR(rb.AngularVelocity(), 90.0f, 1e-3f) << "degrees per second";
  loop.RunFrames(60);
  EXPECT_NEAR(o.GetTransform().Rotation(), 90.0f * std::exp(-0.05f), 3.0f);
}

// Box2D asserts on a number that is not finite and an infinity spreads to
// whatever it touches: no such number reaches it, each refusal is logged
// once, and the rest of the world steps on.
TEST_F(Bodies, NumbersThatAreNotFiniteNeverReachThePhysicsEngine) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  Ground();
  log::LogCapture capture;
  GameObject& far = Box("Far", {inf, 0}, {1, 1}, RigidbodyType2D::Dynamic);
  GameObject& lost = Box("Lost", {nan, 1}, {1, 1});
  GameObject& stone = Box("Stone", {0, 2}, {1, 1}, RigidbodyType2D::Dynamic);
  loop.RunFrames(2);
  EXPECT_FALSE(far.GetComponent<Rigidbody2D>()->HasBody());
  EXPECT_FALSE(Finds(world, {0, 1}, lost.GetComponent<BoxCollider2D>(), 30)) << "no static shape at NaN";

  auto& rb = *stone.GetComponent<Rigidbody2D>();
  rb.SetLinearVelocity({nan, 0});
  rb.AddForce({inf, 0}, ForceMode2D::Impulse);
  rb.AddTorque(nan, ForceMode2D::Force);
  rb.SetAngularVelocity(inf);
  EXPECT_EQ(rb.AngularVelocity(), 0.0f);
  loop.RunFrames(60);
  EXPECT_NEAR(Pos(stone).y, 0.5f, 0.05f) << "the stone fell and rests on the ground";
  stone.GetTransform().SetLocalPosition({0, inf, 0});
  loop.RunFrames(2);
  EXPECT_TRUE(std::isfinite(rb.Position().y)) << "the body stays where it was";
  stone.GetTransform().SetLocalPosition({0, 3, 0});
  loop.RunFrames(1);
  EXPECT_GT(rb.Position().y, 2.5f) << "a finite pose is taken again";

  const auto errors = capture.Texts(log::Level::Error);
  ASSERT_EQ(errors.size(), 8u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0], "The physics world leaves out the Rigidbody2D on 'Far': its pose is not a finite number");
  EXPECT_NE(errors[2].find("collider on 'Lost': its pose"), std::string::npos) << errors[2];
  EXPECT_EQ(errors[3], "velocity nan refused for 'Stone': not a finite number");
  EXPECT_EQ(errors[7], "The physics world leaves out the Rigidbody2D on 'Stone': its pose is not a finite number");
}

TEST_F(Bodies, CollidersBelongToTheNearestBodyOrStayStatic) {
  GameObject& body = Box("Body", {0, 5}, {1, 1}, RigidbodyType2D::Dynamic);
  GameObject& hand = Box("Hand", {1, 5}, {0.3f, 0.3f}, std::nullopt, &body);
  GameObject& pillar = Box("Pillar", {5, 5}, {1, 1});
  loop.RunFrames(1);
  EXPECT_EQ(hand.GetComponent<Collider2D>()->AttachedRigidbody(), body.GetComponent<Rigidbody2D>());
  EXPECT_EQ(body.GetComponent<Rigidbody2D>()->AttachedColliders().size(), 2u);
  EXPECT_EQ(pillar.GetComponent<Collider2D>()->AttachedRigidbody(), nullptr);
  loop.RunFrames(30);
  EXPECT_LT(Pos(hand).y, 4.0f) << "the hand falls with its body";
  EXPECT_EQ(Pos(pillar), Vec2(5, 5)) << "a collider without a body stays";

  // The body goes: its colliders become static where they are.
  body.GetComponent<Rigidbody2D>()->SetEnabled(false);
  loop.RunFrames(1);
  EXPECT_EQ(hand.GetComponent<Collider2D>()->AttachedRigidbody(), nullptr);
  EXPECT_TRUE(Finds(world, Pos(hand), hand.GetComponent<Collider2D>()));
}

TEST_F(Bodies, DisabledColliderHasNoContactsAndIsNotFound) {
  GameObject& ground = Ground();
  GameObject& crate = Box("Crate", {0, 0.5f}, {1, 1}, RigidbodyType2D::Dynamic);
  loop.RunFrames(30);
  EXPECT_NEAR(Pos(crate).y, 0.5f, 0.03f);
  ground.GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_FALSE(Finds(world, {0, -0.5f}, ground.GetComponent<Collider2D>()));
  loop.RunFrames(60);
  EXPECT_LT(Pos(crate).y, -3.0f) << "falls through";
}

TEST_F(Bodies, ShapesCoverWhatTheySay) {
  GameObject& capsule = scene.CreateObject("Capsule");
  auto& cap = capsule.AddComponent<CapsuleCollider2D>();
  cap.SetSize({1, 3});  // radius 0.5, circle centres at y = +-1
  GameObject& poly = scene.CreateObject("L");
  poly.GetTransform().SetPosition({10, 0, 0});
  auto& l = poly.AddComponent<PolygonCollider2D>();
  l.SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});  // an L: concave
  GameObject& ball = scene.CreateObject("Ball");
  ball.GetTransform().SetPosition({20, 0, 0});
  ball.GetTransform().SetLocalScale({1, 3, 1});
  auto& circle = ball.AddComponent<CircleCollider2D>();
  circle.SetOffset({0, 1});

  struct Probe {
    const Collider2D* c;
    Vec2 at;
    bool inside;
  };
  const Probe probes[] = {
      {&cap, {0, 1.45f}, true},  {&cap, {0.45f, 1.0f}, true}, {&cap, {0.45f, 1.45f}, false},
      {&cap, {0.45f, 0}, true},  {&l, {10.5f, 1.5f}, true},   {&l, {11.5f, 0.5f}, true},
      {&l, {11.5f, 1.5f}, false},  // the notch
      {&circle, {20, 3}, true},  {&circle, {20, 4.4f}, true}, {&circle, {20, -0.2f}, false},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(Finds(world, p.at, p.c, 0.01f), p.inside) << p.c->GetGameObject().Name() << " at " << p.at.x << ","
                                                          << p.at.y;
  }

  log::LogCapture capture;
  l.SetPoints({{0, 0}, {1, 1}, {1, 0}, {0, 1}});  // a bow tie
  world.SyncTransforms();
  EXPECT_FALSE(l.InWorld());
  EXPECT_EQ(capture.Texts(log::Level::Error).size(), 1u);
}

// ---------------------------------------------------------------- hinges

TEST_F(Bodies, HingeLimitsHoldAndMirrorWithTheLimb) {
  for (float facing : {1.0f, -1.0f}) {
    SCOPED_TRACE(facing > 0 ? "facing right" : "mirrored");
    GameObject& root = scene.CreateObject("Enemy");
    root.GetTransform().SetLocalScale({facing, 1, 1});
    GameObject& arm = scene.CreateObject("Arm", &root);
    arm.GetTransform().SetLocalPosition({1, 0, 0});
    arm.AddComponent<Rigidbody2D>();
    arm.AddComponent<BoxCollider2D>().SetSize({2, 0.2f});
    auto& hinge = arm.AddComponent<HingeJoint2D>();
    hinge.SetAnchor({-1, 0});  // the shoulder, at the root's origin, pinned to the world
    hinge.SetUseLimits(true);
    hinge.SetLimits(-30, 10);  // the arm may hang 30 degrees, never rise above 10
    loop.RunFrames(120);
    ASSERT_TRUE(hinge.IsConnected());
    EXPECT_NEAR(hinge.JointAngle(), -30.0f, 2.0f) << "hangs at the lower limit, in the limb's own terms";
    EXPECT_NEAR(arm.GetTransform().LocalRotation(), -30.0f, 2.0f);
    EXPECT_NEAR(glm::length(Pos(arm) - Vec2(facing * std::cos(0.5236f), -std::sin(0.5236f))), 0.0f, 0.05f);
    Destroy(root);
    loop.RunFrames(1);
  }
}

TEST_F(Bodies, HingesComeAndGoAtRunTime) {
  GameObject& torso = Box("Torso", {0, 10}, {1, 1}, RigidbodyType2D::Static);
  GameObject& limb = Box("Limb", {1, 10}, {1, 0.2f}, RigidbodyType2D::Dynamic);
  auto& hinge = limb.AddComponent<HingeJoint2D>();
  hinge.SetConnectedBody(torso.GetComponent<Rigidbody2D>());
  hinge.SetAnchor({-0.5f, 0});
  loop.RunFrames(1);
  ASSERT_TRUE(hinge.IsConnected());
  EXPECT_NEAR(hinge.ConnectedAnchor().x, 0.5f, 1e-5f) << "configured from where the bodies stand";
  EXPECT_EQ(world.JointCount(), 1);

  // The connected body leaves and comes back: the joint is made again.
  torso.SetActive(false);
  EXPECT_FALSE(hinge.IsConnected());
  torso.SetActive(true);
  loop.RunFrames(60);
  EXPECT_TRUE(hinge.IsConnected());
  EXPECT_NEAR(glm::length(Pos(limb) - Vec2(0.5f, 10)), 0.5f, 0.05f) << "still hangs from the torso";

  Destroy(hinge);
  loop.RunFrames(1);
  EXPECT_EQ(world.JointCount(), 0);
  loop.RunFrames(60);
  EXPECT_LT(Pos(limb).y, 5.0f) << "the limb comes off and falls";

  log::LogCapture capture;
  GameObject& loose = scene.CreateObject("Loose");
  loose.AddComponent<HingeJoint2D>();
  loop.RunFrames(3);
  EXPECT_EQ(capture.Texts(log::Level::Error).size(), 1u) << "said once, not every step";
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A template copied with Instantiate is a working body: settings copied, the
// hinge connected to the copy's own torso, not the template's.
TEST_F(Bodies, CopiedTemplateHasItsOwnWorkingBodies) {
  Registry registry;
  RegisterPhysicsComponents(registry);
  GameObject& original = scene.CreateObject("Template");
  original.SetActive(false);
  GameObject& torso = scene.CreateObject("Torso", &original);
  auto& torsoBody = torso.AddComponent<Rigidbody2D>();
  torsoBody.SetBodyType(RigidbodyType2D::Static);
  torso.AddComponent<BoxCollider2D>().SetSize({1, 1});
  GameObject& arm = scene.CreateObject("Arm", &original);
  arm.GetTransform().SetLocalPosition({1, 0, 0});
  arm.AddComponent<Rigidbody2D>().SetMass(3);
  auto& capsule = arm.AddComponent<CapsuleCollider2D>();
  capsule.SetSize({0.2f, 1});
  capsule.SetDirection(CapsuleDirection2D::Horizontal);
  auto& hinge = arm.AddComponent<HingeJoint2D>();
  hinge.SetConnectedBody(&torsoBody);
  hinge.SetAnchor({-0.5f, 0});

  GameObject& copy = Instantiate(registry, original, scene);
  copy.GetTransform().SetPosition({0, 10, 0});
  copy.SetActive(true);
  loop.RunFrames(30);
  GameObject& copiedArm = *copy.FindChild("Arm");
  auto* copiedHinge = copiedArm.GetComponent<HingeJoint2D>();
  ASSERT_NE(copiedHinge, nullptr);
  EXPECT_EQ(copiedHinge->ConnectedBody(), copy.FindChild("Torso")->GetComponent<Rigidbody2D>());
  EXPECT_TRUE(copiedHinge->IsConnected());
  EXPECT_EQ(copiedArm.GetComponent<Rigidbody2D>()->Mass(), 3.0f);
  EXPECT_EQ(copiedArm.GetComponent<CapsuleCollider2D>()->Direction(), CapsuleDirection2D::Horizontal);
  EXPECT_NEAR(glm::length(Pos(copiedArm) - Vec2(0.5f, 10)), 0.5f, 0.05f) << "hangs from its own torso";
  EXPECT_FALSE(arm.GetComponent<Rigidbody2D>()->HasBody()) << "the template stays out of the world";
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A body under a parent that keeps being written (an object that follows its
// ragdoll, say) falls asleep at rest as a free body would: moves of rounding
// size in its transform's world matrix neither teleport nor wake it. A real
// move of the parent still carries the body along and wakes it.
TEST_F(Bodies, RoundingMovesOfAParentNeitherWakeNorMoveABodyAtRest) {
  Ground();
  GameObject& root = scene.CreateObject("Root");
  root.GetTransform().SetLocalPosition({3.3f, 0.1f, 0});
  root.GetTransform().SetLocalRotation(17);
  GameObject& box = Box("Box", {3.7f, 0.5f}, {1, 1}, RigidbodyType2D::Dynamic, &root);
  auto& body = *box.GetComponent<Rigidbody2D>();
  const auto nudgeRoot = [&](int frame) {  // a few units in the last place, back and forth
    const float x = 3.3f + ((frame & 1) != 0 ? 4e-7f : -4e-7f);
    root.GetTransform().SetLocalPosition({x, 0.1f, 0});
  };
  int frame = 0;
  for (; frame < 300 && body.IsAwake(); ++frame) {
    nudgeRoot(frame);
    loop.RunFrame(1.0 / 60.0);
  }
  EXPECT_FALSE(body.IsAwake()) << "awake after 5 s on the ground";
  EXPECT_LT(frame, 120);
  const Vec2 rested = body.Position();
  for (int i = 0; i < 30; ++i, ++frame) {
    nudgeRoot(frame);
    loop.RunFrame(1.0 / 60.0);
  }
  EXPECT_FALSE(body.IsAwake());
  EXPECT_EQ(body.Position().x, rested.x);

  root.GetTransform().SetLocalPosition({4.3f, 0.1f, 0});
  loop.RunFrame(1.0 / 60.0);
  EXPECT_TRUE(body.IsAwake());
  EXPECT_NEAR(body.Position().x, rested.x + 1.0f, 0.01f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A kinematic paddle follows its transform through the step, which lands it
// on the pose bit for bit nearly every frame: then it is not placed again.
// A move so long that its broad-phase box, stretched ahead by the step, would
// be renewed is placed. Either way it ends exactly on its transform, and what
// it pushes is pushed.
TEST_F(Bodies, DrivenBodyIsPlacedAgainOnlyWhereTheStepLeftItOffItsPoseOrBox) {
  Ground();
  GameObject& paddle = Box("Paddle", {0, 0.6f}, {0.2f, 1}, RigidbodyType2D::Kinematic);
  GameObject& crate = Box("Crate", {1, 0.25f}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic);
  const auto& body = *paddle.GetComponent<Rigidbody2D>();
  loop.RunFrame(1.0 / 60.0);
  int placed = 0;
  float x = 0;
  for (int i = 1; i <= 120; ++i) {
    x = 0.01f * static_cast<float>(i);
    paddle.GetTransform().SetLocalPosition({x, 0.6f, 0});
    paddle.GetTransform().SetLocalRotation(0.05f * static_cast<float>(i));
    loop.RunFrame(1.0 / 60.0);
    placed += world.PlacedAfterStep();
    ASSERT_EQ(body.Position(), Vec2(x, 0.6f)) << "frame " << i;
  }
  EXPECT_LE(placed, 12) << "a slow paddle is placed again only where the step missed its pose";
  EXPECT_GT(Pos(crate).x, x + 0.3f) << "pushed along";

  paddle.GetTransform().SetLocalPosition({x + 1.5f, 0.6f, 0});
  loop.RunFrame(1.0 / 60.0);
  EXPECT_EQ(world.PlacedAfterStep(), 1) << "1.5 m in a step leaves a box 6 m long";
  EXPECT_EQ(body.Position(), Vec2(x + 1.5f, 0.6f));
  loop.RunFrame(1.0 / 60.0);
  EXPECT_EQ(world.PlacedAfterStep(), 0) << "standing still, it is not driven";
}

// A body turned dynamic where it overlaps a static box touches it in the
// first step after, as it does when a driven body was placed after the step
// before: leaving that placing out must not delay the contacts the change of
// type asks for by a step.
TEST_F(Bodies, ContactsOfABodyTurnedDynamicComeInTheNextStepWhileADrivenBodyIsKept) {
  GameObject& shelf = Box("Shelf", {0, 0}, {4, 0.5f});
  auto& shelfLog = shelf.AddComponent<CollisionRecorder>();
  GameObject& crate = Box("Crate", {0, 0.4f}, {0.5f, 0.5f}, RigidbodyType2D::Kinematic);
  GameObject& paddle = Box("Paddle", {10, 5}, {0.2f, 1}, RigidbodyType2D::Kinematic);
  loop.RunFrames(2);
  ASSERT_TRUE(shelfLog.hits.empty()) << "kinematic and static bodies do not collide";
  int frame = 0;
  for (; frame < 10 && shelfLog.hits.empty(); ++frame) {
    paddle.GetTransform().SetLocalPosition({10 + 0.01f * static_cast<float>(frame + 1), 5, 0});
    if (frame == 1) crate.GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
    loop.RunFrame(1.0 / 60.0);
    if (frame == 1) {
      ASSERT_EQ(world.PlacedAfterStep(), 0) << "the fixture needs a paddle that is not placed";
    }
  }
  EXPECT_EQ(frame, 2) << "touched in the first step after the change";
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A dynamic body leads its transform under any parent, a parent body too: a
// box at rest under a box that slides away (a head come off its ragdoll) stays
// where it lies and falls asleep, and is not carried along with the parent.
TEST_F(Bodies, BodyAtRestUnderASlidingParentBodyStaysAndSleeps) {
  GameObject& ground = Ground();
  ground.GetComponent<Collider2D>()->SetFriction(0);
  GameObject& sled = Box("Sled", {0, 0.25f}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic);
  GameObject& head = Box("Head", {-3, 0.25f}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic, &sled);
  auto& headBody = *head.GetComponent<Rigidbody2D>();
  loop.RunFrames(60);
  ASSERT_FALSE(headBody.IsAwake());
  const Vec2 rested = headBody.Position();
  sled.GetComponent<Rigidbody2D>()->SetLinearVelocity({1, 0});
  loop.RunFrames(120);
  EXPECT_GT(Pos(sled).x, 1.5f);
  EXPECT_FALSE(headBody.IsAwake());
  EXPECT_EQ(headBody.Position(), rested);
  EXPECT_NEAR(Pos(head).x, rested.x, 1e-5f) << "its transform stays on the body";
}

}  // namespace
}  // namespace physics_test
