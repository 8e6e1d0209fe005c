/*
 * Starts and stops routines on a given component or on a shared runner, of which each engine loop
 * keeps one reference. The shared calls reach it through Container, and starting a routine creates
 * the runner when that reference is empty. Handles live with the caller, who passes the same one
 * again to restart or stop.
 */
#include "core/runtime/coroutine_extension.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

namespace Core {

namespace {
struct RunnerSlot {
  engine::Ref<CoroutineExtensionRunner> runner;
};
}  // namespace

engine::Ref<CoroutineExtensionRunner>& CoroutineExtension::Container() {
  return engine::CurrentLoopLocal<RunnerSlot>().runner;
}

void CoroutineExtension::Play(engine::Routine routine, engine::Component& runner) {
  runner.StartRoutine(std::move(routine));
}

void CoroutineExtension::Restart(engine::Routine routine, engine::Component& runner,
                                 engine::RoutineHandle& handle) {
  // Must come before the assignment, which overwrites the handle needed to stop the old routine.
  Stop(handle, &runner);
  handle = runner.StartRoutine(std::move(routine));
}

void CoroutineExtension::Stop(engine::RoutineHandle handle, const engine::Ref<engine::Component>& runner) {
  if (handle && runner) runner->StopRoutine(handle);
}

CoroutineExtensionRunner* CoroutineExtension::InstantiateRunner() {
  if (Container()) return Container().Get();
  engine::Loop* loop = engine::Loop::Current();
  engine::Scene* scene = loop != nullptr ? loop->ActiveScene() : nullptr;
  if (scene == nullptr) {
    engine::log::Error("No scene is loaded to hold the {}", _runnerName);
    return nullptr;
  }
  Container() = &scene->CreateObject(std::string(_runnerName)).AddComponent<CoroutineExtensionRunner>();
  return Container().Get();
}

void CoroutineExtension::PlayOnRunner(engine::Routine routine, engine::RoutineHandle& handle) {
  CoroutineExtensionRunner* runner = InstantiateRunner();
  // Without a scene the routine is not started and the caller's handle keeps its old value.
  if (runner == nullptr) return;
  Stop(handle, runner);
  handle = runner->StartRoutine(std::move(routine));
}

void CoroutineExtension::StopOnRunner(engine::RoutineHandle handle) {
  // Stopping does not create a runner: if none is alive, there is nothing to stop.
  if (Container()) Container()->StopRoutine(handle);
}

}  // namespace Core
