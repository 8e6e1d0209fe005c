// Enemy animation: the idle timer's dances in real time, one fear reaction at
// a time, nothing after death but a victory; and the enemy facade driving the
// shipped skeleton-animated enemy from its idle pose into a ragdoll and a ghost.

#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton_component.h"
#include "engine/anim/string_hash.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider2d.h"
#include "engine/scene/game_object.h"
#include "game/enemies/enemy_animation.h"
#include "game/enemies/enemy_body.h"
#include "tests/game/enemies/enemy_world.h"

#include <cmath>

namespace enemies_test {
namespace {

using engine::StringToHash;

// Triggers only, one still state and no transitions: a set trigger stays set.
constexpr const char* kTriggers = R"({"name": "triggers", "parameters": [
    {"name": "Idle", "type": "trigger"}, {"name": "Dance", "type": "trigger"}, {"name": "Fear", "type": "trigger"},
    {"name": "Win", "type": "trigger"}, {"name": "Die", "type": "trigger"}],
  "layers": [{"name": "Base", "default": "still", "states": [{"name": "still", "length": 1, "loop": true}]}]})";

// Fixture for one enemy at a time on a state machine that has triggers but no transitions. Nothing
// consumes a trigger there, so one that was set stays readable until a test or the animator resets
// it.
class EnemyAnimationTest : public EnemyWorld {
 protected:
  // Builds a live enemy from JSON text. The parameter is spliced in as raw JSON members, so a
  // caller can swap the name lists (Fear, Dance, Win), while Idle and Die stay fixed single names.
  Tarvix::EnemyAnimator& Spawn(const std::string& names = R"("Fear": ["Fear"], "Dance": ["Dance"], "Win": ["Win"])") {
    const std::string json = R"({"name": "Enemy", "components": [{"type": "EnemyAnimator"},
        {"type": "AnimationNamesInspector", )" + names + R"(, "Idle": "Idle", "Die": "Die"}],
        "children": [{"name": "Body", "components": [{"type": "Animator"}]}]})";
    // The counter gives each template its own path, so several calls within one test load separate
    // texts.
    engine::GameObject& copy = context->Instantiate(library->LoadText("prefabs/animated_" + std::to_string(++n_) + ".json", json));
    copy.SetActive(true);
    machine = copy.FindChild("Body")->GetComponent<engine::Animator>();
    // The controller has to be in place before a test calls Initialize, because that already sets
    // the Idle trigger on it.
    machine->SetController(engine::ParseAnimatorController(kTriggers, "triggers"));
    return *copy.GetComponent<Tarvix::EnemyAnimator>();
  }
  // Reads the trigger without clearing it, on the enemy spawned last; Spawn must have run first.
  bool Set(const char* trigger) const { return machine->IsTriggerSet(StringToHash(trigger)); }
  // Real seconds until the trigger is set (frames of 1/60 s), or -1 within `limit`.
  double SecondsUntil(const char* trigger, double limit = 12) {
    // Unscaled time is used so that the wait still advances at time scale 0.
    const double start = engine::Time::RealtimeSinceStartup();
    // The trigger is looked at only after a frame has run, so a result is up to one frame late,
    // and a trigger that was set beforehand is reported after one frame.
    while (engine::Time::RealtimeSinceStartup() - start < limit) {
      loop->RunFrames(1);
      if (Set(trigger)) return engine::Time::RealtimeSinceStartup() - start;
    }
    // No elapsed time can be negative, so tests may compare with -1 exactly.
    return -1;
  }

  // Not owned; it points into the newest copy, and each Spawn replaces it.
  engine::Animator* machine = nullptr;

 private:
  int n_ = 0;
};

// Covers two time scales with three seeds each, and two dances in every run, so the timer is also
// shown to start again after it has fired.
TEST_F(EnemyAnimationTest, DancesComeEveryThreeToFiveSecondsOfRealTimeAlsoWhenTheGameIsPaused) {
  for (float scale : {1.0f, 0.0f}) {
    for (std::uint64_t seed : {1u, 7u, 42u}) {
      SCOPED_TRACE(testing::Message() << "time scale " << scale << ", seed " << seed);
      // Seeding before the enemy exists makes the random pauses repeatable for each seed.
      engine::random::Seed(seed);
      Tarvix::EnemyAnimator& animator = Spawn();
      engine::Time::SetTimeScale(scale);
      animator.Initialize();
      EXPECT_TRUE(Set("Idle"));
      EXPECT_TRUE(animator.IsIdleTimerRunning());
      for (int dance = 0; dance < 2; ++dance) {
        const double after = SecondsUntil("Dance");
        EXPECT_GE(after, 3.0 - 1e-6);
        // The pause is noticed only at the end of a frame, so the longest one, 5 s, may be
        // measured as about 5.017 s.
        EXPECT_LE(after, 5.0 + 1.0 / 60 + 1e-6);
        // Without this the second wait would see the old trigger after one frame, about 0.017 s,
        // and fail the lower bound of 3 s.
        machine->ResetTrigger("Dance");
      }
      // The time scale is global to the game, so it goes back to 1 before the next enemy is
      // spawned.
      engine::Time::SetTimeScale(1);
    }
  }
}

