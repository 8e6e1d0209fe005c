#pragma once
// Time: the game's clock, advanced by its loop. Each Loop has its own; these
// read the current loop's (engine/core/loop.h).
//
// Scaled time ("game time") runs at the time scale and stops at scale 0;
// real time ignores the scale. In headless runs real time advances by the
// fixed frame delta too, so every run with the same frames is the same run.
// During a fixed step DeltaTime() is the fixed delta.

#include <cstdint>

namespace engine {

class Loop;

class Time {
 public:
  static constexpr double kFixedDelta = 1.0 / 60.0;    // seconds per physics step
  static constexpr double kMaximumDelta = 1.0 / 3.0;   // cap on one frame's scaled delta

  static double TimeSinceStart() { return S().time; }            // scaled seconds
  static float DeltaTime() {
    const State& s = S();
    return s.inFixedStep ? static_cast<float>(kFixedDelta) : s.delta;
  }
  static float UnscaledDeltaTime() { return S().unscaledDelta; }
  static double RealtimeSinceStartup() { return S().realtime; }  // unscaled seconds
  static double FixedTime() { return S().fixedTime; }
  static float FixedDeltaTime() { return static_cast<float>(kFixedDelta); }
  static float TimeScale() { return S().timeScale; }
  // Negative or non-finite scales are refused and leave the scale as it was.
  static void SetTimeScale(float scale);
  static std::uint64_t FrameCount() { return S().frame; }
  static bool InFixedStep() { return S().inFixedStep; }

 private:
  friend class Loop;
  struct State {
    double time = 0;
    double realtime = 0;
    double fixedTime = 0;
    float delta = 0;
    float unscaledDelta = 0;
    float timeScale = 1;
    double accumulator = 0;
    std::uint64_t frame = 0;
    bool inFixedStep = false;
  };
  // The current loop's clock; with no loop current, the thread's own.
  static State& S();
};

}  // namespace engine
