// The animation state machine: triggers, Play, state information, exit
// times, clips posing children, cross-fades, behaviours, freezing, loading.

#include "engine/anim/anim_assets.h"
#include "engine/anim/anim_system.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Animator;
using engine::AnimatorStateInfo;

// idle (2 s loop, turns Arm 0 -> 90 -> 0) --Close--> close (0.5 s, Arm at 180)
// close --exit time 1--> idle;  close --Idle--> idle;  Any --Die--> die.
constexpr const char* kController = R"({
  "name": "screen",
  "parameters": [{"name": "Close", "type": "trigger"}, {"name": "Idle", "type": "trigger"},
                 {"name": "Die", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 1}],
  "clips": [
    {"name": "idle", "length": 2, "loop": true,
     "curves": [{"path": "Arm", "property": "rotation", "keys": [[0, 0], [1, 90], [2, 0]]}]},
    {"name": "close", "length": 0.5,
     "curves": [{"path": "Arm", "property": "rotation", "keys": [[0, 180]]},
                {"path": "Arm", "property": "active", "keys": [[0, 1], [0.4, 0]]}]}
  ],
  "layers": [{
    "name": "Base", "default": "idle",
    "states": [{"name": "idle", "clip": "idle"}, {"name": "close", "clip": "close"},
               {"name": "die", "length": 3}],
    "transitions": [
      {"from": "idle", "to": "close", "conditions": [{"parameter": "Close"}], "duration": 0.2},
      {"from": "close", "to": "idle", "conditions": [{"parameter": "Idle"}]},
      {"from": "close", "to": "idle", "exitTime": 1},
      {"from": "Any", "to": "die", "conditions": [{"parameter": "Die"}]}
    ]
  }]
})";

using Trace = std::vector<std::string>;

struct Recorder : engine::StateMachineBehaviour {
  Recorder(Trace& t, std::string n) : trace(t), name(std::move(n)) {}
  Trace& trace;
  std::string name;
  void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { trace.push_back("enter " + name); }
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { trace.push_back("exit " + name); }
  void OnDestroy() override { trace.push_back("destroy " + name); }
};

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    // Built under an inactive root so the animator is created with its controller.
    root_ = &scene_.CreateObject("Panel");
    root_->SetActive(false);
    arm_ = &root_->CreateChild("Arm");
    animator_ = &root_->AddComponent<Animator>();
    animator_->SetController(engine::ParseAnimatorController(kController, "screen.json"));
  }
  void Start() { root_->SetActive(true); }
  bool In(const char* state) const { return animator_->GetCurrentAnimatorStateInfo(0).IsName(state); }
  float ArmRotation() const { return arm_->GetTransform().LocalRotation(); }

  engine::Loop loop_;
  engine::Scene& scene_ = loop_.CreateScene("test");
  engine::GameObject* root_;
  engine::GameObject* arm_;
  Animator* animator_;
};

TEST(StringToHash, IsStableAndMatchesNames) {
  // Fixed values: code may store them, and they must not change between runs or builds.
  static_assert(engine::StringToHash("Close") == -846811965);
  static_assert(engine::StringToHash("help_idle") == -1495878387);
  EXPECT_NE(engine::StringToHash("help"), engine::StringToHash("help_idle"));
}

TEST_F(AnimatorTest, TriggerFiresItsTransitionAndIsConsumed) {
  Start();
  loop_.RunFrames(1);
  ASSERT_TRUE(In("idle"));
  animator_->SetTrigger(engine::StringToHash("Close"));  // by hash, as screens do
  loop_.RunFrames(1);
  EXPECT_TRUE(In("close"));
  EXPECT_FALSE(animator_->IsTriggerSet(engine::StringToHash("Close")));
  EXPECT_TRUE(animator_->IsInTransition(0));
}

