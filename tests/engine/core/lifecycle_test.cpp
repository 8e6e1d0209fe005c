// The component lifecycle and the frame order, recorded into one trace.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::GameObject;
using Trace = std::vector<std::string>;

// Records every hook as "<name>.<hook>".
struct Recorder : engine::Component {
  Recorder(Trace& t, std::string n) : trace(t), name(std::move(n)) {}
  Trace& trace;
  std::string name;
  void Log(const char* hook) { trace.push_back(name + "." + hook); }
  void OnCreate() override { Log("Create"); }
  void OnEnable() override { Log("Enable"); }
  void OnStart() override { Log("Start"); }
  void OnFixedUpdate() override { Log("Fixed"); }
  void OnUpdate() override { Log("Update"); }
  void OnLateUpdate() override { Log("Late"); }
  void OnDisable() override { Log("Disable"); }
  void OnDestroy() override { Log("Destroy"); }
};

// An engine system that marks its phases in the same trace.
struct PhaseMarker : engine::LoopSystem {
  Trace* trace = nullptr;
  void FixedStep() override { trace->push_back("[physics]"); }
  void PointerEvents() override { trace->push_back("[pointer]"); }
  void Animate() override { trace->push_back("[animate]"); }
  void Render() override { trace->push_back("[render]"); }
};

// Waits on each kind of awaitable once and records where it resumed.
struct Waiter : engine::Component {
  explicit Waiter(Trace& t) : trace(t) {}
  Trace& trace;
  void OnStart() override {
    StartRoutine(Wait(&Waiter::Frame, "frame"));
    StartRoutine(Wait(&Waiter::FixedStep, "fixed"));
    StartRoutine(Wait(&Waiter::End, "end"));
    StartRoutine(Wait(&Waiter::Seconds, "seconds"));
    StartRoutine(Wait(&Waiter::Until, "until"));
    Invoke("call", 0, [this] { trace.push_back("invoke"); });
  }
  static engine::WaitAwaiter Frame() { return engine::NextFrame(); }
  static engine::WaitAwaiter FixedStep() { return engine::NextFixedStep(); }
  static engine::WaitAwaiter End() { return engine::EndOfFrame(); }
  static engine::WaitAwaiter Seconds() { return engine::Wait(0); }
  static engine::WaitAwaiter Until() { return engine::WaitUntil([] { return true; }); }
  engine::Routine Wait(engine::WaitAwaiter (*make)(), std::string what) {
    co_await make();
    trace.push_back("routine:" + what);
  }
};

TEST(Lifecycle, OneFrameRunsItsStepsInOrder) {
  Trace trace;
  engine::Loop loop;
  loop.System<PhaseMarker>().trace = &trace;
  engine::Scene& scene = loop.CreateScene("S");
  GameObject& a = scene.CreateObject("A");
  a.AddComponent<Recorder>(trace, "a");
  a.AddComponent<Waiter>(trace);
  EXPECT_EQ(trace, (Trace{"a.Create", "a.Enable"}));  // at once, on an active object
  trace.clear();

  loop.RunFrame(1.0 / 60);  // frame 1: exactly one fixed step
  // The waiter starts its routines with a.Start, before the first physics step.
  const Trace frame1 = {"a.Start",  "a.Fixed", "[physics]", "routine:fixed", "[pointer]",
                        "a.Update", "[animate]", "a.Late",  "[render]",      "routine:end"};
  EXPECT_EQ(trace, frame1);
  trace.clear();

  loop.RunFrame(1.0 / 60);  // frame 2
  // Frame, seconds and condition waits and delayed calls from frame 1 resume after the updates.
  const Trace frame2 = {"a.Fixed",         "[physics]",     "[pointer]", "a.Update", "routine:frame",
                        "routine:seconds", "routine:until", "invoke",    "[animate]", "a.Late",
                        "[render]"};
  EXPECT_EQ(trace, frame2);
}

TEST(Lifecycle, FixedStepsFollowTheAccumulatorAndTimeScale) {
  Trace trace;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  scene.CreateObject("A").AddComponent<Recorder>(trace, "a");
  auto fixedCount = [&] { return std::count(trace.begin(), trace.end(), "a.Fixed"); };

  struct Case {
    double delta;
    float scale;
    long fixedSteps;
  };
  const Case cases[] = {
      {1.0 / 60, 1, 1}, {1.0 / 120, 1, 0}, {1.0 / 120, 1, 1},  // half steps add up
      {1.0 / 30, 1, 2}, {1.0 / 60, 0, 0},  {1.0, 1, 20},       // a long frame is capped at 1/3 s
      {1.0 / 60, 2, 2},
  };
  for (const Case& c : cases) {
    trace.clear();
    engine::Time::SetTimeScale(c.scale);
    loop.RunFrame(c.delta);
    EXPECT_EQ(fixedCount(), c.fixedSteps) << "delta " << c.delta << " scale " << c.scale;
  }
}

TEST(Lifecycle, InactiveTemplatesAreCreatedOnFirstActivation) {
  Trace trace;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  GameObject& root = scene.CreateObject("Template");
  root.SetActive(false);
  GameObject& child = root.CreateChild("Child");
  root.AddComponent<Recorder>(trace, "root");
  child.AddComponent<Recorder>(trace, "child");
  Recorder& disabled = child.AddComponent<Recorder>(trace, "off");
  disabled.SetEnabled(false);
  loop.RunFrames(2);
  EXPECT_TRUE(trace.empty());

  root.SetActive(true);
  // Parents before children; a disabled component is created but not enabled.
  EXPECT_EQ(trace, (Trace{"root.Create", "root.Enable", "child.Create", "child.Enable", "off.Create"}));
  trace.clear();

  root.SetActive(false);
  root.SetActive(true);  // created once only
  EXPECT_EQ(trace, (Trace{"root.Disable", "child.Disable", "root.Enable", "child.Enable"}));
  trace.clear();

  disabled.SetEnabled(true);
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace[0], "off.Enable");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "root.Start"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "off.Start"), 1);
}