TEST_F(EnemyAnimationTest, FearTwiceSetsOneTriggerAndIdleResumesTheDances) {
  Tarvix::EnemyAnimator& animator = Spawn();
  animator.Initialize();
  animator.PlayFear();
  EXPECT_TRUE(Set("Fear"));
  EXPECT_FALSE(animator.IsIdleTimerRunning());
  // Clears the first reaction, so that a second one would show up as a newly set trigger.
  machine->ResetTrigger("Fear");
  animator.PlayFear();
  EXPECT_FALSE(Set("Fear")) << "afraid already: no second reaction";
  // Eight seconds is longer than the longest pause of 5 s, so a timer that still ran would be
  // caught.
  EXPECT_EQ(SecondsUntil("Dance", 8), -1) << "no dancing while afraid";

  // Returning to idle is what ends the fear and starts the timer again.
  animator.PlayIdle();
  EXPECT_TRUE(animator.IsIdleTimerRunning());
  EXPECT_GT(SecondsUntil("Dance"), 0);
}

TEST_F(EnemyAnimationTest, AfterDeathNothingButAVictoryPlays) {
  Tarvix::EnemyAnimator& animator = Spawn();
  animator.Initialize();
  // Makes sure an Idle is pending before the death. Otherwise the later check that it is gone
  // would prove nothing.
  ASSERT_TRUE(Set("Idle"));
  animator.Deactivate();
  EXPECT_TRUE(animator.IsDied());
  EXPECT_TRUE(Set("Die"));
  EXPECT_FALSE(Set("Idle")) << "a pending idle cannot fire after death";

  // Both calls must be ignored now: neither may set its trigger, and PlayIdle may not restart the
  // timer.
  animator.PlayIdle();
  animator.PlayFear();
  EXPECT_FALSE(Set("Idle"));
  EXPECT_FALSE(Set("Fear"));
  EXPECT_FALSE(animator.IsIdleTimerRunning());
  EXPECT_EQ(SecondsUntil("Dance", 10), -1);

  // The victory is the one request that still gets through after death.
  animator.PlayWin();
  EXPECT_TRUE(Set("Win"));
}

TEST_F(EnemyAnimationTest, AnEmptyNameListIsReportedAndSetsNothing) {
  Tarvix::EnemyAnimator& animator = Spawn(R"("Fear": ["Fear"], "Dance": ["Dance"], "Win": [])");
  animator.Initialize();
  // Capturing starts after Initialize, so the single error counted below comes from PlayWin alone.
  engine::log::LogCapture log;
  animator.PlayWin();
  EXPECT_FALSE(Set("Win"));
  // Stops the test when nothing was logged, since the next line reads the first entry.
  ASSERT_EQ(log.Texts(engine::log::Level::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::log::Level::Error)[0].find("Win"), std::string::npos);
}

// The shipped skeleton-animated enemy, standing on a ground.
class EnemyFacadeTest : public EnemyWorld {};

// The list of clip names is reached through a static call but kept per running game. The test
// fills it in one game, looks at it from a second, and then returns to the first.
TEST_F(EnemyAnimationTest, TheClipNamesOfferedToEditorsAreTheirGamesOwn) {
  const std::string json = R"({"name": "Inspected", "components": [
      {"type": "AnimationNamesInspector", "_animator": {"path": "Body", "component": "Animator"}}],
      "children": [{"name": "Body", "components": [{"type": "Animator"}]}]})";
  engine::GameObject& copy = context->Instantiate(library->LoadText("prefabs/inspected.json", json));
  copy.SetActive(true);
  // The clip is called "wave" and its state "waving", so the expected result shows that clip names
  // are collected, not state names.
  copy.FindChild("Body")->GetComponent<engine::Animator>()->SetController(engine::ParseAnimatorController(
      R"({"name": "clips", "clips": [{"name": "wave", "length": 1, "curves": []}],
          "layers": [{"name": "Base", "default": "waving", "states": [{"name": "waving", "clip": "wave"}]}]})",
      "clips"));
  copy.GetComponent<Tarvix::AnimationNamesInspector>()->RefreshAnimatorClipsName();
  EXPECT_EQ(Tarvix::AnimationNamesInspector::AnimationNames(), std::vector<std::string>{"wave"});
  {
    // Constructing a second loop makes it the current one, so the static call now reaches that
    // game's own, still empty list.
    engine::Loop other;  // another game in the same process
    EXPECT_TRUE(Tarvix::AnimationNamesInspector::AnimationNames().empty());
    // The call returns a reference that can be written to; this entry must not turn up in the
    // first game's list.
    Tarvix::AnimationNamesInspector::AnimationNames() = {"elsewhere"};
  }
  // Makes the fixture's loop current again for the rest of the test, now that the other one is
  // gone.
  engine::Loop::Scope back(*loop);
  EXPECT_EQ(Tarvix::AnimationNamesInspector::AnimationNames(), std::vector<std::string>{"wave"});
}

