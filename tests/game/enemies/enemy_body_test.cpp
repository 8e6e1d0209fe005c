// The pieces bodies are built from: a limb's first hit and its damage, the
// impact threshold and the ignore list of the damage listener, the rig's two
// modes, and the ghost that waits for the body to rest.

#include "engine/physics/collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/render/particle_system.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "game/enemies/enemy_body.h"
#include "tests/game/enemies/enemy_world.h"

#include <cmath>

namespace enemies_test {

// A root that only counts what reaches it (an enemy that never dies).
class CountingRoot final : public engine::Component, public Tarvix::IHittable {
 public:
  // Counts direct hits only; a delayed hit handed to this root leaves it unchanged.
  int hits = 0;
  // The limb test expects to read this same 3 from the limb, which shows that a limb takes its
  // cost from its root.
  int DurabilityDecreaseCount() const override { return 3; }
  bool IsRicocheting() const override { return false; }
  // Because this root never dies, a second hit that is ignored must have been stopped by the limb
  // itself.
  void GetHit(engine::Vec2) override { ++hits; }
  void DelayHit(float, engine::Vec2) override {}
};

namespace {

// Fixture that adds two tools to the enemy world: bodies built from JSON text, and contacts
// reported by hand without waiting for the physics.
class EnemyBodyTest : public EnemyWorld {
 protected:
  void SetUp() override {
    // Templates refer to the component by this name, so it has to be known before one that uses it
    // is spawned.
    registry.Register<CountingRoot>("CountingRoot");
    EnemyWorld::SetUp();
  }
  // A template from text, copied live through the container.
  engine::GameObject& Spawn(const std::string& json) {
    engine::GameObject& copy = context->Instantiate(library->LoadText("prefabs/test_" + std::to_string(++n_) + ".json", json));
    copy.SetActive(true);
    return copy;
  }
  // Hands the listener a made-up contact. This allows an exact impact speed, which a simulated
  // collision could not promise.
  static void Collide(Tarvix::PhysicsDamageListener& listener, engine::GameObject& other, engine::Vec2 relative) {
    engine::Collision2D c;
    c.gameObject = &other;
    // Null when the other object has no body of its own, as with the bare bullet object used
    // below.
    c.otherRigidbody = other.GetComponent<engine::Rigidbody2D>();
    c.relativeVelocity = relative;
    engine::ComponentAccess::CollisionBegin(listener, c);
  }