TEST_F(AnimatorTest, StateLengthAndLoopReadBack) {
  Start();
  AnimatorStateInfo idle = animator_->GetCurrentAnimatorStateInfo(0);
  EXPECT_FLOAT_EQ(idle.length, 2.0f);
  EXPECT_TRUE(idle.loop);
  animator_->Play("close");
  AnimatorStateInfo close = animator_->GetCurrentAnimatorStateInfo(0);
  EXPECT_FLOAT_EQ(close.length, 0.5f);
  EXPECT_FALSE(close.loop);
  loop_.RunFrames(15);  // a quarter second
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);
  animator_->Play("die");
  EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).length, 3.0f);  // a state without a clip
}

TEST_F(AnimatorTest, PendingTriggerFiresLaterUnlessReset) {
  // "Idle" is set while no transition from idle listens for it: it waits.
  struct Case {
    bool reset;
    const char* expected;
  };
  for (const Case c : {Case{false, "idle"}, Case{true, "close"}}) {
    SCOPED_TRACE(c.reset ? "reset" : "kept");
    animator_->Play("idle");
    Start();
    animator_->SetTrigger("Idle");
    loop_.RunFrames(3);
    ASSERT_TRUE(In("idle"));
    if (c.reset) animator_->ResetTrigger("Idle");
    animator_->SetTrigger("Close");
    loop_.RunFrames(2);  // close, then (if still set) straight back on the pending Idle
    EXPECT_TRUE(In(c.expected));
  }
}

TEST_F(AnimatorTest, PlayChangesStateAtOnceAndRefusesUnknownNames) {
  Start();
  animator_->Play("die");
  EXPECT_TRUE(In("die"));
  EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);

  engine::log::LogCapture log;
  animator_->Play("jmup");
  EXPECT_TRUE(In("die"));
  ASSERT_EQ(log.Texts(engine::log::Level::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::log::Level::Error)[0].find("Panel"), std::string::npos);

  animator_->SetTrigger("NoSuchTrigger");
  EXPECT_EQ(log.Texts(engine::log::Level::Warning).size(), 1u);
}

TEST_F(AnimatorTest, ExitTimeReturnsAfterTheStateLength) {
  Start();
  animator_->Play("close");
  loop_.RunFrames(28);  // 0.467 s of 0.5
  EXPECT_TRUE(In("close"));
  loop_.RunFrames(4);
  EXPECT_TRUE(In("idle"));
}

TEST_F(AnimatorTest, ClipsPoseChildrenAndCrossFade) {
  Start();
  loop_.RunFrames(30);  // half way up the idle swing
  EXPECT_NEAR(ArmRotation(), 45.0f, 0.5f);

  animator_->SetTrigger("Close");
  loop_.RunFrames(6);  // half of the 0.2 s fade from about 48 toward 180
  const float mid = ArmRotation();
  EXPECT_GT(mid, 100.0f);
  EXPECT_LT(mid, 130.0f);
  loop_.RunFrames(12);
  EXPECT_FLOAT_EQ(ArmRotation(), 180.0f);
  EXPECT_TRUE(arm_->ActiveSelf());
  loop_.RunFrames(10);  // past 0.4 s into close: the stepped key switches Arm off
  EXPECT_FALSE(arm_->ActiveSelf());
}

TEST_F(AnimatorTest, DisabledAnimatorFreezesPoseAndState) {
  Start();
  loop_.RunFrames(20);
  animator_->SetEnabled(false);
  const float frozen = ArmRotation();
  const float t = animator_->GetCurrentAnimatorStateInfo(0).normalizedTime;
  animator_->SetTrigger("Close");
  loop_.RunFrames(30);
  EXPECT_FLOAT_EQ(ArmRotation(), frozen);
  EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
  EXPECT_TRUE(In("idle"));
  animator_->SetEnabled(true);
  loop_.RunFrames(1);
  EXPECT_TRUE(In("close"));  // the trigger waited
}

