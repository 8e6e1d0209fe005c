// Screens: hide callbacks, the animated close, and the two button components.

#include "core/ui/screen.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "tests/core/ui/screens_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using screens_test::PlainScreen;
using screens_test::ScreensFixture;
using screens_test::TestAnimatedScreen;

using ScreenTest = ScreensFixture;

// Screens are shown and closed while the tests watch visibility, callbacks and events. A plain
// screen hides within Deactivate. An animated one only starts its closing state there and hides
// some frames later, so those tests step the loop and count frames. In both, the deactivation
// callback runs while the screen is still shown and is then dropped. The last two tests wake
// button components on objects that were kept inactive until they were set up.
TEST_F(ScreenTest, HideCallbacksRunInOrderBeforeHidingOnceAndAreThenGone) {
  PlainScreen& screen = MakeScreen<PlainScreen>("Screen");
  screen.Activate();
  ASSERT_TRUE(screen.IsShown());

  // Without a callback a close only hides.
  screen.Deactivate();
  EXPECT_FALSE(screen.IsShown());

  screen.Activate();
  std::vector<std::string> seen;
  engine::Action late([&] { seen.push_back("late"); });
  // Records visibility at the moment of the call, which proves that the callback comes before the
  // hiding.
  screen.OnDeactivationCallback += engine::Action([&] { seen.push_back(screen.IsShown() ? "first, shown" : "first, hidden"); });
  screen.OnDeactivationCallback += engine::Action([&] {
    seen.push_back("second");
    screen.OnDeactivationCallback = late;  // stored while running: lost when the field is emptied
  });
  int hiddenEvents = 0;
  // Subscribed after the first close, so only the close below is counted.
  screen.Hidden.Add([&](Core::UI::Screen&) { ++hiddenEvents; });
  screen.Deactivate();
  EXPECT_EQ(seen, (std::vector<std::string>{"first, shown", "second"}));
  EXPECT_FALSE(screen.OnDeactivationCallback);
  EXPECT_EQ(hiddenEvents, 1);

  // A further full cycle shows that neither the two spent callbacks nor the one stored during the
  // run comes back.
  screen.Activate();
  screen.Deactivate();
  EXPECT_EQ(seen.size(), 2u) << "a callback fires at one hiding only";
}

