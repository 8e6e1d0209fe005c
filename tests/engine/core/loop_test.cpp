// The loop as a whole: systems' order, determinism of headless runs, quitting.

#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

#include <gtest/gtest.h>

namespace {

struct Named : engine::LoopSystem {
  std::vector<std::string>* trace = nullptr;
  std::string name;
  int order = 0;
  int Order() const override { return order; }
  void Render() override { trace->push_back(name); }
};
struct Late : Named {};
struct Early : Named {};

TEST(Loop, SystemsRunByOrderAndAreMadeOnFirstUse) {
  std::vector<std::string> trace;
  engine::Loop loop;
  EXPECT_EQ(engine::Loop::Current(), &loop);
  auto& late = loop.System<Late>();
  late.trace = &trace, late.name = "late", late.order = 10;
  auto early = std::make_unique<Early>();
  early->trace = &trace, early->name = "early", early->order = -10;
  loop.AddSystem(std::move(early));
  EXPECT_EQ(&loop.System<Late>(), &late);  // made once
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace, (std::vector<std::string>{"early", "late"}));
}

// Makes systems of several types the first time its BeginFrame runs, the
// way a component's first use makes the system it needs in the middle of a frame.
template <int N>
struct Made : engine::LoopSystem {
  std::vector<std::string>* trace = nullptr;
  void Render() override { trace->push_back("made" + std::to_string(N)); }
};
struct Maker : engine::LoopSystem {
  std::vector<std::string>* trace = nullptr;
  engine::Loop* loop = nullptr;
  void BeginFrame() override {
    if (loop->FindSystem<Made<0>>() != nullptr) return;
    loop->System<Made<0>>().trace = trace;
    loop->System<Made<1>>().trace = trace;
    loop->System<Made<2>>().trace = trace;
    loop->System<Made<3>>().trace = trace;
  }
  void Render() override { trace->push_back("maker"); }
};

TEST(Loop, SystemsMadeDuringAPhaseJoinFromTheNextPhase) {
  std::vector<std::string> trace;
  engine::Loop loop;
  auto& maker = loop.System<Maker>();
  maker.trace = &trace, maker.loop = &loop;
  loop.RunFrame(1.0 / 60);  // made in BeginFrame; they draw in this frame's Render
  EXPECT_EQ(trace, (std::vector<std::string>{"maker", "made0", "made1", "made2", "made3"}));

  // Replacing a system frees the old one only at the end of the frame.
  auto replacement = std::make_unique<Made<0>>();
  replacement->trace = &trace;
  Made<0>* const replaced = loop.FindSystem<Made<0>>();
  Made<0>* const added = replacement.get();
  loop.AddSystem(std::move(replacement));
  EXPECT_NE(replaced, added);
  EXPECT_EQ(loop.FindSystem<Made<0>>(), added);  // asked before, answered anew
  EXPECT_EQ(loop.FindSystem<Made<4>>(), nullptr);
  Made<4>& made = loop.System<Made<4>>();
  EXPECT_EQ(loop.FindSystem<Made<4>>(), &made);  // a miss is not kept past the add
  made.trace = &trace;
  trace.clear();
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(trace.size(), 6u);
}

// Walks with random steps; two runs with one seed must walk the same way.
struct Walker : engine::Component {
  float x = 0;
  void OnUpdate() override { x += engine::random::Range(-1.0f, 1.0f) * engine::Time::DeltaTime(); }
};

float WalkWithSeed(std::uint64_t seed, int frames) {
  engine::random::Seed(seed);
  engine::Loop loop;
  auto& walker = loop.CreateScene("S").CreateObject("W").AddComponent<Walker>();
  loop.RunFrames(frames);
  return walker.x;
}

TEST(Loop, HeadlessRunsWithOneSeedAreTheSameRun) {
  EXPECT_EQ(WalkWithSeed(11, 300), WalkWithSeed(11, 300));
  EXPECT_NE(WalkWithSeed(11, 300), WalkWithSeed(12, 300));
}

TEST(Loop, HeadlessClockAdvancesByTheFixedFrameDelta) {
  engine::Loop loop({.headlessFrameDelta = 0.02});
  loop.RunFrames(50);
  EXPECT_EQ(engine::Time::FrameCount(), 50u);
  EXPECT_NEAR(engine::Time::TimeSinceStart(), 1.0, 1e-9);
  EXPECT_NEAR(engine::Time::RealtimeSinceStartup(), 1.0, 1e-9);
  EXPECT_NEAR(engine::Time::FixedTime(), 1.0, 1.0 / 60);
}

TEST(Loop, QuitStopsTheRun) {
  engine::Loop loop;
  struct Quitter : engine::Component {
    void OnUpdate() override {
      if (engine::Time::FrameCount() == 5) GetLoop().Quit();
    }
  };
  loop.CreateScene("S").CreateObject("Q").AddComponent<Quitter>();
  loop.RunFrames(100);
  EXPECT_EQ(engine::Time::FrameCount(), 5u);
  int frames = 0;
  loop.RunRealtime([&] { return ++frames < 3; });  // already quitting: returns at once
  EXPECT_EQ(engine::Time::FrameCount(), 5u);
}

TEST(Loop, ActiveSceneIsTheChosenOneElseTheLatestLoaded) {
  engine::Loop loop;
  EXPECT_EQ(loop.ActiveScene(), nullptr);
  engine::Scene& hub = loop.CreateScene("Hub");
  engine::Scene& game = loop.CreateScene("Game");
  EXPECT_EQ(loop.ActiveScene(), &game);
  loop.SetActiveScene(hub);
  EXPECT_EQ(loop.ActiveScene(), &hub);
  loop.UnloadScene(hub);
  loop.RunFrame(1.0 / 60);
  EXPECT_EQ(loop.ActiveScene(), &game);
}

TEST(Loop, RejectsBadTimeScales) {
  engine::Loop loop;
  engine::Time::SetTimeScale(-1);
  engine::Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

}  // namespace
