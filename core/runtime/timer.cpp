/*
 * Computes the time left from two clock readings: a 30-second timer started at 100 has 18 left at
 * 112.
 */
#include "core/runtime/timer.h"

#include "engine/time/time.h"

namespace Core {

void Timer::StartTicking() { _startTime = static_cast<float>(engine::Time::RealtimeSinceStartup()); }

float Timer::_timeLeft() const {
  const float now = static_cast<float>(engine::Time::RealtimeSinceStartup());
  return _maxTime - (now - _startTime);
}

}  // namespace Core
