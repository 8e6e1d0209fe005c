#include "core/runtime/coroutine_extension.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

namespace Core {

engine::Ref<CoroutineExtensionRunner> CoroutineExtension::_container;

void CoroutineExtension::Play(engine::Routine routine, engine::Component& runner) {
  runner.StartRoutine(std::move(routine));
}

void CoroutineExtension::Restart(engine::Routine routine, engine::Component& runner,
                                 engine::RoutineHandle& handle) {
  Stop(handle, &runner);
  handle = runner.StartRoutine(std::move(routine));
}

void CoroutineExtension::Stop(engine::RoutineHandle handle, const engine::Ref<engine::Component>& runner) {
  if (handle && runner) runner->StopRoutine(handle);
}

CoroutineExtensionRunner* CoroutineExtension::InstantiateRunner() {
  if (_container) return _container.Get();
  engine::Loop* loop = engine::Loop::Current();
  engine::Scene* scene = loop != nullptr ? loop->ActiveScene() : nullptr;
  if (scene == nullptr) {
    engine::log::Error("No scene is loaded to hold the {}", _runnerName);
    return nullptr;
  }
  _container = &scene->CreateObject(std::string(_runnerName)).AddComponent<CoroutineExtensionRunner>();
  return _container.Get();
}

void CoroutineExtension::PlayOnRunner(engine::Routine routine, engine::RoutineHandle& handle) {
  CoroutineExtensionRunner* runner = InstantiateRunner();
  if (runner == nullptr) return;
  Stop(handle, runner);
  handle = runner->StartRoutine(std::move(routine));
}

void CoroutineExtension::StopOnRunner(engine::RoutineHandle handle) {
  if (_container) _container->StopRoutine(handle);
}

}  // namespace Core
