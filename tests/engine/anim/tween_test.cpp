// Tweens: easing values, durations in scaled time, completion, kill, rotation
// the short way, chained legs, and targets that go away.

#include "engine/anim/anim_system.h"
#include "engine/anim/tween.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::Ease;

// Covers the middle of the curves, their exact ends, and times outside 0 to 1, which are clamped:
// InQuad at -1 gives 0, where the bare square would give 1.
TEST(Easing, ValuesAtSampleTimes) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.5f, 0.5f},       {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutSine, 0.5f, 0.5f},    {Ease::InSine, 0.5f, 0.29289f},    {Ease::OutSine, 0.5f, 0.70711f},
      {Ease::InExpo, 0.5f, 0.03125f},   {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InCirc, 0.5f, 0.13397f},
      {Ease::InBack, 0.5f, -0.0876975f},
      // Exact ends for every curve, also those whose formula only comes close.
      {Ease::InExpo, 0.0f, 0.0f},       {Ease::OutExpo, 1.0f, 1.0f},       {Ease::InElastic, 0.0f, 0.0f},
      {Ease::OutElastic, 1.0f, 1.0f},   {Ease::InQuad, -1.0f, 0.0f},       {Ease::OutBack, 2.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::EaseName(c.ease)) + " at " + std::to_string(c.t));
    // The tolerance is tight enough to test the ends. InExpo's usual formula gives 2^-10, about
    // 0.001, at time 0, which would fail against 0.
    EXPECT_NEAR(engine::EvaluateEase(c.ease, c.t), c.expected, 1e-4f);
  }
  EXPECT_EQ(engine::ParseEase("InOutBounce"), Ease::InOutBounce);
  // An unknown name gives no value instead of falling back to some default curve.
  EXPECT_EQ(engine::ParseEase("Wobble"), std::nullopt);
}

// Each member is initialized from the one before it, so their order matters. The references point
// into the scene and must not be used once the object is destroyed.
class TweenTest : public ::testing::Test {
 protected:
  engine::Loop loop_;
  engine::Scene& scene_ = loop_.CreateScene("test");
  engine::GameObject& object_ = scene_.CreateObject("Image");
  engine::Transform& t_ = object_.GetTransform();
};

