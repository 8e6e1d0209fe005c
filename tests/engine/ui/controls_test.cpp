// Button, Toggle and Slider: what a tap or a drag does to them, when their
// events are raised, and the looks they show.

#include "engine/ui/selectable.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Color;
using engine::Vec2;
using ui_test::RectLayout;
using ui_test::UiFixture;

// A 400 x 100 control at (100..500, 100..200) over a screen-wide button that
// counts the presses reaching it.
struct Board {
  UiFixture ui;
  int backgroundClicks = 0;
  engine::Button& background = MakeBackground();

  engine::Button& MakeBackground() {
    auto& o = ui.Panel("Background", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    auto& b = o.AddComponent<engine::Button>();
    b.onClick.Add([this] { ++backgroundClicks; });
    return b;
  }
  template <class C>
  C& Control(const std::string& name) {
    auto& o = ui.Panel(name, nullptr,
                       {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {100, 100}, .size = {400, 100}});
    return o.AddComponent<C>();
  }
  void Tap(Vec2 at) {
    ui.events.PointerDown(at);
    ui.events.PointerUp(at);
    ui.loop.RunFrames(1);
  }
};
struct Controls : ::testing::Test, Board {};

TEST_F(Controls, AButtonClicksOnATapUnlessItIsNotInteractable) {
  auto& button = Control<engine::Button>("Button");
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  Tap({300, 150});
  EXPECT_EQ(clicks, 1);

  // Released off the button: no click.
  ui.events.PointerDown({300, 150});
  ui.events.PointerUp({900, 900});
  ui.loop.RunFrames(1);
  EXPECT_EQ(clicks, 1);

  // A disabled button swallows the tap: neither it nor what lies below clicks.
  button.SetInteractable(false);
  Tap({300, 150});
  button.Press();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(backgroundClicks, 0);

  button.SetInteractable(true);
  button.GetGameObject().AddComponent<engine::CanvasGroup>().interactable = false;
  Tap({300, 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.IsInteractable());
}

TEST_F(Controls, ALookShowsPressedAndDisabledStatesOnTheTargetGraphic) {
  auto& button = Control<engine::Button>("Button");
  button.pressedSprite = "ButtonDown";
  button.disabledSprite = "ButtonOff";
  auto& image = *button.GetGameObject().GetComponent<engine::Image>();
  image.sprite = "ButtonUp";
  EXPECT_EQ(button.targetGraphic.Get(), &image);  // found on its own object

  ui.events.PointerDown({300, 150});
  ui.loop.RunFrames(1);
  EXPECT_EQ(image.Tint(), button.pressedColor);
  EXPECT_EQ(image.ActiveSprite(), "ButtonDown");
  ui.events.PointerUp({300, 150});
  ui.loop.RunFrames(1);
  EXPECT_EQ(image.Tint(), button.normalColor);
  EXPECT_EQ(image.ActiveSprite(), "ButtonUp");

  ui.root.AddComponent<engine::CanvasGroup>().interactable = false;  // a whole screen locked
  ui.loop.RunFrames(1);
  EXPECT_EQ(image.Tint(), button.disabledColor);
  EXPECT_EQ(image.ActiveSprite(), "ButtonOff");
  button.SetEnabled(false);  // a switched-off control leaves its graphic as authored
  EXPECT_EQ(image.Tint(), Color::White());
  EXPECT_EQ(image.ActiveSprite(), "ButtonUp");
}

TEST_F(Controls, AToggleReportsOnlyRealChanges) {
  auto& toggle = Control<engine::Toggle>("Toggle");
  auto& check = ui.Panel("Check", &toggle.GetGameObject()).AddComponent<engine::Image>();
  toggle.graphic = &check;
  std::vector<std::pair<bool, bool>> seen;  // (value passed, IsOn() at the time)
  toggle.onValueChanged.Add([&](bool v) { seen.emplace_back(v, toggle.IsOn()); });

  Tap({300, 150});
  EXPECT_FALSE(toggle.IsOn());
  EXPECT_FALSE(check.Enabled());
  toggle.SetIsOn(false);  // already off: nothing
  toggle.SetIsOnWithoutNotify(true);
  EXPECT_TRUE(check.Enabled());
  toggle.SetIsOn(false);
  Tap({300, 150});
  toggle.SetInteractable(false);
  Tap({300, 150});  // ignored
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}, {true, true}}));
  EXPECT_EQ(backgroundClicks, 0);
}

TEST_F(Controls, ASliderClampsItsValueAndRaisesOnlyOnChange) {
  struct Case {
    float min, max;
    bool whole;
    float set, expected;
  } cases[] = {
      {0, 100, false, 50, 50},  {0, 100, false, 150, 100}, {0, 100, false, -5, 0},     {0, 100, false, NAN, 0},
      {0, 10, true, 3.6f, 4},   {0, 10, true, 12.2f, 10},   {5, 5, false, 7, 5},        {10, 0, false, 20, 10},
  };
  for (const Case& c : cases) {
    Board t;
    auto& slider = t.Control<engine::Slider>("Slider");
    slider.wholeNumbers = c.whole;
    slider.SetRange(c.min, c.max);
    slider.SetValue(c.set);
    EXPECT_EQ(slider.Value(), c.expected) << c.min << ".." << c.max << " set " << c.set;
  }

  auto& slider = Control<engine::Slider>("Slider");
  slider.SetRange(0, 100);
  std::vector<float> seen;
  slider.onValueChanged.Add([&](float v) { seen.push_back(v); });
  slider.SetValue(100);
  slider.SetValue(150);  // clamps to 100: no change
  slider.SetValueWithoutNotify(20);
  slider.SetRange(0, 10);  // 20 no longer fits: clamped and reported
  EXPECT_EQ(seen, (std::vector<float>{100, 10}));
  EXPECT_EQ(slider.NormalizedValue(), 1.0f);
}

TEST_F(Controls, ASliderFollowsThePointerAndPlacesItsFillAndHandle) {
  auto& slider = Control<engine::Slider>("Slider");
  slider.SetRange(0, 100);
  auto& fill = UiFixture::Rect(ui.Element("Fill", &slider.GetGameObject(), {.anchorMin = {0, 0}, .anchorMax = {0, 1}, .size = {0, 0}}));
  auto& handle = UiFixture::Rect(ui.Element("Handle", &slider.GetGameObject(), {.anchorMin = {0, 0}, .anchorMax = {0, 1}, .size = {20, 0}}));
  slider.fillRect = &fill;
  slider.handleRect = &handle;

  ui.events.PointerDown({200, 150});  // a quarter along
  ui.loop.RunFrames(1);
  EXPECT_NEAR(slider.Value(), 25, 1e-3f);
  ui.events.PointerMove({1000, 150});  // dragged far past the end: held at the maximum
  ui.loop.RunFrames(1);
  EXPECT_EQ(slider.Value(), 100);
  ui.events.PointerMove({400, 900});  // the drag still belongs to the slider, off it
  ui.events.PointerUp({400, 900});
  ui.loop.RunFrames(1);
  EXPECT_NEAR(slider.Value(), 75, 1e-3f);
  EXPECT_NEAR(fill.AnchorMax().x, 0.75f, 1e-5f);
  EXPECT_NEAR(handle.AnchorMin().x, 0.75f, 1e-5f);
  EXPECT_NEAR(handle.ScreenRect().Center().x, 400, 0.01f);

  slider.SetInteractable(false);
  ui.events.PointerDown({150, 150});
  ui.loop.RunFrames(1);
  EXPECT_NEAR(slider.Value(), 75, 1e-3f);
}

}  // namespace