TEST_F(AnimatorTest, BehavioursHearEnterExitInOrderAndDestroyWithoutExit) {
  Trace trace;
  animator_->AddBehaviour(0, "idle", std::make_unique<Recorder>(trace, "idle"));
  animator_->AddBehaviour(0, "close", std::make_unique<Recorder>(trace, "close"));
  Start();  // the default state is entered on first enable
  EXPECT_EQ(trace, (Trace{"enter idle"}));

  animator_->SetTrigger("Close");
  loop_.RunFrames(1);
  EXPECT_EQ(trace, (Trace{"enter idle", "exit idle", "enter close"}));

  trace.clear();
  animator_->Play("close");  // re-entering the current state exits and enters it again
  EXPECT_EQ(trace, (Trace{"exit close", "enter close"}));

  trace.clear();
  engine::Destroy(*root_);
  loop_.RunFrames(1);
  EXPECT_EQ(trace, (Trace{"destroy idle", "destroy close"}));
}

TEST(AnimatorBehaviours, RegisteredTypesAreMadeFromTheirFields) {
  static float seenDelay = -1;
  struct Player : engine::StateMachineBehaviour {};
  engine::RegisterStateBehaviour("TestDelayPlayer", [](const engine::BehaviourDef& def) {
    seenDelay = def.GetFloat("_delayBeforePlay", 0);
    return std::make_unique<Player>();
  });
  engine::Loop loop;
  auto& go = loop.CreateScene("s").CreateObject("Pet");
  auto& a = go.AddComponent<Animator>();
  a.SetController(engine::ParseAnimatorController(R"({"layers": [{"states": [
      {"name": "help", "behaviours": [{"type": "TestDelayPlayer", "_delayBeforePlay": 0.25}]}]}]})",
                                                  "pet.json"));
  EXPECT_FLOAT_EQ(seenDelay, 0.25f);
  EXPECT_NE(a.GetBehaviour<Player>(), nullptr);
}

TEST(AnimatorLoading, BadContentNamesFilePathAndExpectation) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"layers": []})", "pet.json: /layers: expected at least one layer"},
      {R"({"layers": [{"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "jmup",
          "exitTime": 1}]}]})",
       "pet.json: /layers/0/transitions/0/to: expected the name of a state of layer 'Layer 0'"},
      {R"({"layers": [{"states": [{"name": "a"}, {"name": "b"}], "transitions": [{"from": "a", "to": "b"}]}]})",
       "pet.json: /layers/0/transitions/0: expected a transition with conditions or an exitTime"},
      {R"({"parameters": [{"name": "x", "type": "trigger"}], "layers": [{"states": [{"name": "a"}],
          "transitions": [{"to": "a", "conditions": [{"parameter": "x", "mode": "greater"}]}]}]})",
       "/layers/0/transitions/0/conditions/0/mode: expected if or ifnot"},
      {R"({"clips": [{"name": "c", "length": 1, "curves": [{"property": "spin", "keys": [[0, 1]]}]}],
          "layers": [{"states": [{"name": "a", "clip": "c"}]}]})",
       "/clips/0/curves/0/property: expected one of position.x"},
      {R"({"clips": [{"name": "c", "length": 1, "curves": [{"property": "rotation",
          "keys": [[0.5, 1], [0.2, 3]]}]}], "layers": [{"states": [{"name": "a"}]}]})",
       "/clips/0/curves/0/keys/1: expected key times in ascending order"},
      {R"({"layers": [{"states": [{"name": "a"}]}], )", "pet.json: not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      engine::ParseAnimatorController(c.json, "pet.json");
      ADD_FAILURE() << "loaded";
    } catch (const engine::AnimAssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnimatorLoading, AssetNamesStayInsideTheAnimFolder) {
  for (const char* name : {"../project.json", "/etc/passwd", "a/../../x.json", ""}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(engine::LoadAnimatorController(name), engine::AnimAssetError);
  }
}

}  // namespace
