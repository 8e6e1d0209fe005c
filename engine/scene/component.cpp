/*
 * Connects a component to its surroundings: enabling, destruction and timed calls are passed to
 * the loop of the owner's scene and to that loop's scheduler. The owner pointer is the path to
 * both, so the destructor, SetRole and SetEnabled test it first, while routines and delayed calls
 * need a component that is already attached.
 */
#include "engine/scene/component.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {

Component::Component() = default;

Component::~Component() {
  // Normally the loop has already disabled and destroyed this component; a
  // scene freed without its hooks (a failed load) still must not leave it in
  // the live list or let its routines run.
  if (owner_ != nullptr) {
    Loop& loop = GetLoop();
    if (liveIndex_ >= 0) {
      live_ = false;
      // The slot is emptied, not erased, so the liveIndex_ of the other components stays right.
      loop.live_[static_cast<std::size_t>(liveIndex_)] = nullptr;
      liveIndex_ = -1;
      --loop.liveCount_;
    }
    for (int hook = 0; hook < Loop::kHookCount; ++hook) loop.LeaveHook(*this, hook);
    loop.GetScheduler().StopAll(*this);
    loop.GetScheduler().CancelAllInvokes(*this);
  }
}

Transform& Component::GetTransform() const { return owner_->GetTransform(); }
Scene& Component::GetScene() const { return owner_->GetScene(); }
Loop& Component::GetLoop() const { return owner_->GetScene().GetLoop(); }

void Component::SetRole(ComponentRole role) {
  if (role == role_) return;
  // The early return above keeps the owner's count from moving when the same role is set twice.
  if (owner_ != nullptr) owner_->scriptedComponents_ += role == ComponentRole::Scripted ? 1 : -1;
  role_ = role;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the checks: on an inactive or not yet created component only the flag changes,
  // and the loop is not called.
  enabled_ = enabled;
  if (owner_ == nullptr || !owner_->ActiveInHierarchy() || !created_ || destroyed_) return;
  if (enabled) {
    GetLoop().EnableComponent(*this);
  } else {
    GetLoop().DisableComponent(*this);
  }
}

std::string Component::TypeName() const {
  // typeid on *this gives the derived class, as Component is polymorphic.
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates with malloc, so the result is released with free; if it fails, the
  // mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!owner_->ActiveInHierarchy()) {
    log::Error("Routine not started: object '{}' is inactive", owner_->Path());
    return {};
  }
  return GetLoop().GetScheduler().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { GetLoop().GetScheduler().Stop(handle); }
void Component::StopAllRoutines() { GetLoop().GetScheduler().StopAll(*this); }
bool Component::IsRunning(RoutineHandle handle) const { return GetLoop().GetScheduler().IsRunning(handle); }

void Component::Invoke(std::string name, double seconds, std::function<void()> call) {
  GetLoop().GetScheduler().Invoke(*this, std::move(name), seconds, std::move(call));
}
void Component::CancelInvoke(std::string_view name) { GetLoop().GetScheduler().CancelInvoke(*this, name); }
void Component::CancelInvoke() { GetLoop().GetScheduler().CancelAllInvokes(*this); }
bool Component::IsInvoking(std::string_view name) const {
  return GetLoop().GetScheduler().IsInvoking(*this, name);
}

void ReportException(const Component& component, std::string_view where, std::string_view what) {
  log::Error("Exception in {} of {} ({}): {}", where, component.GetGameObject().Path(), component.TypeName(),
             what);
}

}  // namespace engine