 private:
  int n_ = 0;
};

// Follows a single hit on an arm through its effects: the enemy's death, the change of layer, the
// blood and the loss of the hinge.
TEST_F(EnemyBodyTest, AHitLimbBleedsLeavesTheBulletsLayersAndComesOff) {
  StartLevel(LevelJson({{2, 0}}));
  loop->RunFrames(5);
  Tarvix::RagdollEnemy& enemy = *Spawned().at(0);
  engine::GameObject& arm = *enemy.GetGameObject().FindChild("ArmFront");
  auto& limb = *arm.GetComponent<Tarvix::HittableBone>();
  EXPECT_EQ(limb.DurabilityDecreaseCount(), enemy.DurabilityDecreaseCount());
  EXPECT_FALSE(limb.IsRicocheting());
  engine::ParticleSystem* blood = limb.BloodInstance();
  ASSERT_NE(blood, nullptr);
  EXPECT_EQ(blood->GetGameObject().Parent(), &arm) << "the blood rides on the limb until used";
  EXPECT_FALSE(blood->IsPlaying());

  // The hit points straight up, which is why the blood is expected at a rotation of 90 degrees.
  limb.GetHit({0, 9});
  EXPECT_TRUE(enemy.IsDead()) << "the hit goes on to the enemy";
  EXPECT_EQ(arm.Layer(), engine::Layers::NameToLayer("Layer 2"));
  EXPECT_TRUE(blood->IsPlaying());
  EXPECT_EQ(blood->GetGameObject().Parent(), &level->GetGameObject()) << "left in the world, removed with the level";
  EXPECT_NEAR(blood->GetTransform().Rotation(), 90.0f, 1e-3f) << "looking along the bullet's flight";
  // A copy taken before any frame runs, so it still marks the place of the hit after the arm has
  // fallen away.
  const engine::Vec3 at = arm.GetTransform().Position();
  EXPECT_NEAR(blood->GetTransform().Position().x, at.x, 1e-4f);
  loop->RunFrames(90);
  EXPECT_EQ(arm.GetComponent<engine::HingeJoint2D>(), nullptr);
  EXPECT_NEAR(blood->GetTransform().Position().x, at.x, 1e-4f) << "the blood stays where it was shed";
  // Its forearm still hangs on it; the rest of the body goes its own way.
  EXPECT_NE(arm.FindChild("ForearmFront")->GetComponent<engine::HingeJoint2D>(), nullptr);
}

TEST_F(EnemyBodyTest, ALimbReactsToItsFirstHitOnlyEvenWhileItsRootLives) {
  // The limb has no hinge and its root cannot die, so neither a torn joint nor a dead enemy can
  // hide a second reaction.
  const std::string limb = R"({"name": "Root", "components": [{"type": "CountingRoot"}], "children": [
      {"name": "Limb", "layer": "Limb", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"},
        {"type": "BoxCollider2D"}, {"type": "HittableBone", "_rootTransform": "",
         "_blood": {"template": "prefabs/enemy_blood.json", "component": "ParticleSystem"}}]}]})";
  // Only "delayed" takes the path with a delay; the other two names both repeat a direct hit, on a
  // fresh limb each time.
  for (const char* second : {"bullet", "delayed", "again"}) {
    SCOPED_TRACE(second);
    engine::GameObject& root = Spawn(limb);
    auto& counting = *root.GetComponent<CountingRoot>();
    auto& bone = *root.FindChild("Limb")->GetComponent<Tarvix::HittableBone>();
    EXPECT_EQ(bone.DurabilityDecreaseCount(), 3) << "costs a bullet what its root costs";
    bone.GetHit({1, 0});
    ASSERT_EQ(counting.hits, 1);
    // Silences the blood of the first hit, so that any playing seen later would have to come from
    // the second.
    bone.BloodInstance()->Stop(true);
    if (std::string(second) == "delayed") {
      bone.DelayHit(0.1f, {1, 0});
      // Twenty frames are about 0.33 s, well past the delay of 0.1 s.
      loop->RunFrames(20);
    } else {
      bone.GetHit({-1, 0});
    }
    EXPECT_EQ(counting.hits, 1);
    EXPECT_FALSE(bone.BloodInstance()->IsPlaying()) << "no second bleeding";
    // Without a hinge the limb stays where it was: on its root.
    EXPECT_EQ(root.FindChild("Limb")->Parent(), &root);
  }
}

