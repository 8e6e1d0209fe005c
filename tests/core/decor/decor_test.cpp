// Decorations, run frame by frame at 60 frames a second: the floating image's
// legs last distance over speed, the pattern scrolls with game time, the
// skeleton graphic plays its entrance before its idle each time it is enabled.

#include "core/decor/decor.h"
#include "engine/anim/anim_assets.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

namespace {

using Core::UI::FloatingImage;
using engine::Ease;

constexpr float kStartY = 100.0f;

class DecorTest : public testing::Test {
 protected:
  DecorTest() {
    engine::platform::Device::SetScreenSize(1920, 1080);
    engine::EnsureRectTransform(canvas);
    canvas.AddComponent<engine::Canvas>();
  }
  // An image at (0, kStartY) under the canvas, rotated by `angle`.
  engine::GameObject& MakeImage(float angle = 0.0f) {
    engine::GameObject& o = scene.CreateObject("Balloon", &canvas);
    engine::RectTransform& rect = engine::EnsureRectTransform(o);
    rect.SetAnchoredPosition({0, kStartY});
    o.GetTransform().SetLocalRotation(angle);
    o.AddComponent<engine::Image>();
    return o;
  }
  FloatingImage& Float(engine::GameObject& o, FloatingImage::Motion vertical, FloatingImage::Motion angular) {
    auto& f = o.AddComponent<FloatingImage>();
    f.SetMotion(vertical, angular);
    return f;
  }
  static float Y(engine::GameObject& o) { return o.GetComponent<engine::RectTransform>()->LocalPosition().y; }
  static float Angle(engine::GameObject& o) { return FloatingImage::SignedAngle(o.GetTransform().LocalRotation()); }
  // Runs to `seconds` after the first frame (the one in which the motion starts).
  void RunTo(double seconds) {
    const auto frame = static_cast<std::uint64_t>(seconds * 60.0 + 0.5);
    while (frames_ < frame) {
      loop.RunFrames(1);
      ++frames_;
    }
  }

  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("UI");
  engine::GameObject& canvas = scene.CreateObject("Canvas");
  std::uint64_t frames_ = 0;
  // What the tweens may lag behind the ideal timing: a frame for each leg started.
  static constexpr float kFrameSlack = 3.0f / 60.0f;
};

TEST_F(DecorTest, VerticalLegsLastDistanceOverSpeed) {
  struct Case {
    const char* name;
    float initOffset;
    // (seconds, expected offset from the start position)
    std::vector<std::pair<double, float>> samples;
  };
  const float slack = 10.0f * kFrameSlack;  // speed x lag
  const Case cases[] = {
      // First leg 0 -> +20 in 2 s, then every leg 40 units in 4 s.
      {"from the middle", 0.0f, {{1.0, 10.0f}, {2.0, 20.0f}, {4.0, 0.0f}, {6.0, -20.0f}, {10.0, 20.0f}}},
      // Starting at the upper turning point: a first leg of 0 s, then straight down.
      {"from the top", 20.0f, {{0.05, 20.0f}, {2.0, 0.0f}, {4.0, -20.0f}, {8.0, 20.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject& o = MakeImage();
    Float(o, {10.0f, 20.0f, c.initOffset, Ease::Linear}, {10.0f, 0.0f, 0.0f, Ease::Linear});
    const std::uint64_t start = frames_;
    for (const auto& [seconds, offset] : c.samples) {
      RunTo(static_cast<double>(start) / 60.0 + seconds);
      EXPECT_NEAR(Y(o) - kStartY, offset, slack) << "at " << seconds << " s";
    }
    engine::Destroy(o);
    loop.RunFrames(1);
    ++frames_;
  }
}

TEST_F(DecorTest, RockingLegsAndAnglesReadFromMinus180To180) {
  engine::GameObject& o = MakeImage();
  FloatingImage& f = Float(o, {10.0f, 0.0f, 0.0f, Ease::Linear}, {10.0f, 5.0f, 0.0f, Ease::Linear});
  const float slack = 10.0f * kFrameSlack;
  RunTo(0.25);
  EXPECT_NEAR(Angle(o), 2.5f, slack);
  RunTo(0.5);
  EXPECT_NEAR(Angle(o), 5.0f, slack) << "first leg 0 -> 5 degrees in 0.5 s";
  RunTo(1.5);
  EXPECT_NEAR(Angle(o), -5.0f, slack) << "every later leg 10 degrees in 1 s";
  RunTo(2.5);
  EXPECT_NEAR(Angle(o), 5.0f, slack);

  // At the lower turning point the angle reads 355, which counts as -5: the
  // leg up to +5 lasts 1 s, not 35 s.
  o.GetTransform().SetLocalRotation(355.0f);
  EXPECT_FLOAT_EQ(f.CalculateTimeToAngularDest(5.0f), 1.0f);
  for (const auto& [degrees, read] : std::vector<std::pair<float, float>>{
           {355, -5}, {350, -10}, {180, -180}, {179.5f, 179.5f}, {-5, -5}, {370, 10}, {720, 0}}) {
    EXPECT_FLOAT_EQ(FloatingImage::SignedAngle(degrees), read) << degrees;
  }
}

TEST_F(DecorTest, ANonPositiveSpeedKeepsThatMotionStillAndWarnsOnce) {
  engine::log::LogCapture log;
  engine::GameObject& o = MakeImage(10.0f);
  Float(o, {0.0f, 20.0f, 0.0f, Ease::Linear}, {-1.0f, 5.0f, 0.0f, Ease::Linear});
  RunTo(3.0);
  EXPECT_FLOAT_EQ(Y(o), kStartY);
  EXPECT_FLOAT_EQ(o.GetTransform().LocalRotation(), 10.0f);
  EXPECT_EQ(log.Texts(engine::log::Level::Warning).size(), 1u);
}

TEST_F(DecorTest, DestroyingAFloatingImageEndsItsTweens) {
  engine::GameObject& o = MakeImage();
  Float(o, {10.0f, 20.0f, 0.0f, Ease::InOutSine}, {10.0f, 5.0f, 0.0f, Ease::InOutSine});
  RunTo(1.0);
  engine::Destroy(o);
  RunTo(8.0);  // no tween or callback reaches the freed object (the sanitizer run would say)
  EXPECT_EQ(canvas.ChildCount(), 0u);
}

TEST_F(DecorTest, PatternScrollsWithGameTime) {
  engine::GameObject& o = scene.CreateObject("Pattern", &canvas);
  engine::EnsureRectTransform(o);
  auto& image = o.AddComponent<engine::RawImage>();
  image.uvRect = {0.3f, 0.0f, 1.0f, 2.0f};
  o.AddComponent<Core::UI::PatternMotionAnimation>().SetDirection({0.1f, -0.2f});
  loop.RunFrames(300);  // 5 s
  EXPECT_NEAR(image.uvRect.x, 1.5f, 1e-4f) << "width + 0.1 x 5: the authored x is replaced";
  EXPECT_NEAR(image.uvRect.y, 1.0f, 1e-4f) << "height - 0.2 x 5";
  EXPECT_FLOAT_EQ(image.uvRect.width, 1.0f);
  EXPECT_FLOAT_EQ(image.uvRect.height, 2.0f);
}

constexpr const char* kTitleSkeleton = R"({
  "name": "title",
  "bones": [{"name": "root"}],
  "slots": [{"name": "dot", "bone": "root", "attachments": [{"name": "dot", "shape": "circle", "radius": 1}]}],
  "animations": [
    {"name": "enter", "duration": 0.5, "bones": {"root": {"scale": [[0, 0, 0], [0.5, 1, 1]]}}},
    {"name": "idle", "duration": 1.0, "bones": {"root": {"rotate": [[0, 0], [0.5, 5], [1, 0]]}}}
  ]
})";

TEST_F(DecorTest, GraphicPlaysItsEntranceThenIdlesAndAgainWhenReenabled) {
  engine::GameObject& o = scene.CreateObject("Title", &canvas);
  engine::EnsureRectTransform(o);
  auto& graphic = o.AddComponent<engine::SkeletonGraphic>();
  graphic.SetSkeletonData(engine::ParseSkeletonData(kTitleSkeleton, "title"));
  auto& animation = o.AddComponent<Core::UI::GraphicAnimation>();
  animation.SetAnimations(&graphic, "enter", "idle");
  animation.SetEnabled(false);

  auto current = [&]() -> std::string {
    engine::TrackEntry* e = graphic.GetAnimationState().GetCurrent(1);
    return e == nullptr ? "" : e->Animation().name + (e->Loop() ? " loop" : " once");
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    animation.SetEnabled(true);
    EXPECT_EQ(current(), "enter once");
    loop.RunFrames(15);  // 0.25 s
    EXPECT_EQ(current(), "enter once");
    loop.RunFrames(20);  // past 0.5 s
    EXPECT_EQ(current(), "idle loop");
    loop.RunFrames(90);  // idle loops complete too; it stays on the idle
    EXPECT_EQ(current(), "idle loop");
    animation.SetEnabled(false);
  }
  const std::size_t listeners = graphic.GetAnimationState().Complete.Count();
  EXPECT_EQ(listeners, 0u) << "disabled: unsubscribed";
}

}  // namespace
