// UI ratio and safe area: how screens are classed, when the service
// re-applies its elements, the four element kinds, and the same canvas
// loaded from content.

#include "core/ui/ratio/ui_ratio.h"
#include "core/ui/ratio/ui_ratio_service.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/registration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Core::UI::UIRatioService;
using engine::Vec2;
using engine::Vec3;
using engine::log::Level;
using engine::platform::Device;
using engine::platform::ScreenRect;

// Records the class each Refresh was given.
struct Probe final : Core::UI::UIRatio {
  // One entry per call, in order, so the tests can check how often an element was refreshed as
  // well as with which class.
  std::vector<bool> calls;
  void Refresh(bool isLow) override { calls.push_back(isLow); }
};

// A canvas with the ratio service, kept inactive so that a test can add elements and set the
// screen before SetActive(true) wakes them. The simulated device is shared by the whole process,
// so it is reset on both sides of each test.
struct CanvasFixture : ::testing::Test {
  CanvasFixture() { Device::Reset(); }
  ~CanvasFixture() override { Device::Reset(); }

  // Members are initialised in the order declared, and each of the next three uses the one before
  // it: scene from loop, canvas from scene, service from canvas. Reordering them would read an
  // unset reference.
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("UI");
  engine::GameObject& canvas = [this]() -> engine::GameObject& {
    auto& c = scene.CreateObject("Canvas");
    c.SetActive(false);  // filled in before anything wakes
    engine::EnsureRectTransform(c);
    c.AddComponent<engine::Canvas>();
    return c;
  }();
  UIRatioService& service = canvas.AddComponent<UIRatioService>();

  engine::GameObject& Element(const std::string& name, engine::GameObject* parent = nullptr) {
    auto& o = scene.CreateObject(name, parent != nullptr ? parent : &canvas);
    engine::EnsureRectTransform(o);
    return o;
  }
  // Dereferences without a check, so it is only for objects that have a RectTransform, as those
  // from Element do.
  static engine::RectTransform& Rect(engine::GameObject& o) { return *o.GetComponent<engine::RectTransform>(); }
};

// The limit belongs to the low class: 1700 / 1000 is low while 1701 / 1000 is not. Portrait
// screens are low as well, since 1080 / 2280 is about 0.47.
TEST_F(CanvasFixture, ScreensUpToExactly1Point7AreLowAndTheScaleDefaultsShowOnEach) {
  struct Screen {
    int width, height;
    bool low;
  };
  const Screen screens[] = {
      {1920, 1080, false},  // 1.78
      {1440, 1080, true},   // 1.33
      {1080, 2280, true},   // portrait
      {1700, 1000, true},   // exactly 1.7
      {1701, 1000, false},
      {2340, 1080, false},
  };
  auto& button = Element("Button");
  // No scales are set here, so the 0.625 and 1 expected below are the component's own defaults.
  button.AddComponent<Core::UI::UIRatioScale>();
  canvas.SetActive(true);
  for (const Screen& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    Device::SetScreenSize(s.width, s.height);
    // The service notices a new screen size while a frame runs, not inside SetScreenSize.
    loop.RunFrames(1);
    EXPECT_EQ(service.IsLowScale(), s.low);
    const float scale = s.low ? 0.625f : 1.0f;
    EXPECT_EQ(button.GetTransform().LocalScale(), Vec3(scale, scale, scale));
  }
}

TEST_F(CanvasFixture, TheFirstViewIsLargeThenTheSameFrameAppliesTheRealScreen) {
  Device::SetScreenSize(1440, 1080);
  auto& probe = Element("Probe").AddComponent<Probe>();
  canvas.SetActive(true);
  loop.RunFrames(1);
  // The screen is low from the start (1440 / 1080 is about 1.33), yet the first call still says
  // large. The measured class follows by the end of the first frame.
  EXPECT_EQ(probe.calls, (std::vector<bool>{false, true}));
  EXPECT_FLOAT_EQ(service.ScreenRatio(), 1440.0f / 1080.0f);
}