// Follows one enemy through its three stages in order: the animation leads the physics bones, then
// the physics leads the drawn bones, then the ghost appears once the body has come to rest.
TEST_F(EnemyFacadeTest, AnimatedThenRagdollThenGhost) {
  // The level has no enemy points, so the enemy placed by hand below is the only one.
  StartLevel(LevelJson({}));
  engine::GameObject& enemy = context->Instantiate(library->Load("prefabs/enemy_rigged.json"), &level->GetGameObject());
  enemy.GetTransform().SetPosition({1, 0, 0});
  auto& facade = *enemy.GetComponent<Tarvix::EnemyFacade>();
  facade.Initialize();
  // Looked up while it is still a child of the enemy. It moves under the level when it rises, and
  // this path would no longer find it.
  engine::GameObject& ghost = *enemy.FindChild("Ghost");
  EXPECT_FALSE(ghost.ActiveSelf());
  EXPECT_TRUE(enemy.FindChild("Skeleton/Follow")->ActiveSelf());
  EXPECT_FALSE(enemy.FindChild("Skeleton/View")->ActiveSelf());
  EXPECT_FALSE(enemy.FindChild("Physics")->ActiveSelf());

  // Animated: the physics torso keeps to the animated torso bone.
  loop->RunFrames(60);
  engine::GameObject& torso = *enemy.FindChild("Physics/Torso");
  const engine::Vec3 bone = enemy.FindChild("Skeleton/Follow/FollowTorso")->GetTransform().Position();
  EXPECT_NEAR(torso.GetTransform().Position().x, bone.x, 1e-3f);
  EXPECT_NEAR(torso.GetTransform().Position().y, bone.y, 1e-3f);
  EXPECT_NEAR(bone.y, 0.7f, 0.05f) << "the hip of the standing skeleton";

  auto& skeleton = *enemy.FindChild("Skeleton")->GetComponent<engine::SkeletonRenderer>();
  ASSERT_NE(skeleton.FindIkConstraint("armIk"), nullptr);
  // The arm's IK pulls fully while the enemy is animated and must drop to 0 with the ragdoll, or
  // the constraint would go on shaping an arm that physics should move.
  EXPECT_EQ(skeleton.FindIkConstraint("armIk")->mix, 1.0f);
  facade.ActivateRagdoll({1.5f, 0});
  EXPECT_TRUE(enemy.GetComponent<Tarvix::EnemyAnimator>()->IsDied());
  EXPECT_EQ(skeleton.FindIkConstraint("armIk")->mix, 0.0f);
  // No frame has run since the switch, so gravity and joints have not changed the speed and an
  // exact comparison holds.
  EXPECT_EQ(torso.GetComponent<engine::Rigidbody2D>()->LinearVelocity(), engine::Vec2(1.5f, 0));
  // This only starts the wait; the ghost stays hidden until the body has settled.
  facade.ActivateGhost();

  loop->RunFrames(30);
  EXPECT_FALSE(ghost.ActiveSelf()) << "the body is still falling";
  // The drawn torso bone follows the ragdoll's torso.
  engine::GameObject& view = *enemy.FindChild("Skeleton/View/ViewTorso");
  EXPECT_NEAR(view.GetTransform().Position().x, torso.GetTransform().Position().x, 1e-3f);
  // Together with the 30 frames above this gives the body about seven seconds to fall and come to
  // rest.
  loop->RunFrames(400);
  EXPECT_LT(torso.GetTransform().Position().y, 0.5f) << "the body collapsed";
  EXPECT_TRUE(ghost.ActiveSelf()) << "risen once the body rests";
  EXPECT_EQ(ghost.Parent(), &level->GetGameObject());
}

}  // namespace
}  // namespace enemies_test
