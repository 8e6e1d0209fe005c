// Timed routines and named delayed calls.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

#include <gtest/gtest.h>

namespace {

using engine::Routine;

// Routines and delayed calls are started through a component, so the tests need a concrete one; it
// has no behaviour of its own.
struct Host : engine::Component {};

// The members are initialised in declaration order and each is built from the one before: loop,
// scene, object, host. Keep that order. Routines started on the host write to trace, and the tests
// read the order and timing of resumption from it.
class Routines : public ::testing::Test {
 protected:
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  engine::GameObject& object = scene.CreateObject("Host");
  Host& host = object.AddComponent<Host>();
  std::vector<std::string> trace;

  // The name is taken by value so that the coroutine keeps its own copy across waits; a reference
  // to the caller's temporary would dangle after the first one. The loop has no end, so the
  // routine runs until it is stopped from outside. It records once at the start and once per frame
  // resumed.
  Routine Ticker(std::string name) {
    for (;;) {
      trace.push_back(name);
      co_await engine::NextFrame();
    }
  }
  Routine WaitThen(double seconds, bool realtime, std::string name) {
    if (realtime) {
      co_await engine::WaitRealtime(seconds);
    } else {
      co_await engine::Wait(seconds);
    }
    trace.push_back(name);
  }
  // The frame on which `name` was recorded, or -1.
  long FrameOf(const std::string& name) {
    for (std::size_t i = 0; i < trace.size(); ++i) {
      // The "@" is part of the match so that "c1" cannot match an entry such as "c10@5". For
      // "c3@30" the number starts at index 3, which gives 30.
      if (trace[i].rfind(name + "@", 0) == 0) return std::stol(trace[i].substr(name.size() + 1));
    }
    return -1;
  }
  Routine Stamp(double seconds, bool realtime, std::string name) {
    if (realtime) {
      co_await engine::WaitRealtime(seconds);
    } else {
      co_await engine::Wait(seconds);
    }
    trace.push_back(name + "@" + std::to_string(engine::Time::FrameCount()));
  }
};

TEST_F(Routines, RunAtOnceUpToTheirFirstWait) {
  auto h = host.StartRoutine(Ticker("t"));
  EXPECT_EQ(trace, (std::vector<std::string>{"t"}));
  EXPECT_TRUE(host.IsRunning(h));
  loop.RunFrames(3);
  // One entry comes from StartRoutine itself and three from the frames. The same count after the
  // stop shows that no further resumption took place.
  EXPECT_EQ(trace.size(), 4u);
  host.StopRoutine(h);
  EXPECT_FALSE(host.IsRunning(h));
  loop.RunFrames(3);
  EXPECT_EQ(trace.size(), 4u);
}

TEST_F(Routines, WaitsResumeOnTheFirstFrameAtOrPastTheirTime) {
  // At 60 frames per second a frame is 1/60 s; frame N ends at N/60 s.
  struct Case {
    double seconds;
    long frame;
  };
  // Zero and negative waits still take one frame. A wait of 0.5 s is 30 frames, and 1.01 s is 60.6
  // frames, which rounds up to 61.
  const Case cases[] = {{0, 1}, {-1, 1}, {1.0 / 60, 1}, {0.5, 30}, {1.0, 60}, {1.01, 61}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    host.StartRoutine(Stamp(cases[i].seconds, false, "c" + std::to_string(i)));
  }
  loop.RunFrames(70);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(FrameOf("c" + std::to_string(i)), cases[i].frame) << "wait " << cases[i].seconds;
  }
}

TEST_F(Routines, ScaledWaitsFreezeAtTimeScaleZeroWhileRealTimeWaitsRun) {
  host.StartRoutine(WaitThen(0.5, false, "scaled"));
  host.StartRoutine(WaitThen(0.5, true, "real"));
  engine::Time::SetTimeScale(0);
  // At the default 1/60 s, 120 frames are two seconds of real time, well past the 0.5 s wait,
  // while scaled time stays at 0.
  loop.RunFrames(120);
  EXPECT_EQ(trace, (std::vector<std::string>{"real"}));
  EXPECT_DOUBLE_EQ(engine::Time::TimeSinceStart(), 0.0);
  engine::Time::SetTimeScale(1);
  // The scaled wait still has its whole 0.5 s to go, which is 30 frames. The extra frame keeps the
  // test from depending on how the added deltas round.
  loop.RunFrames(31);
  EXPECT_EQ(trace, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(Routines, EndWithDeactivationAndDestruction) {
  engine::GameObject& child = object.CreateChild("Child");
  Host& childHost = child.AddComponent<Host>();
  host.StartRoutine(Ticker("parent"));
  auto h = childHost.StartRoutine(Ticker("child"));
  object.SetActive(false);  // deactivating the parent ends the child's routines too
  EXPECT_FALSE(childHost.IsRunning(h));
  object.SetActive(true);  // and they do not come back
  // Drops the entries both tickers wrote when they started, so anything found afterwards would
  // come from a routine that had survived.
  trace.clear();
  loop.RunFrames(2);
  EXPECT_TRUE(trace.empty());

  host.StartRoutine(Ticker("again"));
  engine::Destroy(object);
  loop.RunFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"again", "again"}));  // started, then frame 1; gone after
  // An empty trace alone could also mean a routine that is merely suspended; the count shows that
  // the scheduler holds none.
  EXPECT_EQ(loop.GetScheduler().RunningCount(), 0u);
}