TEST(Lifecycle, DestroyRunsDisableThenDestroyAtTheEndOfTheFrame) {
  Trace trace;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  GameObject& a = scene.CreateObject("A");
  a.AddComponent<Recorder>(trace, "a");
  a.CreateChild("B").AddComponent<Recorder>(trace, "b");
  GameObject& never = scene.CreateObject("Never");
  never.SetActive(false);
  never.AddComponent<Recorder>(trace, "never");
  loop.RunFrame(1.0 / 60);
  trace.clear();

  struct Destroyer : engine::Component {
    GameObject* target;
    explicit Destroyer(GameObject* t) : target(t) {}
    void OnUpdate() override { engine::Destroy(*target); }
  };
  scene.CreateObject("D").AddComponent<Destroyer>(&a);
  engine::Destroy(never);
  loop.RunFrame(1.0 / 60);
  // Frame work first, then the destroys; the never-created component gets no hooks.
  const Trace expected = {"a.Fixed",   "b.Fixed",   "a.Update",  "b.Update",  "a.Late",
                          "b.Late",    "a.Disable", "b.Disable", "a.Destroy", "b.Destroy"};
  EXPECT_EQ(trace, expected);
}

TEST(Lifecycle, ComponentsAddedDuringAFrameStartBeforeTheirFirstUpdate) {
  Trace trace;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  struct Spawner : engine::Component {
    Trace* trace;
    explicit Spawner(Trace* t) : trace(t) {}
    bool done = false;
    void OnUpdate() override {
      if (done) return;
      done = true;
      GetGameObject().AddComponent<Recorder>(*trace, "late");
    }
  };
  scene.CreateObject("A").AddComponent<Spawner>(&trace);
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace, (Trace{"late.Create", "late.Enable"}));  // it joins next frame
  trace.clear();
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace, (Trace{"late.Start", "late.Fixed", "late.Update", "late.Late"}));
}

// Each per-frame hook reaches only the components whose class overrides it,
// in the order they became live, through classes that inherit an override
// and through disabling and enabling again in the middle of a walk.
TEST(Lifecycle, HooksReachTheirOverridersInTheOrderTheyBecameLive) {
  Trace trace;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  struct Plain : engine::Component {};  // overrides no hook
  struct UpdateOnly : engine::Component {
    UpdateOnly(Trace& t, std::string n) : trace(t), name(std::move(n)) {}
    Trace& trace;
    std::string name;
    engine::Component* toggle = nullptr;  // disabled and enabled again from this one's update
    void OnUpdate() override {
      trace.push_back(name + ".Update");
      if (toggle != nullptr) {
        toggle->SetEnabled(false);
        toggle->SetEnabled(true);
        toggle = nullptr;
      }
    }
  };
  struct Inherits : UpdateOnly {  // its base's override is its own
    using UpdateOnly::UpdateOnly;
  };
  GameObject& o = scene.CreateObject("O");
  o.AddComponent<Plain>();
  auto& first = o.AddComponent<UpdateOnly>(trace, "first");
  o.AddComponent<Plain>();
  o.AddComponent<Recorder>(trace, "all");
  auto& third = o.AddComponent<Inherits>(trace, "third");
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace, (Trace{"all.Create", "all.Enable", "all.Start", "all.Fixed", "first.Update", "all.Update",
                          "third.Update", "all.Late"}));
  for (int frame = 0; frame < 2; ++frame) {
    trace.clear();
    loop.RunFrame(1.0 / 60);
    EXPECT_EQ(trace, (Trace{"all.Fixed", "first.Update", "all.Update", "third.Update", "all.Late"})) << frame;
  }
  // The first one, toggled by the third during the walk, moves to the end:
  // not called again in this walk, last from the next frame on.
  third.toggle = &first;
  trace.clear();
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace, (Trace{"all.Fixed", "first.Update", "all.Update", "third.Update", "all.Late"}));
  trace.clear();
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace, (Trace{"all.Fixed", "all.Update", "third.Update", "first.Update", "all.Late"}));
  o.SetActive(false);
  o.SetActive(true);
  trace.clear();
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace, (Trace{"all.Fixed", "first.Update", "all.Update", "third.Update", "all.Late"}))
      << "the object switched off and on: its components live again in their order";
}

TEST(Lifecycle, AnExceptionInOneComponentDoesNotStopTheOthers) {
  Trace trace;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  struct Broken : engine::Component {
    void OnUpdate() override { throw std::runtime_error("bad template"); }
  };
  scene.CreateObject("Broken").AddComponent<Broken>();
  scene.CreateObject("Fine").AddComponent<Recorder>(trace, "fine");
  engine::log::LogCapture capture;
  loop.RunFrames(2);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "fine.Update"), 2);
  const auto errors = capture.Texts(engine::log::Level::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("OnUpdate of Broken ("), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Broken): bad template"), std::string::npos) << errors[0];
}

TEST(Lifecycle, UnloadingASceneDestroysItsObjectsWithTheirHooks) {
  Trace trace;
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Level");
  scene.CreateObject("A").AddComponent<Recorder>(trace, "a");
  loop.RunFrame(1.0 / 60);
  trace.clear();
  loop.UnloadScene(scene);
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace.back(), "a.Destroy");
  EXPECT_EQ(loop.FindScene("Level"), nullptr);
  EXPECT_TRUE(loop.Scenes().empty());
}

}  // namespace
