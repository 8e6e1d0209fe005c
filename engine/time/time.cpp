/*
 * Picks the clock behind Time's static readers, the current loop's or a per-thread fallback, and
 * checks a new time scale before storing it.
 */
#include "engine/time/time.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"

#include <cmath>

namespace engine {

Time::State& Time::S() {
  if (Loop* loop = Loop::Current()) return loop->time_;
  thread_local State outside;
  return outside;
}

void Time::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0.0f) {
    log::Warning("Time scale {} refused: it must be a finite value of 0 or more", scale);
    return;
  }
  S().timeScale = scale;
}

}  // namespace engine