// Checks who may hurt a limb and from what speed. The cases share one enemy and run in order, so
// the state left by one carries over into the next.
TEST_F(EnemyBodyTest, ImpactsHurtFromTheThresholdUpAndNeverFromTheSameEnemy) {
  StartLevel(LevelJson({{2, 0}, {5, 0}}));
  loop->RunFrames(3);
  auto spawned = Spawned();
  engine::GameObject& enemy = spawned[0]->GetGameObject();
  engine::GameObject& other = spawned[1]->GetGameObject();
  engine::GameObject& ground = *level->GetGameObject().FindChild("Ground");
  engine::GameObject& bullet = scene->CreateObject("Bullet");
  bullet.SetLayer(engine::Layers::NameToLayer("Bullet"));

  struct Case {
    const char* name;
    const char* limb;
    // The object reported as the other side of the contact.
    engine::GameObject* by;
    float speed;
    bool hurts;
  };
  auto& listener0 = *enemy.FindChild("Head")->GetComponent<Tarvix::PhysicsDamageListener>();
  // Read from the head but applied to the arms too, so the two threshold cases rely on all these
  // limbs having the same value.
  const float min = listener0.MinVelocityDamage();
  // Damage to a limb is lasting, so a limb that was hurt cannot serve again. The head appears
  // twice only because its first case leaves it unhurt. The nextafter value is the largest float
  // below the threshold, which pins the comparison down to "at least", not "more than". The last
  // case comes after the enemy's death, and the limb must still take damage.
  const Case cases[] = {
      {"own torso, hard", "Head", &enemy, 50, false},
      {"own other limb, hard", "LegBack", enemy.FindChild("ArmBack"), 50, false},
      {"a layer outside the mask", "LegFront", &bullet, 50, false},
      {"ground just below the threshold", "ArmBack", &ground, std::nextafter(min, 0.0f), false},
      {"ground exactly at the threshold", "ArmFront", &ground, min, true},
      {"another enemy's limb", "Head", other.FindChild("ArmFront"), min * 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject& part = *enemy.FindChild(c.limb);
    auto& listener = *part.GetComponent<Tarvix::PhysicsDamageListener>();
    Collide(listener, *c.by, {0, -c.speed});
    EXPECT_EQ(part.GetComponent<Tarvix::HittableBone>()->IsDamaged(), c.hurts);
  }
  // The first death leaves one of the two enemies alive, hence the 1; the cause shows it came
  // through the impact listener.
  EXPECT_EQ(events.front(), "died 1 impact");
}

// A minimal rig with one bone in each of its three trees. Gravity is off so that the body keeps a
// constant speed, and the second view bone is inactive to show that it gets left out.
const char* kRig = R"({"name": "Rig", "components": [{"type": "EnemyBonesFacade", "_physicsRoot": "Physics",
    "_viewRoot": "View", "_followBonesRoot": "Follow"}], "children": [
  {"name": "Follow", "children": [{"name": "FollowBody", "components": [
    {"type": "EnemyFollowBone", "_physicsBone": "Physics/Body"}, {"type": "EnemyBoneTransformProvider"}]}]},
  {"name": "Physics", "children": [{"name": "Body", "components": [{"type": "Rigidbody2D", "gravityScale": 0},
    {"type": "BoxCollider2D"}, {"type": "EnemyPhysicsBone", "_pairBone": "View/ViewBody"},
    {"type": "EnemyBoneTransformProvider"}, {"type": "EnemyMainBone"}]}]},
  {"name": "View", "children": [{"name": "ViewBody", "components": [{"type": "EnemyViewBone"}]},
                                {"name": "Off", "active": false, "components": [{"type": "EnemyViewBone"}]}]}]})";

// Checks both directions of the rig: first the follow bone sets the pose of the physics bone, and
// after the switch the physics bone sets the pose of the view bone.
TEST_F(EnemyBodyTest, TheRigFollowsTheAnimationThenDrivesTheViewFromThePhysics) {
  engine::GameObject& rig = Spawn(kRig);
  auto& bones = *rig.GetComponent<Tarvix::EnemyBonesFacade>();
  bones.Initialize();
  EXPECT_EQ(bones.ViewBones().size(), 1u) << "switched-off bones are not collected";
  ASSERT_NE(bones.MainBone(), nullptr);
  // In this mode only the follow tree is active; the roots of the physics and view bones are both
  // switched off.
  bones.SetActiveViewBones();
  engine::GameObject& follow = *rig.FindChild("Follow/FollowBody");
  engine::GameObject& body = *rig.FindChild("Physics/Body");
  engine::GameObject& view = *rig.FindChild("View/ViewBody");
  EXPECT_TRUE(rig.FindChild("Follow")->ActiveSelf());
  EXPECT_FALSE(rig.FindChild("Physics")->ActiveSelf());
  EXPECT_FALSE(rig.FindChild("View")->ActiveSelf());

  // Animated: the physics bone takes the follow bone's pose after each step.
  follow.GetTransform().SetPositionAndRotation({1, 2, 0}, 30);
  // The physics bone must take the pose even though its root is inactive, so the copying cannot
  // depend on that tree being switched on.
  loop->RunFrames(2);
  EXPECT_FLOAT_EQ(body.GetTransform().Position().x, 1);
  EXPECT_FLOAT_EQ(body.GetTransform().Position().y, 2);
  EXPECT_FLOAT_EQ(body.GetTransform().Rotation(), 30);
  EXPECT_FLOAT_EQ(view.GetTransform().Position().x, 0) << "the view bones are idle";

  // Physical: the ragdoll starts where the animation left it, moving at once.
  bones.SetActivePhysicalBones({3, 1});
  auto* rb = body.GetComponent<engine::Rigidbody2D>();
  // Compared exactly, before any frame runs: the speed has to be there from the moment of the
  // switch.
  EXPECT_EQ(rb->LinearVelocity(), engine::Vec2(3, 1));
  EXPECT_FALSE(rig.FindChild("Follow")->ActiveSelf());
  // Moves the old leader far away. If the body still followed it, it would end up near -5 and not
  // near 2.5.
  follow.GetTransform().SetPosition({-5, -5, 0});
  loop->RunFrames(30);
  // Thirty frames are half a second, so the body goes from 1 to 1 + 3 * 0.5 = 2.5. The tolerance
  // equals one frame of travel, 3 / 60 = 0.05.
  EXPECT_NEAR(body.GetTransform().Position().x, 1 + 3 * 0.5f, 0.05f);
  EXPECT_FLOAT_EQ(view.GetTransform().Position().x, body.GetTransform().Position().x) << "the view follows the ragdoll";
  EXPECT_FLOAT_EQ(view.GetTransform().Rotation(), body.GetTransform().Rotation());
}