TEST_F(Routines, DisablingTheComponentKeepsItsRoutines) {
  host.StartRoutine(Ticker("t"));
  host.SetEnabled(false);
  loop.RunFrames(2);
  // The three entries are the start and two frames. Disabling the component differs here from
  // deactivating its object, which ends the routines.
  EXPECT_EQ(trace.size(), 3u);
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefused) {
  object.SetActive(false);
  engine::log::LogCapture capture;
  auto h = host.StartRoutine(Ticker("t"));
  EXPECT_FALSE(h);
  // Calling Ticker only creates the routine; its body first runs inside StartRoutine. A refusal
  // therefore leaves even the first entry unwritten.
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "Routine not started: object 'Host' is inactive"));
}

TEST_F(Routines, AwaitAnotherRoutineAndSeeItsException) {
  auto inner = [this](std::string name, bool fail) -> Routine {
    trace.push_back(name + ":begin");
    co_await engine::NextFrame();
    if (fail) throw std::runtime_error("inner failed");
    trace.push_back(name + ":end");
  };
  // A coroutine lambda's captures live in the lambda object, not in the coroutine. The lambda is
  // therefore kept in a named local that outlives the run, and it holds its own copy of inner.
  // Starting a temporary lambda would leave the captures dangling after the first wait.
  auto outer = [this, inner]() -> Routine {
    co_await inner("a", false);
    trace.push_back("between");
    try {
      // The exception leaves inner after its wait, a frame later, and is rethrown out of this
      // co_await, so an ordinary try block around it works.
      co_await inner("b", true);
    } catch (const std::runtime_error& e) {
      trace.push_back(std::string("caught:") + e.what());
    }
    co_await inner("c", true);  // not caught: ends the routine, logged
    trace.push_back("unreachable");
  };
  engine::log::LogCapture capture;
  host.StartRoutine(outer());
  loop.RunFrames(5);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:begin", "a:end", "between", "b:begin", "caught:inner failed",
                                             "c:begin"}));
  ASSERT_EQ(capture.Texts(engine::log::Level::Error).size(), 1u);
  EXPECT_NE(capture.Texts(engine::log::Level::Error)[0].find("a routine of Host"), std::string::npos);
  EXPECT_EQ(loop.GetScheduler().RunningCount(), 0u);
}

TEST_F(Routines, StoppingARoutineWhileItAwaitsAnotherEndsBoth) {
  bool innerDestroyed = false;
  struct Flag {
    bool* f;
    ~Flag() { *f = true; }
  };
  auto inner = [&]() -> Routine {
    // Destroying a suspended coroutine destroys its locals, so this destructor reveals when the
    // inner routine is really freed.
    Flag flag{&innerDestroyed};
    for (;;) co_await engine::NextFrame();
  };
  auto outer = [&]() -> Routine { co_await inner(); };
  auto h = host.StartRoutine(outer());
  loop.RunFrames(2);
  host.StopRoutine(h);
  // Checked without running another frame: StopRoutine has to free the awaited routine before it
  // returns.
  EXPECT_TRUE(innerDestroyed);
  EXPECT_EQ(loop.GetScheduler().RunningCount(), 0u);
}

TEST_F(Routines, ARoutineCanStopItselfAndOthersMidway) {
  // The handle exists only once StartRoutine returns, so the lambda captures this variable by
  // reference. Its first wait matters: without it, StopRoutine would run while the handle was
  // still empty.
  engine::RoutineHandle self;
  auto selfStopper = [&]() -> Routine {
    co_await engine::NextFrame();
    host.StopRoutine(self);
    trace.push_back("after stop");  // runs on until the next wait, then ends
    co_await engine::NextFrame();
    trace.push_back("never");
  };
  self = host.StartRoutine(selfStopper());
  loop.RunFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"after stop"}));
  EXPECT_EQ(loop.GetScheduler().RunningCount(), 0u);
}

TEST_F(Routines, WaitUntilAndEndOfFrameAndFixedStep) {
  int counter = 0;
  auto until = [&]() -> Routine {
    co_await engine::WaitUntil([&] { return counter >= 3; });
    trace.push_back("until@" + std::to_string(engine::Time::FrameCount()));
  };
  auto fixed = [&]() -> Routine {
    for (int i = 0; i < 2; ++i) co_await engine::NextFixedStep();
    trace.push_back("fixed@" + std::to_string(engine::Time::FrameCount()));
  };
  host.StartRoutine(until());
  host.StartRoutine(fixed());
  for (int i = 0; i < 5; ++i) {
    // Raised before the frame runs, so the counter reaches 3 in time for frame 3 and the condition
    // is met there.
    ++counter;
    loop.RunFrame(1.0 / 60);
  }
  EXPECT_EQ(FrameOf("until"), 3);
  // Each 1/60 s frame is expected to run one fixed step, so the second step falls in frame 2.
  EXPECT_EQ(FrameOf("fixed"), 2);
}

TEST_F(Routines, DelayedCallsFireOnceCanBeCancelledAndEndWithDestruction) {
  host.Invoke("a", 0.1, [&] { trace.push_back("a"); });
  host.Invoke("b", 0.1, [&] { trace.push_back("b"); });
  EXPECT_TRUE(host.IsInvoking("a"));
  host.CancelInvoke("b");
  EXPECT_FALSE(host.IsInvoking("b"));
  object.SetActive(false);  // delayed calls survive deactivation
  // The delay of 0.1 s is 6 frames. The remaining four would show a second firing.
  loop.RunFrames(10);
  EXPECT_EQ(trace, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(host.IsInvoking("a"));

  object.SetActive(true);
  host.Invoke("c", 0.1, [&] { trace.push_back("c"); });
  // The object goes at the end of the next frame, long before "c" is due in the sixth, so the
  // pending call has to go with it.
  engine::Destroy(object);
  loop.RunFrames(10);
  EXPECT_EQ(trace, (std::vector<std::string>{"a"}));
}

}  // namespace
