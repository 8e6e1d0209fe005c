// Collision-begin events, contacts that pass unsolved, fast bullets, debug draw.

#include "physics_fixture.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace physics_test {
namespace {

// Builds small scenes, runs the loop frame by frame and checks what the physics world reports
// about touching shapes. Recorder components on the objects store each begin event, and a test may
// hang a callback on one to act during delivery. A filter component registers itself on a bullet's
// body and decides which contacts push back, while begin events still arrive. The last tests count
// shots that got past a wall, and the primitives handed to a drawing interface.
class Collisions : public PhysicsFixture {};

// The box's body sits on its parent, its collider on a child; it falls on a
// collider without a body. Each side hears of it once, after the step.
TEST_F(Collisions, BeginEventsReachBothSidesAfterTheStep) {
  GameObject& ground = Ground();
  auto& groundLog = ground.AddComponent<CollisionRecorder>();
  GameObject& crate = scene.CreateObject("Crate");
  crate.GetTransform().SetPosition({0, 3, 0});
  auto& body = crate.AddComponent<Rigidbody2D>();
  auto& bodyLog = crate.AddComponent<CollisionRecorder>();
  // Without a body of its own the shell's collider attaches to the crate's Rigidbody2D, so
  // collider and body sit on different objects and the event must reach both.
  GameObject& shell = Box("Shell", {0, 3}, {1, 1}, std::nullopt, &crate);
  auto& shellLog = shell.AddComponent<CollisionRecorder>();
  bool unlocked = false;
  shellLog.onHit = [&](const Collision2D&) {
    // Inside a Box2D callback this would assert or corrupt the world.
    body.SetBodyType(RigidbodyType2D::Dynamic);
    body.SetLinearVelocity(body.LinearVelocity());
    RaycastHit2D hit[1];
    // The ray drops from (5, 5) beside the crate, so the ground is the one thing it can hit.
    unlocked = world.Raycast({5, 5}, {0, -1}, hit) == 1;
  };

  loop.RunFrames(120);
  // These size checks are ASSERTs because hits[0] is read below and would be out of range on an
  // empty list.
  ASSERT_EQ(shellLog.hits.size(), 1u) << "once, however long it rests";
  ASSERT_EQ(bodyLog.hits.size(), 1u) << "the body's object hears too";
  ASSERT_EQ(groundLog.hits.size(), 1u);
  EXPECT_TRUE(unlocked);

  const Collision2D& mine = shellLog.hits[0];
  EXPECT_EQ(mine.collider, shell.GetComponent<Collider2D>());
  EXPECT_EQ(mine.otherCollider, ground.GetComponent<Collider2D>());
  EXPECT_EQ(mine.rigidbody, &body);
  EXPECT_EQ(mine.otherRigidbody, nullptr);
  EXPECT_EQ(mine.gameObject, &ground) << "no body: the collider's object";
  ASSERT_GE(mine.contactCount, 1);
  EXPECT_NEAR(mine.GetContact(0).normal.y, 1.0f, 1e-4f) << "from the ground toward the crate";
  EXPECT_NEAR(mine.GetContact(0).point.y, 0.0f, 0.05f);
  // The crate's centre falls from y = 3 to 0.5, half its height above the ground, so v = sqrt(2 *
  // 9.81 * 2.5), about 7.0 m/s.
  const float impact = std::sqrt(2 * 9.81f * 2.5f);
  // Relative velocity is the other side's minus one's own: 0 - (-7) = +7 for the shell, and the
  // opposite sign in the ground's event.
  EXPECT_NEAR(mine.relativeVelocity.y, impact, 0.3f) << "the ground came at the crate";

  const Collision2D& theirs = groundLog.hits[0];
  EXPECT_EQ(theirs.collider, ground.GetComponent<Collider2D>());
  EXPECT_EQ(theirs.otherRigidbody, &body);
  EXPECT_EQ(theirs.gameObject, &crate) << "the other body's object, not its collider's";
  EXPECT_NEAR(theirs.GetContact(0).normal.y, -1.0f, 1e-4f);
  EXPECT_NEAR(theirs.relativeVelocity.y, -impact, 0.3f);
  EXPECT_EQ(bodyLog.hits[0].collider, mine.collider);
}

TEST_F(Collisions, ManyShapesOneCollisionAndABrokenHookHarmsNoOne) {
  Ground();
  GameObject& pill = scene.CreateObject("Pill");
  pill.GetTransform().SetPosition({0, 1, 0});
  pill.AddComponent<Rigidbody2D>();
  auto& capsule = pill.AddComponent<CapsuleCollider2D>();
  capsule.SetSize({0.5f, 3});
  capsule.SetDirection(CapsuleDirection2D::Horizontal);  // lands on both ends and the middle at once
  struct Thrower final : Component {
   protected:
    void OnCollisionBegin(const Collision2D&) override { throw std::runtime_error("broken template"); }
  };
  // Added before the recorder, so a throw that ended delivery early could cost the recorder its
  // hit. One hit and one logged error together show that the exception is caught and that this
  // hook too ran once.
  pill.AddComponent<Thrower>();
  auto& log = pill.AddComponent<CollisionRecorder>();
  log::LogCapture capture;
  loop.RunFrames(90);
  EXPECT_EQ(log.hits.size(), 1u);
  const auto errors = capture.Texts(log::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken template"), std::string::npos);
}

// ---------------------------------------------------------------- passing through

struct Hittable final : Component {};

// What a bullet does: it flies on through whatever is hittable.
class PassThrough final : public Component, public IContactSolveFilter {
 public:
  // Judges the other side by its body's object, or by the collider's own object when there is no
  // body, as with the pet. Returning false leaves the contact unsolved: it begins but applies no
  // impulse.
  bool ShouldSolveContact(const Collider2D&, const Collider2D& other) override {
    const Rigidbody2D* body = other.AttachedRigidbody();
    const GameObject& o = body != nullptr ? body->GetGameObject() : other.GetGameObject();
    return o.GetComponent<Hittable>() == nullptr;
  }

 protected:
  // The Rigidbody2D must already be on the object when this component is enabled, which is why the
  // test adds PassThrough after the body.
  void OnEnable() override { GetGameObject().GetComponent<Rigidbody2D>()->AddContactSolveFilter(*this); }
};

TEST_F(Collisions, ContactsMarkedUnsolvedLetTheBulletThroughAndStillBegin) {
  Ground(-2);
  // A standing enemy: kinematic, posed.
  GameObject& enemy = Box("Enemy", {3, -1}, {0.6f, 2}, RigidbodyType2D::Kinematic);
  enemy.AddComponent<Hittable>();
  // A dead ragdoll: dynamic limbs lying on the ground, hinged.
  GameObject& ragdoll = scene.CreateObject("Ragdoll");
  ragdoll.AddComponent<Hittable>();
  ragdoll.GetTransform().SetPosition({6, -1.5f, 0});
  ragdoll.AddComponent<Rigidbody2D>();
  ragdoll.AddComponent<BoxCollider2D>().SetSize({1.5f, 1});
  GameObject& limb = Box("Limb", {7.2f, -1.5f}, {1, 1}, RigidbodyType2D::Dynamic);
  limb.AddComponent<Hittable>();
  limb.AddComponent<HingeJoint2D>().SetConnectedBody(ragdoll.GetComponent<Rigidbody2D>());
  // A pet: a collider without a body.
  GameObject& pet = Box("Pet", {10, -1}, {1, 1});
  pet.AddComponent<Hittable>();
  // And a wall it bounces off.
  Box("Wall", {14, 0}, {0.2f, 8});
  loop.RunFrames(30);  // the ragdoll settles

  GameObject& bullet = scene.CreateObject("Bullet");
  // With radius 0.1 the bullet sweeps y from -1.3 to -1.1, a band that every target and the wall
  // cover, so a straight flight meets them all.
  bullet.GetTransform().SetPosition({0, -1.2f, 0});
  auto& rb = bullet.AddComponent<Rigidbody2D>();
  rb.SetBullet(true);
  // Gravity would change the velocity each step and spoil the exact comparison with (12, 0) below.
  rb.SetGravityScale(0);
  auto& shape = bullet.AddComponent<CircleCollider2D>();
  shape.SetRadius(0.1f);
  shape.SetBounciness(1);
  bullet.AddComponent<PassThrough>();
  auto& log = bullet.AddComponent<CollisionRecorder>();
  rb.SetLinearVelocity({12, 0});
  const Vec2 ragdollAt = Pos(ragdoll);

  std::vector<std::string> struck;
  log.onHit = [&](const Collision2D& c) { struck.push_back(c.gameObject->Name()); };
  bool bounced = false;
  // At 12 m/s the bullet moves 0.2 m a frame and meets the wall with its centre near x = 13.8,
  // after about 69 frames, so 80 leave some room.
  for (int frame = 0; frame < 80 && !bounced; ++frame) {
    loop.RunFrames(1);
    bounced = rb.LinearVelocity().x < 0;
    if (!bounced) {
      ASSERT_EQ(rb.LinearVelocity(), Vec2(12, 0)) << "frame " << frame << ": nothing slowed it";
    }
  }
  EXPECT_TRUE(bounced) << "the wall is solved";
  // The targets stand in order of x, so the list proves order as well as count: a missed or
  // repeated begin event would change it.
  EXPECT_EQ(struck, (std::vector<std::string>{"Enemy", "Ragdoll", "Limb", "Pet", "Wall"}));
  EXPECT_EQ(Pos(enemy), Vec2(3, -1));
  EXPECT_NEAR(glm::length(Pos(ragdoll) - ragdollAt), 0.0f, 0.02f) << "the ragdoll was not pushed";
}

// A body with the bullet flag at 10 to 50 m/s never tunnels through a 0.2 m wall.
TEST_F(Collisions, FastBulletsNeverTunnelThroughThinWalls) {
  // The wall spans x from 4.9 to 5.1. At 50 m/s a step covers 0.83 m, over four times its
  // thickness, so checking end positions alone would miss it.
  Box("Wall", {5, 0}, {0.2f, 40});
  GameObject& bullet = scene.CreateObject("Bullet");
  auto& rb = bullet.AddComponent<Rigidbody2D>();
  rb.SetBullet(true);
  rb.SetGravityScale(0);
  auto& ball = bullet.AddComponent<CircleCollider2D>();
  ball.SetRadius(0.05f);
  ball.SetBounciness(1);
  // A fixed seed gives the same thousand shots on each run, so a failure can be repeated.
  random::Seed(1234);
  int tunnelled = 0;
  for (int shot = 0; shot < 1000; ++shot) {
    const float speed = random::Range(10.0f, 50.0f);
    // The steepest, fastest shot climbs about 50 * sin(70°) / 3 = 15.7 m in 20 steps, short of the
    // wall's end at 20 m, so no shot can go round it.
    const float angle = random::Range(-70.0f, 70.0f) * kDegToRad;
    bullet.GetTransform().SetPosition({random::Range(0.0f, 4.5f), 0, 0});
    rb.SetLinearVelocity({speed * std::cos(angle), speed * std::sin(angle)});
    // The same body serves all shots, so spin left from the last bounce is cleared.
    rb.SetAngularVelocity(0);
    for (int step = 0; step < 20; ++step) {
      loop.RunFrames(1);
      // A ball of radius 0.05 stopped by the near face keeps its centre at about 4.85 or less, so
      // a centre beyond 4.9 is already inside the wall or past it.
      if (Pos(bullet).x > 4.9f) break;
    }
    if (Pos(bullet).x > 4.9f) ++tunnelled;
  }
  EXPECT_EQ(tunnelled, 0);
}

// ---------------------------------------------------------------- debug draw

class CountingDraw final : public IPhysicsDebugDraw {
 public:
  int segments = 0, circles = 0, polygons = 0, points = 0;
  std::vector<Color> pointColours;
  void DrawSegment(Vec2, Vec2, Color) override { ++segments; }
  void DrawCircle(Vec2, float, Color) override { ++circles; }
  // Outlines with fewer than three points are not counted as polygons.
  void DrawPolygon(std::span<const Vec2> p, Color) override { polygons += p.size() >= 3 ? 1 : 0; }
  void DrawPoint(Vec2, float, Color c) override {
    ++points;
    pointColours.push_back(c);
  }
};

TEST_F(Collisions, DebugDrawShowsShapesJointsAndContacts) {
  Ground();
  GameObject& crate = Box("Crate", {0, 0.5f}, {1, 1}, RigidbodyType2D::Dynamic);
  GameObject& ball = scene.CreateObject("Ball");
  ball.GetTransform().SetPosition({3, 2, 0});
  ball.AddComponent<Rigidbody2D>();
  ball.AddComponent<CircleCollider2D>();
  ball.AddComponent<HingeJoint2D>().SetConnectedBody(crate.GetComponent<Rigidbody2D>());
  loop.RunFrames(10);
  CountingDraw draw;
  world.DrawDebug(draw);
  EXPECT_EQ(draw.polygons, 2) << "ground and crate";
  EXPECT_GE(draw.circles, 1);
  EXPECT_GE(draw.segments, 3) << "the circle's axis, the joint's lines, contact normals";
  EXPECT_GE(draw.points, 2) << "the crate's two contact points";
  // A fresh counter is needed because the counts add up over calls.
  CountingDraw shapesOnly;
  world.DrawDebug(shapesOnly, debug_draw::kShapes);
  EXPECT_EQ(shapesOnly.points, 0);
}

}  // namespace
}  // namespace physics_test