TEST_F(CanvasFixture, EveryElementIsReappliedInTheFrameASafeAreaSizeOrOrientationChangeIsFirstSeen) {
  // Inactive elements are collected too, in hierarchy order.
  auto& hidden = Element("Hidden");
  hidden.SetActive(false);
  auto& inner = Element("Inner", &hidden).AddComponent<Probe>();
  auto& outer = Element("Outer").AddComponent<Probe>();
  Device::SetScreenSize(1920, 1080);
  canvas.SetActive(true);
  // Uses up the initial refreshes, so the steps below begin with nothing pending.
  loop.RunFrames(1);
  ASSERT_EQ(service.Ratios().size(), 2u);
  // Hidden was created before Outer, so its child comes first even though it sits under an
  // inactive object.
  EXPECT_TRUE(service.Ratios()[0] == &inner);

  struct Step {
    const char* what;
    void (*change)();
    bool applies;
  };
  // The steps build on each other, each starting from the device state the last one left, so their
  // order matters. Going from 1920 x 1080 to 3840 x 2160 keeps the ratio at 1.78 and must still
  // refresh: the size itself counts, not just the class.
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"a notch", [] { Device::SimulateSafeArea({0, 0, 1800, 1080}); }, true},
      {"the same notch again", [] { Device::SimulateSafeArea({0, 0, 1800, 1080}); }, false},
      {"the same shape, larger", [] { Device::SetScreenSize(3840, 2160); }, true},
      {"a rotation", [] { Device::SetScreenSize(2160, 3840); }, true},
      {"the notch gone", [] { Device::SimulateSafeArea({}); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    inner.calls.clear();
    outer.calls.clear();
    step.change();
    loop.RunFrames(1);
    // Exactly one call per change: a refresh repeated within the frame would fail here just as a
    // missing one would.
    EXPECT_EQ(inner.calls.size(), step.applies ? 1u : 0u);
    EXPECT_EQ(outer.calls.size(), step.applies ? 1u : 0u);
  }
}

TEST_F(CanvasFixture, PositionAndSizeSwitchBetweenTheirAuthoredPairs) {
  auto& side = Element("Side");
  auto& position = side.AddComponent<Core::UI::UIRatioPosition>();
  // The low value comes first and the large one second, here and in SetSizes, so the 1920 x 1080
  // screen picks (-420, 60).
  position.SetPositions({-300, 40}, {-420, 60});
  auto& size = side.AddComponent<Core::UI::UIRatioSize>();
  size.SetSizes({160, 160}, {220, 220});
  Device::SetScreenSize(1920, 1080);
  canvas.SetActive(true);
  loop.RunFrames(1);
  EXPECT_EQ(Rect(side).AnchoredPosition(), Vec2(-420, 60));
  EXPECT_EQ(Rect(side).SizeDelta(), Vec2(220, 220));
  // Changing the class on a live canvas shows that the low pair is restored, not merely chosen at
  // start-up.
  Device::SetScreenSize(1440, 1080);
  loop.RunFrames(1);
  EXPECT_EQ(Rect(side).AnchoredPosition(), Vec2(-300, 40));
  EXPECT_EQ(Rect(side).SizeDelta(), Vec2(160, 160));
}

