// Runtime helpers: the shared routine runner across scene changes, routine
// restarts, the real-time timer, platform selection and random picks.

#include "core/runtime/app_settings_service.h"
#include "core/runtime/array_extension.h"
#include "core/runtime/coroutine_extension.h"
#include "core/runtime/current_platform.h"
#include "core/runtime/game_factory.h"
#include "core/runtime/initializable.h"
#include "engine/inject/context.h"
#include "core/runtime/runtime_components.h"
#include "engine/data/registry.h"
#include "core/runtime/timer.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

using engine::platform::Device;
using engine::platform::RuntimePlatform;

// Exercises the runtime helpers on a real frame loop, with device and clock state set by the
// tests. Count is the probe for the routine tests: it ticks once when started and once more in
// each frame it is resumed, so two frames give 3, and a counter that stands still shows its
// routine has ended. Other tests simulate platforms, pick random items, and copy templates through
// a container to show that dependencies arrive before creation. The last one checks the log for
// start-up steps taken out of order.
engine::Routine Count(int& ticks) {
  for (;;) {
    ++ticks;
    co_await engine::NextFrame();
  }
}

TEST(CoroutineExtension, TheRunnerDiesWithItsSceneAndIsMadeAnewOnNextUse) {
  engine::Loop loop;
  engine::Scene& first = loop.CreateScene("First");
  int oldTicks = 0, newTicks = 0;
  engine::RoutineHandle handle;
  Core::CoroutineExtension::PlayOnRunner(Count(oldTicks), handle);
  // The runner object is made on first use, in the scene that is there at that moment.
  ASSERT_NE(first.Find("CoroutineRunner"), nullptr);
  loop.RunFrames(2);
  // One tick at the start and one for each of the two frames.
  EXPECT_EQ(oldTicks, 3);

  loop.UnloadScene(first);
  engine::Scene& second = loop.CreateScene("Second");
  loop.RunFrame(1.0 / 60);  // the old runner ticks once more, then dies at the frame's end
  // Read after the frame in which the old runner dies, so its last tick is included and any later
  // growth would mean it is still alive.
  const int oldAtUnload = oldTicks;
  Core::CoroutineExtension::StopOnRunner(handle);  // no live runner: nothing happens
  // The handle still refers to the ended routine. Reusing it must start the new one on a fresh
  // runner in the second scene.
  Core::CoroutineExtension::PlayOnRunner(Count(newTicks), handle);
  EXPECT_NE(second.Find("CoroutineRunner"), nullptr);
  loop.RunFrames(2);
  EXPECT_EQ(oldTicks, oldAtUnload);  // ended with the first scene
  EXPECT_EQ(newTicks, 3);

  // PlayOnRunner again replaces the routine of the handle.
  int third = 0;
  // The routine behind newTicks is stopped before the next frame, so that counter stays at 3 while
  // third makes its own 1 + 2 ticks.
  Core::CoroutineExtension::PlayOnRunner(Count(third), handle);
  loop.RunFrames(2);
  EXPECT_EQ(newTicks, 3);
  EXPECT_EQ(third, 3);
}

// The first Restart gets an empty handle and so has nothing to stop. Routine a ticks once at its
// start and is replaced before any frame, leaving it at 1, while b reaches 1 + 3 = 4.
TEST(CoroutineExtension, RestartStopsTheOldRoutineAndAnEmptyHandleOnlyStarts) {
  engine::Loop loop;
  struct Host : engine::Component {};
  Host& host = loop.CreateScene("S").CreateObject("H").AddComponent<Host>();
  int a = 0, b = 0;
  engine::RoutineHandle handle;
  Core::CoroutineExtension::Restart(Count(a), host, handle);
  EXPECT_TRUE(host.IsRunning(handle));
  Core::CoroutineExtension::Restart(Count(b), host, handle);
  loop.RunFrames(3);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 4);
  Core::CoroutineExtension::Stop(handle, &host);
  Core::CoroutineExtension::Stop(handle, nullptr);  // a runner that is gone: nothing
  loop.RunFrames(1);
  EXPECT_EQ(b, 4);
}

