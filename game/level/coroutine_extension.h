#pragma once
// The game's own routine helpers (separate from Core::CoroutineExtension,
// which also manages the shared runner): restart or stop a routine on a
// given component through the handle the caller keeps.

#include "engine/scene/component.h"
#include "engine/time/routine.h"
#include "engine/time/scheduler.h"

namespace Tarvix {

class CoroutineExtension {
 public:
  // Stops the routine of `handle` on `runner` (when set), starts `routine`
  // there and stores its handle in `handle`.
  static void Restart(engine::Routine routine, engine::Component& runner, engine::RoutineHandle& handle) {
    if (handle) runner.StopRoutine(handle);
    handle = runner.StartRoutine(std::move(routine));
  }
  // Stops the routine of `handle` on `runner` when `handle` is set.
  static void Stop(engine::RoutineHandle handle, engine::Component& runner) {
    if (handle) runner.StopRoutine(handle);
  }
};

}  // namespace Tarvix