TEST_F(CanvasFixture, TheSafeAreaAnchorsFollowTheAxesTheElementConformsTo) {
  struct Case {
    const char* what;
    int width, height;
    ScreenRect safe;
    bool conformX, conformY;
    Vec2 min, max;
  };
  // Each anchor is an edge of the safe area divided by the screen size. The portrait area starts
  // at 102 and is 2076 high, so it ends at 2178 of 2280; the landscape one runs from 90 to 90 +
  // 2160 = 2250 of 2340. An axis that does not conform spans 0 to 1, and so does a screen with no
  // simulated area.
  const Case cases[] = {
      {"portrait phone, both axes", 1080, 2280, {0, 102, 1080, 2076}, true, true, {0, 102.0f / 2280}, {1, 2178.0f / 2280}},
      {"portrait phone, not y", 1080, 2280, {0, 102, 1080, 2076}, true, false, {0, 0}, {1, 1}},
      {"landscape notch, both axes", 2340, 1080, {90, 0, 2160, 1080}, true, true, {90.0f / 2340, 0}, {2250.0f / 2340, 1}},
      {"landscape notch, not x", 2340, 1080, {90, 0, 2160, 1080}, false, true, {0, 0}, {1, 1}},
      {"desktop, no notch", 1920, 1080, {}, true, true, {0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device::SetScreenSize(c.width, c.height);
    Device::SimulateSafeArea(c.safe);
    // A new panel for each case, so anchors from the case before cannot pass for a result.
    auto& panel = Element(c.what);
    auto& area = panel.AddComponent<Core::UI::UISafeArea>();
    area.SetConform(c.conformX, c.conformY);
    Rect(panel).SetSizeDelta({0, 0});
    // The canvas is never activated in this test, so the element is initialised and refreshed by
    // hand, after the device has been set.
    area.Initialize();
    area.Refresh(false);
    EXPECT_FLOAT_EQ(Rect(panel).AnchorMin().x, c.min.x);
    EXPECT_FLOAT_EQ(Rect(panel).AnchorMin().y, c.min.y);
    EXPECT_FLOAT_EQ(Rect(panel).AnchorMax().x, c.max.x);
    EXPECT_FLOAT_EQ(Rect(panel).AnchorMax().y, c.max.y);
    EXPECT_EQ(Rect(panel).SizeDelta(), Vec2(0, 0));  // offsets are the author's
  }
  // The example rounded as a designer reads it.
  Device::SetScreenSize(1080, 2280);
  Device::SimulateSafeArea({0, 102, 1080, 2076});
  auto& panel = Element("Rounded");
  auto& area = panel.AddComponent<Core::UI::UISafeArea>();
  area.Initialize();
  // Passes the low class where the cases above passed large: the safe area gives the same anchors
  // for both. Without SetConform the vertical axis conforms by default.
  area.Refresh(true);
  // 102 / 2280 is 0.04474 and 2178 / 2280 is 0.95526. The tolerance is half a unit of the fourth
  // decimal, just enough for the rounding.
  EXPECT_NEAR(Rect(panel).AnchorMin().y, 0.0447f, 5e-5f);
  EXPECT_NEAR(Rect(panel).AnchorMax().y, 0.9553f, 5e-5f);
}

TEST_F(CanvasFixture, ASafeAreaGivingNegativeAnchorsChangesNothing) {
  Device::SetScreenSize(1920, 1080);
  Device::SimulateSafeArea({-40, 0, 1920, 1080});
  auto& panel = Element("Panel");
  // Values other than 0 and 1 set untouched anchors apart from ones reset to the full screen.
  Rect(panel).SetAnchorMin({0.1f, 0.2f});
  Rect(panel).SetAnchorMax({0.9f, 0.8f});
  auto& area = panel.AddComponent<Core::UI::UISafeArea>();
  area.Initialize();
  // The left anchor would be -40 / 1920, below zero. The whole update is dropped, including the
  // right anchor, which at 1880 / 1920 would have been valid alone.
  area.Refresh(false);
  EXPECT_EQ(Rect(panel).AnchorMin(), Vec2(0.1f, 0.2f));
  EXPECT_EQ(Rect(panel).AnchorMax(), Vec2(0.9f, 0.8f));
}

TEST_F(CanvasFixture, AnElementWithoutARectTransformIsReportedAndSkipped) {
  // Made directly rather than through Element, which would have added the RectTransform.
  auto& plain = scene.CreateObject("Plain", &canvas);
  plain.AddComponent<Core::UI::UIRatioScale>();
  auto& button = Element("Button");
  button.AddComponent<Core::UI::UIRatioScale>();
  // A low screen makes the difference visible: the button shrinks to 0.625 while the skipped
  // object stays at 1.
  Device::SetScreenSize(1440, 1080);
  engine::log::LogCapture log;
  canvas.SetActive(true);
  loop.RunFrames(2);
  // One error after waking and two frames: the element is reported once, not at each refresh, and
  // the button beside it is still scaled.
  ASSERT_EQ(log.Texts(Level::Error).size(), 1u);
  EXPECT_NE(log.Texts(Level::Error)[0].find("Canvas/Plain"), std::string::npos);
  EXPECT_EQ(plain.GetTransform().LocalScale(), Vec3(1, 1, 1));
  EXPECT_EQ(button.GetTransform().LocalScale(), Vec3(0.625f, 0.625f, 0.625f));
}

// The hub's side buttons as content authors them.
constexpr const char* kCanvasScene = R"({
  "name": "Screen",
  "objects": [
    {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "UIRatioService"}],
     "children": [
       {"name": "SafeArea", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "UISafeArea", "_isConformY": false}],
        "children": [
          {"name": "Settings", "components": [
             {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1]},
             {"type": "UIRatioPosition", "_lowPosition": [-90, -90], "_largePosition": [-120, -120]},
             {"type": "UIRatioScale", "_largeScale": 1.1},
             {"type": "UIRatioSize", "_lowSize": [150, 150], "_largeSize": [200, 200]}]}]}]}
  ]
})";

