#include "engine/time/time.h"

#include "engine/core/log.h"

#include <cmath>

namespace engine {

Time::State Time::state_{};

void Time::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0.0f) {
    log::Warning("Time scale {} refused: it must be a finite value of 0 or more", scale);
    return;
  }
  state_.timeScale = scale;
}

}  // namespace engine