TEST_F(EnemyBodyTest, TheGhostRisesOnlyOnceTheBodyRests) {
  StartLevel(LevelJson({}));
  // A kinematic body without gravity keeps the speed it is given, so the test alone decides when
  // it counts as resting. The middle point lies one unit above the body, which tells it apart from
  // the body's own position.
  const std::string json = R"({"name": "Carrier", "children": [
      {"name": "Body", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 0},
        {"type": "BoxCollider2D"}], "children": [{"name": "Middle", "transform": {"position": [0, 1]}},
        {"name": "Ghost", "components": [{"type": "GhostAnimation", "_mainBoneBody": {"path": "Body", "component": "Rigidbody2D"},
          "_bodyMiddle": "Body/Middle"}]}]}]})";
  engine::GameObject& carrier = Spawn(json);
  carrier.SetParent(&service->GetGameObject(), false);
  auto& ghost = *carrier.FindChild("Body/Ghost")->GetComponent<Tarvix::GhostAnimation>();
  auto& moving = *carrier.FindChild("Body")->GetComponent<engine::Rigidbody2D>();
  ghost.Initialize();
  EXPECT_FALSE(ghost.GetGameObject().ActiveSelf());

  moving.SetLinearVelocity({0.3f, 0});
  // The service runs the wait, as the ghost's own object is switched off by now.
  service->StartRoutine(ghost.ActivateWhenBodyStops());
  // Five seconds at 0.3 carry the body about 1.5 units, so a ghost left at its starting place
  // would fail the position check below.
  loop->RunFrames(300);
  EXPECT_FALSE(ghost.GetGameObject().ActiveSelf()) << "still sliding after five seconds";
  // Slow but not zero: the body counts as resting below some small speed, without having to stop
  // completely.
  moving.SetLinearVelocity({0.005f, 0});
  loop->RunFrames(2);
  ASSERT_TRUE(ghost.GetGameObject().ActiveSelf());
  EXPECT_EQ(ghost.GetGameObject().Parent(), &level->GetGameObject());
  const engine::Vec3 middle = carrier.FindChild("Body/Middle")->GetTransform().Position();
  // The body still creeps sideways after the ghost has risen, so x gets more room than y, where
  // nothing moves.
  EXPECT_NEAR(ghost.GetTransform().Position().x, middle.x, 0.01f);
  EXPECT_NEAR(ghost.GetTransform().Position().y, middle.y, 1e-4f);
}

}  // namespace
}  // namespace enemies_test