TEST(UiRatioContent, TheAuthoredCanvasFitsALongPhoneWithANotch) {
  Device::Reset();
  Device::SetScreenSize(2340, 1080);
  // Inset on all four sides, so the vertical part (40 to 1040) would show in the anchors if the
  // authored `_isConformY` of false were ignored.
  Device::SimulateSafeArea({90, 40, 2160, 1000});
  engine::Registry registry;
  // Both sets of component types are registered before the scene text is loaded, since the loader
  // has to find each "type" named in it.
  engine::RegisterUiComponents(registry);
  Core::UI::RegisterUiRatioComponents(registry);
  engine::Loop loop;
  engine::TemplateLibrary library(registry, loop);
  engine::LoadedScene loaded = engine::LoadSceneText(library, "scenes/Screen.json", kCanvasScene);
  loaded.Activate();
  loop.RunFrames(1);
  engine::GameObject& safe = *loaded.GetScene().Find("Canvas/SafeArea");
  engine::GameObject& settings = *loaded.GetScene().Find("Canvas/SafeArea/Settings");
  auto& safeRect = *safe.GetComponent<engine::RectTransform>();
  auto& rect = *settings.GetComponent<engine::RectTransform>();
  EXPECT_FLOAT_EQ(safeRect.AnchorMin().x, 90.0f / 2340);
  EXPECT_FLOAT_EQ(safeRect.AnchorMin().y, 0);  // not conforming vertically
  EXPECT_FLOAT_EQ(safeRect.AnchorMax().x, 2250.0f / 2340);
  EXPECT_FLOAT_EQ(safeRect.AnchorMax().y, 1);
  // 2340 / 1080 is about 2.17, above 1.7, so position, size and scale all take their authored
  // large values.
  EXPECT_EQ(rect.AnchoredPosition(), Vec2(-120, -120));
  EXPECT_EQ(rect.SizeDelta(), Vec2(200, 200));
  EXPECT_FLOAT_EQ(settings.GetTransform().LocalScale().x, 1.1f);
  // The button ends inside the safe area, left of the notch-free right edge.
  EXPECT_LE(rect.ScreenRect().Max().x, 2250.0f + 0.5f);
  // This test has no fixture to clean up after it, so it resets the shared device itself.
  Device::Reset();
}

}  // namespace