TEST(Timer, CountsRealTimeWhilePausedAndANewTimerHasElapsed) {
  engine::Loop loop;
  Core::Timer timer(2.0f);
  // A timer that was never started counts as elapsed, so code waiting on it may go ahead at once.
  EXPECT_TRUE(timer.HasElapsed());
  timer.StartTicking();
  // Scaled time now stands still, so only real time can bring the timer down.
  engine::Time::SetTimeScale(0);
  // Two seconds are 120 frames of 1/60 second. After 119 of them one frame's worth is left, and
  // the next frame ends the wait.
  loop.RunFrames(119);
  EXPECT_FALSE(timer.HasElapsed());
  EXPECT_NEAR(timer._timeLeft(), 1.0f / 60, 1e-4);
  loop.RunFrames(1);
  EXPECT_TRUE(timer.HasElapsed());
}

TEST(CurrentPlatform, DesktopTakesTheIosSideAndAndroidItsOwn) {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  engine::Registry registry;
  Core::RegisterRuntimeComponents(registry);
  const engine::TypeInfo* info = registry.Find("PlatformContentSelector");
  ASSERT_NE(info, nullptr);
  // Sets a reference field the way the template loader does.
  auto setRef = [&](engine::Component& c, const char* field, engine::Object* target) {
    // The field is found by its registered name, and its address is worked out for this one
    // component.
    const engine::FieldInfo* f = info->FindField(field);
    ASSERT_NE(f, nullptr) << field;
    // setRef reports whether it accepted the target. A failed assert here leaves the lambda but
    // not the test.
    ASSERT_TRUE(f->type->setRef(f->address(&c), target));
  };

  struct Case {
    RuntimePlatform platform;
    bool android;
  };
  for (const Case c : {Case{RuntimePlatform::Desktop, false}, Case{RuntimePlatform::IOS, false},
                       Case{RuntimePlatform::Android, true}}) {
    // The simulated platform is global state, which is why the test resets the device after the
    // loop.
    Device::SimulatePlatform(c.platform);
    std::string ran;
    Core::CurrentPlatform::SelectAndRunMethod([&] { ran = "android"; }, [&] { ran = "ios"; });
    EXPECT_EQ(ran, c.android ? "android" : "ios");
    Core::CurrentPlatform::SelectAndRunMethod(nullptr, nullptr);  // missing callbacks are skipped

    // Each case needs a panel of its own, because the choice is made when the panel is created.
    engine::GameObject& panel = scene.CreateObject("Panel");
    panel.SetActive(false);  // a template: created when first activated
    engine::GameObject& android = panel.CreateChild("Android");
    engine::GameObject& ios = panel.CreateChild("Ios");
    auto& selector = panel.AddComponent<Core::PlatformContentSelector>();
    // Both roots have to be set before the activation below, when the selector switches one on and
    // the other off.
    setRef(selector, "_androidRoot", &android);
    setRef(selector, "_iosRoot", &ios);
    panel.SetActive(true);
    EXPECT_EQ(android.ActiveSelf(), c.android);
    EXPECT_EQ(ios.ActiveSelf(), !c.android);
  }
  Device::Reset();

  // Either root may be left empty.
  engine::GameObject& lone = scene.CreateObject("Lone");
  lone.AddComponent<Core::PlatformContentSelector>().SetPlatform(true);
}

TEST(AppSettingsService, AppliesSixtyFramesNoSleepAndOneTouch) {
  engine::Loop loop;
  // Turned on first, so the false expected below can only come from ApplySetting.
  Device::SetMultiTouchEnabled(true);
  Core::AppSettingsService().ApplySetting();
  EXPECT_EQ(Device::TargetFrameRate(), 60);
  EXPECT_EQ(Device::SleepTimeout(), Device::kNeverSleep);
  EXPECT_FALSE(Device::MultiTouchEnabled());
  Device::Reset();
}

TEST(ArrayExtension, PicksEveryElementAndRefusesAnEmptyArray) {
  // A fixed seed makes the draws repeatable. With 200 draws from three items, missing one of them
  // is next to impossible.
  engine::random::Seed(3);
  std::array<int, 3> items{10, 20, 30};
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(Core::ArrayExtension::GetRandomItem(items));
  EXPECT_EQ(seen, (std::set<int>{10, 20, 30}));
  std::vector<int> empty;
  EXPECT_THROW(Core::ArrayExtension::GetRandomItem(empty), std::out_of_range);
}

}  // namespace