TEST_F(ScreenTest, AnimatedCloseKeepsThePanelVisibleAndDeafUntilTheClosingStateHasRunOut) {
  TestAnimatedScreen& screen = MakeAnimatedScreen("Win", 0.5);
  auto& group = *screen.GetGameObject().GetComponent<engine::CanvasGroup>();
  // Switched off beforehand, so the check after Activate proves that opening turns input back on.
  group.interactable = false;
  screen.Activate();
  EXPECT_TRUE(group.interactable);
  loop.RunFrames(5);

  int calls = 0;
  screen.OnDeactivationCallback = engine::Action([&] {
    ++calls;
    EXPECT_TRUE(screen.IsShown()) << "the callback runs before the object is hidden";
  });
  screen.Deactivate();
  EXPECT_TRUE(screen.IsShown());
  EXPECT_FALSE(group.interactable);
  loop.RunFrames(1);
  screen.Deactivate();  // a second close while the first runs: a second trigger, a second routine

  // The frame of the trigger, then 0.5 s of closing state less one frame: 30 frames in all.
  loop.RunFrames(28);
  EXPECT_TRUE(screen.IsShown());
  EXPECT_EQ(calls, 0);
  // One frame before the second close and 28 after it make 29 with the panel still up; this is the
  // thirtieth, 0.5 s at 60 frames a second. The second close has not restarted the count.
  loop.RunFrames(1);
  EXPECT_FALSE(screen.IsShown());
  EXPECT_EQ(calls, 1);
  // Far longer than the second routine would need, so a repeated callback would have shown by now.
  loop.RunFrames(60);
  EXPECT_EQ(calls, 1) << "the second routine ended with the object";

  // Shown again, it plays its opening look from the start with no stale trigger.
  auto& animator = *screen.GetGameObject().GetComponent<engine::Animator>();
  screen.Activate();
  loop.RunFrames(2);
  EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Open"));
  // The opening curve runs from 0.5 at 0 s to 1 at 0.3 s, so two frames in the scale lies strictly
  // between them. A panel still closing would be heading for 0.
  EXPECT_GT(panel->GetTransform().LocalScale().x, 0.5f);
  EXPECT_LT(panel->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(ScreenTest, AScreenAnimatedInRealTimeOpensAndClosesWhileTheGameIsStopped) {
  // A pause screen: time scale 0, its animator in unscaled time. It plays
  // its opening and closes after its closing state's length of real time;
  // one on game time stays frozen at its first pose and never closes.
  TestAnimatedScreen& pause = MakeAnimatedScreen("Pause", 0.5);
  TestAnimatedScreen& frozen = MakeAnimatedScreen("Frozen", 0.5);
  pause.GetGameObject().GetComponent<engine::Animator>()->unscaledTime = true;
  engine::Time::SetTimeScale(0.0f);
  pause.Activate();
  frozen.Activate();
  loop.RunFrames(10);
  EXPECT_TRUE(pause.GetGameObject().GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).normalizedTime > 0);
  EXPECT_EQ(frozen.GetGameObject().GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
  pause.Deactivate();
  frozen.Deactivate();
  loop.RunFrames(30);
  EXPECT_FALSE(pause.IsShown());
  EXPECT_TRUE(frozen.IsShown());
  // The time scale is shared by the whole process and would stop later tests. The checks above are
  // EXPECTs, which do not leave the test early, so this line is reached even when one fails.
  engine::Time::SetTimeScale(1.0f);
}

// The closing state lasts 0.01 s and a frame about 0.0167 s, so a single frame covers both the
// trigger and the end of the state.
TEST_F(ScreenTest, AClosingAnimationShorterThanAFrameHidesAtTheEndOfThatFrame) {
  TestAnimatedScreen& screen = MakeAnimatedScreen("Quick", 0.01);
  screen.Activate();
  loop.RunFrames(1);
  int calls = 0;
  screen.OnDeactivationCallback = engine::Action([&] { ++calls; });
  screen.Deactivate();
  loop.RunFrames(1);
  EXPECT_FALSE(screen.IsShown());
  EXPECT_EQ(calls, 1);
}

// Closing a hidden screen must not start a routine, use up the callback or log an error.
TEST_F(ScreenTest, ClosingAHiddenAnimatedScreenChangesNothing) {
  TestAnimatedScreen& screen = MakeAnimatedScreen("Hidden", 0.3);
  int calls = 0;
  screen.OnDeactivationCallback = engine::Action([&] { ++calls; });
  engine::log::LogCapture log;
  screen.Deactivate();
  loop.RunFrames(30);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(screen.OnDeactivationCallback) << "kept for the next hiding";
  EXPECT_TRUE(log.Texts(engine::log::Level::Error).empty());
}

TEST_F(ScreenTest, ActivateScreenOnPressedOpensTheMostDerivedScreenAndWithoutOneListensToNothing) {
  PlainScreen& screen = MakeScreen<PlainScreen>("Settings");

  engine::GameObject& opener = scene.CreateObject("Opener", &canvasRoot);
  // Kept inactive until the screen is set, because the component decides on waking whether to
  // listen to the button.
  opener.SetActive(false);
  auto& button = opener.AddComponent<engine::Button>();
  opener.AddComponent<Core::UI::ActivateScreenOnPressed>().SetScreen(&screen);
  opener.SetActive(true);
  button.Press();
  // The count lives in PlainScreen's override, so 1 shows that the press went through the virtual
  // Activate.
  EXPECT_EQ(screen.activations, 1);
  EXPECT_TRUE(screen.IsShown());

  engine::GameObject& empty = scene.CreateObject("Empty", &canvasRoot);
  empty.SetActive(false);
  auto& lonely = empty.AddComponent<engine::Button>();
  empty.AddComponent<Core::UI::ActivateScreenOnPressed>();
  empty.SetActive(true);
  EXPECT_EQ(lonely.onClick.Count(), 0u);
}

TEST_F(ScreenTest, DisablingButtonStartsEnabledWhateverTheTemplateSaysAndSwitchesItsLook) {
  engine::GameObject& o = scene.CreateObject("Buy", &canvasRoot);
  o.SetActive(false);
  engine::EnsureRectTransform(o);
  auto& image = o.AddComponent<engine::Image>();
  // The sprite and the interactable flag are both authored against the expected start, so waking
  // has to overwrite each of them.
  image.sprite = "Authored";
  auto& button = o.AddComponent<engine::Button>();
  button.interactable = false;
  auto& disabling = o.AddComponent<Core::UI::DisablingButton>();
  disabling.SetSprites("Bright", "Grey");
  o.SetActive(true);
  EXPECT_EQ(image.sprite, "Bright");
  EXPECT_TRUE(button.interactable);

  // This switches the button's look and input, not the object, which stays active.
  disabling.Deactivate();
  EXPECT_EQ(image.sprite, "Grey");
  EXPECT_FALSE(button.interactable);
  disabling.Activate();
  EXPECT_EQ(image.sprite, "Bright");
  EXPECT_TRUE(button.interactable);
}

}  // namespace