// Two seconds are 120 frames. Completion is checked at 119 and 121, which leaves a frame for
// rounding, and the end value is compared exactly because it is written and not accumulated.
TEST_F(TweenTest, LocalYMovesOverItsDurationThenCompletesExactly) {
  t_.SetLocalPosition({3, 1, 7});
  int completed = 0;
  engine::TweenLocalY(t_, 5, 2, Ease::Linear).OnComplete([&] { ++completed; });
  loop_.RunFrames(60);  // 1 s of 2
  EXPECT_NEAR(t_.LocalPosition().y, 3.0f, 1e-3f);
  EXPECT_FLOAT_EQ(t_.LocalPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(t_.LocalPosition().z, 7.0f);
  loop_.RunFrames(59);
  EXPECT_EQ(completed, 0);
  loop_.RunFrames(2);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(t_.LocalPosition().y, 5.0f);
  loop_.RunFrames(10);
  EXPECT_EQ(completed, 1);
}

// Halfway through, InQuad gives 0.25, so x is a quarter of 4 and y a quarter of 8.
TEST_F(TweenTest, EasedPositionAtSampleTimeAndFrozenAtTimeScaleZero) {
  engine::TweenLocalPosition(t_, {4, 8, 0}, 1, Ease::InQuad);
  loop_.RunFrames(30);
  EXPECT_NEAR(t_.LocalPosition().x, 1.0f, 1e-3f);
  EXPECT_NEAR(t_.LocalPosition().y, 2.0f, 1e-3f);
  engine::Time::SetTimeScale(0);
  loop_.RunFrames(100);
  EXPECT_NEAR(t_.LocalPosition().y, 2.0f, 1e-3f);
  // The time scale is global, so it is put back for the tests that follow.
  engine::Time::SetTimeScale(1);
}

// After 30 of 120 frames y is at 1. A plain kill leaves it there without a callback, while a
// completing kill writes the end value 4 and calls back once.
TEST_F(TweenTest, KillEndsWithoutCompletingUnlessAsked) {
  struct Case {
    bool complete;
    float y;
    int callbacks;
  };
  for (const Case c : {Case{false, 1.0f, 0}, Case{true, 4.0f, 1}}) {
    SCOPED_TRACE(c.complete);
    t_.SetLocalPosition({0, 0, 0});
    int callbacks = 0;
    engine::TweenLocalY(t_, 4, 2, Ease::Linear).OnComplete([&] { ++callbacks; });
    engine::TweenLocalRotation(t_, 90, 2, Ease::Linear);
    loop_.RunFrames(30);  // a quarter of the way
    EXPECT_EQ(engine::KillTweens(object_, c.complete), 2);  // the object stands for its transform
    // Longer than the 90 frames the tweens had left, so one that survived the kill would show in y
    // or in the callback count.
    loop_.RunFrames(200);
    EXPECT_NEAR(t_.LocalPosition().y, c.y, 1e-3f);
    EXPECT_EQ(callbacks, c.callbacks);
    EXPECT_EQ(loop_.System<engine::AnimationSystem>().TweenCount(), 0u);
  }
}

// From 350 to 10 the short way is 20 degrees forward. The angle therefore passes 360 and ends at
// 370, without being wrapped back to 10.
TEST_F(TweenTest, RotationGoesTheShortWay) {
  t_.SetLocalRotation(350);
  engine::TweenLocalRotation(t_, 10, 1, Ease::Linear);
  loop_.RunFrames(30);
  EXPECT_NEAR(t_.LocalRotation(), 360.0f, 1e-2f);
  loop_.RunFrames(31);
  EXPECT_FLOAT_EQ(t_.LocalRotation(), 370.0f);
}

TEST_F(TweenTest, ChainedLegsKeepTheirDurations) {
  // Up 20 at 10 units/s from the start (2 s), then down 40 (4 s), as a bobbing image does.
  std::vector<std::uint64_t> ends;
  // The second leg is created inside the first one's completion, so the system has to accept new
  // tweens while it is finishing old ones.
  engine::TweenLocalY(t_, 20, 2, Ease::InOutSine).OnComplete([&] {
    ends.push_back(engine::Time::FrameCount());
    engine::TweenLocalY(t_, -20, 4, Ease::InOutSine).OnComplete([&] { ends.push_back(engine::Time::FrameCount()); });
  });
  loop_.RunFrames(400);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(static_cast<double>(ends[0]), 120, 1);
  EXPECT_NEAR(static_cast<double>(ends[1] - ends[0]), 241, 1);  // the next leg starts moving a frame later
  EXPECT_EQ(t_.LocalPosition().y, -20.0f);
}

// There is no span of time to ease over, so the first frame must write the end value and call back
// once.
TEST_F(TweenTest, ZeroDurationEndsAtTheNextAdvance) {
  int completed = 0;
  engine::TweenLocalY(t_, 3, 0).OnComplete([&] { ++completed; });
  loop_.RunFrames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(t_.LocalPosition().y, 3.0f);
}

// The object goes away after 5 of the tween's 30 frames. The loop then runs past the planned end
// to show that the callback stays silent, and the handle can still be asked.
TEST_F(TweenTest, FreedTargetEndsSilently) {
  int completed = 0;
  auto handle = engine::TweenLocalY(t_, 3, 0.5f).OnComplete([&] { ++completed; });
  loop_.RunFrames(5);
  engine::Destroy(object_);
  loop_.RunFrames(60);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(handle.IsActive());
}

}  // namespace

namespace {

// A yoyo tween swings as a chain of fresh tweens, one per leg, would (each leg
// eased from its own end, each end written exactly), with one tween for ever.
TEST_F(TweenTest, YoyoSwingsAsAChainOfLegsWouldWithOneTween) {
  engine::Transform& chained = scene_.CreateObject("Chained").GetTransform();
  t_.SetLocalPosition({0, 1, 0});
  chained.SetLocalPosition({0, 1, 0});
  // The chain restarts itself through this function object, captured by reference, so it must
  // outlive the chained tween. The target is captured by value because the parameter is gone by
  // the time the leg completes.
  std::function<void(float)> leg = [&](float to) {
    engine::TweenLocalY(chained, to, 0.5f, Ease::OutQuad).OnComplete([&leg, to] { leg(to == 5 ? 1 : 5); });
  };
  leg(5);
  engine::TweenLocalY(t_, 5, 0.5f, Ease::OutQuad).Yoyo();
  auto& tweens = loop_.System<engine::AnimationSystem>();
  for (int frame = 0; frame < 200; ++frame) {  // more than six legs
    loop_.RunFrames(1);
    const float y = t_.LocalPosition().y, expected = chained.LocalPosition().y;
    // At either end both must hold the exact value; in between, a small rounding difference is
    // allowed.
    if (expected == 1 || expected == 5) {
      EXPECT_EQ(y, expected) << "frame " << frame;
    } else {
      EXPECT_NEAR(y, expected, 1e-5f) << "frame " << frame;
    }
    // One yoyo tween plus the chain's current leg. A finished leg that was not removed would raise
    // the count.
    ASSERT_EQ(tweens.TweenCount(), 2u);
  }
  EXPECT_EQ(engine::KillTweens(t_), 1);
  // Ends the chain before the function its callback refers to goes out of scope.
  engine::KillTweens(chained);
}

}  // namespace
