#pragma once
// Timer: a countdown in real time, unaffected by pausing or the time scale.
// A timer that was never started counts as elapsed: its start time is the
// most negative finite float, so the time left is hugely negative.

#include <cfloat>

namespace Core {

class Timer {
 public:
  explicit Timer(float maxTime) : _maxTime(maxTime) {}
  virtual ~Timer() = default;

  // Starts (or restarts) the countdown from now.
  virtual void StartTicking();
  // Seconds left; negative once elapsed.
  float _timeLeft() const;
  bool HasElapsed() const { return _timeLeft() <= 0.0f; }

 protected:
  float _maxTime;

 private:
  float _startTime = -FLT_MAX;  // -3.4028235e38: never started
};

}  // namespace Core
