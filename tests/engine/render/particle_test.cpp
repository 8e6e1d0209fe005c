// Particle effects: bursts, rate, lifetime, gravity, stopping, and emitters
// that move or change parent while their particles fly.

#include "engine/core/loop.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Effect : ::testing::Test {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  engine::GameObject& go = scene.CreateObject("Effect");
  engine::ParticleSystem& ps = AddStopped();

  engine::ParticleSystem& AddStopped() {
    go.SetActive(false);  // set up before it plays on activation
    auto& p = go.AddComponent<engine::ParticleSystem>();
    p.Settings().bursts = {{0, 20}};
    p.Settings().startLifetime = 0.5f;
    return p;
  }
};

TEST_F(Effect, PlaysOnActivationWithItsBurstAndDiesAfterItsLifetime) {
  go.SetActive(true);
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.ParticleCount(), 20);  // the burst at 0 s fires at once
  loop.RunFrames(20);                 // 0.33 s
  EXPECT_EQ(ps.ParticleCount(), 20);
  loop.RunFrames(12);                 // past 0.5 s
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_TRUE(ps.IsAlive());          // its 1 s cycle still runs
  loop.RunFrames(30);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_FALSE(ps.IsAlive());
  // Finished, it is left alone until it emits again; then its particles fly and die as ever.
  ps.Emit(3);
  const engine::Vec2 at = ps.Particles().front().position;
  loop.RunFrames(1);
  EXPECT_TRUE(ps.Particles().front().position != at);
  loop.RunFrames(31);
  EXPECT_EQ(ps.ParticleCount(), 0);
  // Hiding and showing the object plays it again.
  go.SetActive(false);
  go.SetActive(true);
  EXPECT_EQ(ps.ParticleCount(), 20);
}

TEST_F(Effect, RateBurstsLoopingAndStop) {
  auto& s = ps.Settings();
  s.playOnAwake = false;
  s.bursts = {{0.5f, 5}};
  s.rateOverTime = 30;
  s.startLifetime = 10;
  s.duration = 1;
  s.looping = true;
  go.SetActive(true);
  EXPECT_FALSE(ps.IsPlaying());
  ps.Play();
  loop.RunFrames(60);  // one cycle: 30 from the rate, 5 from the burst
  EXPECT_NEAR(ps.ParticleCount(), 35, 1);
  loop.RunFrames(60);  // the loop fires the burst again
  EXPECT_NEAR(ps.ParticleCount(), 70, 2);
  ps.Stop();
  const int alive = ps.ParticleCount();
  loop.RunFrames(10);
  EXPECT_EQ(ps.ParticleCount(), alive);  // stopped: no new ones, the old ones fly on
  ps.Stop(true);
  EXPECT_EQ(ps.ParticleCount(), 0);
}

TEST_F(Effect, GravityPullsDownAndParticlesIgnoreTheirEmitterOnceBorn) {
  auto& s = ps.Settings();
  s.gravity = 10;
  s.startSpeedMin = s.startSpeedMax = 0;
  s.startLifetime = 2;
  s.shape = engine::EmissionShape::Point;
  go.GetTransform().SetPosition({3, 4, 0});
  go.SetActive(true);
  ASSERT_EQ(ps.ParticleCount(), 20);
  EXPECT_EQ(ps.Particles()[0].position, (engine::Vec2{3, 4}));

  // Move and re-parent the emitter mid-flight (a plank's splinters outlive the plank).
  auto& grandparent = scene.CreateObject("Level");
  grandparent.GetTransform().SetPosition({-50, 0, 0});
  go.SetParent(&grandparent, true);
  go.GetTransform().SetPosition({100, 100, 0});
  loop.RunFrames(60);  // 1 s of free fall: y = 4 - g t^2 / 2 (to within the frame step)
  ASSERT_EQ(ps.ParticleCount(), 20);
  for (const auto& p : ps.Particles()) {
    EXPECT_FLOAT_EQ(p.position.x, 3);
    EXPECT_NEAR(p.position.y, 4 - 5, 0.1);
  }
}

TEST_F(Effect, EmissionShapeFollowsShapeScaleAndObjectScale) {
  auto& s = ps.Settings();
  s.shape = engine::EmissionShape::Box;
  s.bursts = {{0, 400}};
  s.maxParticles = 1000;
  ps.SetShapeScale({4, 0.5f, 1});  // a plank 4 wide, 0.5 high
  go.GetTransform().SetLocalScale({2, 2, 2});
  go.SetActive(true);
  float maxX = 0, maxY = 0;
  for (const auto& p : ps.Particles()) {
    maxX = std::max(maxX, std::abs(p.position.x));
    maxY = std::max(maxY, std::abs(p.position.y));
  }
  EXPECT_GT(maxX, 3.6f);
  EXPECT_LE(maxX, 4.0f);
  EXPECT_LE(maxY, 0.5f);
  for (const auto& p : ps.Particles()) {
    EXPECT_GE(p.startSize, 0.2f - 1e-5f);  // sizes scale with the object too
    EXPECT_LE(p.startSize, 0.4f + 1e-5f);
  }
}

TEST_F(Effect, MaxParticlesCapsEmission) {
  ps.Settings().bursts = {{0, 5000}};
  ps.Settings().maxParticles = 50;
  go.SetActive(true);
  EXPECT_EQ(ps.ParticleCount(), 50);
}

}  // namespace
