#pragma once
// CoroutineExtension: starting, restarting and stopping timed routines on a
// given component, or on the shared runner: an object named "CoroutineRunner"
// in the current scene. The runner is an ordinary scene object, so a scene
// change destroys it (ending its routines) and the next use makes a new one.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/time/routine.h"
#include "engine/time/scheduler.h"

#include <string_view>

namespace Core {

// The component shared routines run on; it has no behaviour of its own.
class CoroutineExtensionRunner final : public engine::Component {};

class CoroutineExtension {
 public:
  static constexpr std::string_view _runnerName = "CoroutineRunner";

  // Starts `routine` on `runner`; the handle is not kept.
  static void Play(engine::Routine routine, engine::Component& runner);
  // Stops the routine of `handle` on `runner`, then starts `routine` there and
  // stores its handle.
  static void Restart(engine::Routine routine, engine::Component& runner, engine::RoutineHandle& handle);
  // Stops the routine of `handle` when it is set and `runner` still exists.
  static void Stop(engine::RoutineHandle handle, const engine::Ref<engine::Component>& runner);

  // The same on the shared runner, which is made on first use.
  static void PlayOnRunner(engine::Routine routine, engine::RoutineHandle& handle);
  static void StopOnRunner(engine::RoutineHandle handle);
  // Makes the runner if no live one exists (never made, or gone with its
  // scene); returns it, or null when no scene is loaded.
  static CoroutineExtensionRunner* InstantiateRunner();

 private:
  // The current loop's runner (each game its own).
  static engine::Ref<CoroutineExtensionRunner>& Container();
};

}  // namespace Core