namespace gamefactory {

struct Score {
  int points = 0;
};

// A template component that needs a collaborator from the container.
struct Coin : engine::Component {
  // Registers _value as a data field, which copies carry over, and Construct as the step the
  // container calls with its bound Score.
  static void Describe(engine::TypeBuilder<Coin>& t) { t.Field("_value", &Coin::_value).Construct(&Coin::Construct); }
  void Construct(Score& score) { _score = &score; }
  // Uses _score without a null check, so Construct has to run before creation. The points added
  // are what shows the test that this order was kept.
  void OnCreate() override { _score->points += _value; }
  int _value = 1;
  Score* _score = nullptr;
};

TEST(GameFactory, CopiesTemplatesThroughTheContainerAndRefusesWithoutOne) {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Game");
  engine::Registry registry;
  Core::RegisterRuntimeComponents(registry);
  registry.Register<Coin>("Coin");

  engine::GameObject& templates = scene.CreateObject("Templates");
  // Switched off before the coin is added below, so the template itself is never created and
  // cannot add points or touch its unset _score.
  templates.SetActive(false);
  Coin& coinTemplate = templates.CreateChild("Coin").AddComponent<Coin>();
  coinTemplate._value = 5;
  // Added before Compose, which is what lets the context inject it.
  auto& factory = scene.CreateObject("Factory").AddComponent<Core::GameFactory>();

  Score score;
  engine::Context context(registry, scene);
  context.BindFromInstance(score);
  context.Compose();  // injects the factory

  engine::GameObject& parent = scene.CreateObject("Level");
  Coin& copy = factory.Create(coinTemplate, &parent);
  // Comparing addresses shows that the copy is the very object placed under the parent, not just
  // an equal one.
  EXPECT_EQ(&copy.GetGameObject().GetTransform(), &parent.Child(0).GetTransform());
  EXPECT_EQ(copy._value, 5);
  EXPECT_EQ(score.points, 5);  // injected before it was created
  // Copying the whole object without a parent leaves it at the top of the scene. Its coin is
  // injected as well and adds another 5.
  engine::GameObject& plain = factory.Create(templates.Child(0));
  EXPECT_EQ(plain.Parent(), nullptr);
  EXPECT_EQ(score.points, 10);

  // Added after Compose, so it has no container and must refuse to make a copy that would lack its
  // dependencies.
  auto& lonely = scene.CreateObject("Lonely").AddComponent<Core::GameFactory>();
  EXPECT_THROW(lonely.Create(coinTemplate), std::logic_error);
}

}  // namespace gamefactory

namespace {

// A class that opts in to the start-up check.
class StartUpProbe final : public Core::IInitializable {
 public:
  void Construct() { MarkConstructed(); }
  // The check compares the flags kept by the base class, and the name passed in becomes the start
  // of the message.
  void Initialize() override { CheckInitialize("StartUpProbe"); }
};

}  // namespace

// The expected result follows this file's own NDEBUG setting. In a debug build the second
// Initialize and the early one give one error each, in that order. The late Construct adds none,
// so the total is 2.
TEST(StartUpCheck, ADebugBuildLogsASecondInitializeAndOneBeforeConstruct) {
#ifdef NDEBUG
  constexpr bool kDebug = false;
#else
  constexpr bool kDebug = true;
#endif
  engine::log::LogCapture log;
  StartUpProbe inOrder;
  inOrder.Construct();
  inOrder.Initialize();
  EXPECT_TRUE(log.Texts(engine::log::Level::Error).empty());

  inOrder.Initialize();
  StartUpProbe early;
  early.Initialize();
  early.Construct();
  const std::vector<std::string> errors = log.Texts(engine::log::Level::Error);
  if (kDebug) {
    // Fatal on a wrong size, because the next lines index into the list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "StartUpProbe: Initialize ran twice");
    EXPECT_EQ(errors[1], "StartUpProbe: Initialize ran before its construct step");
  } else {
    EXPECT_TRUE(errors.empty()) << "release builds only keep the flags";
  }
}
