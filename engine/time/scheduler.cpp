/*
 * Drives suspended coroutines and named delayed calls from the frame loop. Start puts a routine in
 * a slot and resumes it at once; when it reaches a wait, WaitAwaiter finds the scheduler through
 * g_running, and Register stores the wait in the slot named by current_. The resume passes later
 * scan the slots for waits that are due and go back through Resume, which frees the slot once the
 * routine has ended or been stopped meanwhile. ResumeFrame also fires the delayed calls, after the
 * routines.
 */
#include "engine/time/scheduler.h"

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/time/time.h"

#include <algorithm>

namespace engine {
namespace {

// The scheduler whose routine is running right now on this thread (each
// loop's thread its own); waits register with it.
thread_local Scheduler* g_running = nullptr;

// Time comparisons forgive the rounding of summed frame deltas.
constexpr double kEpsilon = 1e-9;

}  // namespace

bool WaitAwaiter::await_suspend(std::coroutine_handle<> waiting) {
  if (g_running == nullptr) {
    log::Error("A routine waited outside the scheduler; start it with StartRoutine");
    // False makes the coroutine carry on at once instead of staying suspended with no scheduler to
    // resume it.
    return false;
  }
  return g_running->Register(waiting, *this);
}

// Slot 0 holds no routine, so index 0 can mean "none" in current_ and in a RoutineHandle.
Scheduler::Scheduler() : slots_(1) {}

Scheduler::~Scheduler() {
  for (std::uint32_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i].root) Free(i);
  }
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return {};
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.root = routine.Release();
  s.leaf = s.root;
  s.owner = &owner;
  s.ownerHandle = owner.Handle();
  s.kind = WaitKind::None;
  s.stopRequested = false;
  // Kept from before the resume: a routine that finishes there frees its slot, and its destructors
  // may already have started another one in it. The generation tells the two apart.
  const std::uint32_t generation = s.generation;
  ++running_;
  ++owner.routineCount_;
  Resume(index);
  return slots_[index].root && slots_[index].generation == generation ? RoutineHandle{index, generation}
                                                                      : RoutineHandle{};
}

void Scheduler::Resume(std::uint32_t index) {
  slots_[index].running = true;
  slots_[index].kind = WaitKind::None;
  // Resumes nest when a routine starts another, so the outer values are put back afterwards;
  // otherwise the outer routine's next wait would not register in its own slot.
  const std::uint32_t outerSlot = current_;
  Scheduler* outerScheduler = g_running;
  current_ = index;
  g_running = this;
  // The leaf may be an awaited inner routine. When it ends, its final awaiter passes control to
  // the routine awaiting it, within this same resume.
  std::coroutine_handle<> leaf = slots_[index].leaf;
  leaf.resume();  // may start routines and grow slots_: no references held across it
  current_ = outerSlot;
  g_running = outerScheduler;

  Slot& s = slots_[index];
  s.running = false;
  if (s.root.done()) {
    // The owner may have been destroyed during the resume, so its handle is checked before the
    // pointer is used.
    if (s.root.promise().error && Object::IsAlive(s.ownerHandle)) {
      try {
        std::rethrow_exception(s.root.promise().error);
      } catch (const std::exception& e) {
        ReportException(*s.owner, "a routine", e.what());
      } catch (...) {
        ReportException(*s.owner, "a routine", "unknown exception");
      }
    }
    Free(index);
  } else if (s.stopRequested) {
    Free(index);
  }
}

void Scheduler::Free(std::uint32_t index) {
  Slot& s = slots_[index];
  Routine::Handle root = std::exchange(s.root, {});
  if (Object::IsAlive(s.ownerHandle)) --s.owner->routineCount_;
  s.leaf = {};
  s.owner = nullptr;
  s.ownerHandle = {};
  s.kind = WaitKind::None;
  s.predicate = nullptr;
  s.stopRequested = false;
  // Handles to the ended routine stop matching: one made at generation 1 fails in IsRunning once
  // the slot is at 2.
  ++s.generation;
  free_.push_back(index);
  --running_;
  // Destroying the frame runs the routine's destructors; they may start or
  // stop other routines, so the slot is released first.
  if (root) root.destroy();
}

void Scheduler::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Slot& s = slots_[handle.slot];
  if (s.running) {
    // A frame must not be destroyed while it executes, so a routine that stops itself runs on to
    // its next wait or its end, and Resume then frees it.
    s.stopRequested = true;
  } else {
    Free(handle.slot);
  }
}

void Scheduler::StopAll(const Component& owner) {
  if (owner.routineCount_ == 0) return;
  for (std::uint32_t i = 1; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.root || s.owner != &owner) continue;
    if (s.running) {
      s.stopRequested = true;
    } else {
      Free(i);
    }
  }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
  if (handle.slot == 0 || handle.slot >= slots_.size()) return false;
  const Slot& s = slots_[handle.slot];
  return s.root && s.generation == handle.generation && !s.stopRequested;
}

bool Scheduler::Register(std::coroutine_handle<> waiting, WaitAwaiter& wait) {
  if (current_ == 0) return false;
  Slot& s = slots_[current_];
  s.leaf = waiting;
  s.kind = wait.kind;
  // A wait registered during pass 7 is skipped by that pass and first looked at in pass 8.
  s.pass = pass_;
  s.frame = Time::FrameCount();
  s.until = 0;
  if (wait.kind == WaitKind::Seconds) s.until = Time::TimeSinceStart() + wait.seconds;
  if (wait.kind == WaitKind::RealSeconds) s.until = Time::RealtimeSinceStartup() + wait.seconds;
  s.predicate = std::move(wait.predicate);
  return true;
}

template <class Pred>
void Scheduler::ResumeWhere(Pred due) {
  const std::uint64_t pass = ++pass_;
  // Works by index and reads the size each time round, because a resumed routine may grow slots_.
  for (std::uint32_t i = 1; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (!s.root || s.running || s.stopRequested || s.kind == WaitKind::None || s.pass >= pass) continue;
    if (due(slots_[i], i)) Resume(i);
  }
}

void Scheduler::ResumeFixedStep() {
  ResumeWhere([](const Slot& s, std::uint32_t) { return s.kind == WaitKind::FixedStep; });
}

void Scheduler::ResumeEndOfFrame() {
  ResumeWhere([](const Slot& s, std::uint32_t) { return s.kind == WaitKind::EndOfFrame; });
}

void Scheduler::ResumeFrame() {
  const std::uint64_t frame = Time::FrameCount();
  const double now = Time::TimeSinceStart();
  const double real = Time::RealtimeSinceStartup();
  ResumeWhere([&](Slot& s, std::uint32_t index) {
    // Even Wait(0) lets a frame go by: registered in frame 10, it is first considered in frame 11.
    if (s.frame >= frame) return false;
    switch (s.kind) {
      case WaitKind::NextFrame: return true;
      // Wait(0.5) begun at 2.0 is due at 2.5, and a clock that summed to 2.4999999999 still
      // passes.
      case WaitKind::Seconds: return now + kEpsilon >= s.until;
      case WaitKind::RealSeconds: return real + kEpsilon >= s.until;
      case WaitKind::Until:
        try {
          return !s.predicate || s.predicate();
        } catch (const std::exception& e) {
          ReportException(*s.owner, "a routine's wait condition", e.what());
        } catch (...) {
          ReportException(*s.owner, "a routine's wait condition", "unknown exception");
        }
        // A condition that throws ends its routine; returning false then keeps ResumeWhere from
        // resuming the freed slot.
        Free(index);
        return false;
      default: return false;
    }
  });

  // Delayed calls registered during this pass wait for a later frame.
  if (firing_) return;
  firing_ = true;
  for (std::size_t i = 0; i < invocations_.size(); ++i) {
    Invocation& inv = invocations_[i];
    if (inv.cancelled || !Object::IsAlive(inv.ownerHandle)) {
      inv.cancelled = true;
      continue;
    }
    if (inv.frame >= frame || now + kEpsilon < inv.at) continue;
    // Marked before it runs, so IsInvoking is already false inside the call, which may queue
    // itself again under the same name.
    inv.cancelled = true;
    std::function<void()> call = std::move(inv.call);
    Component* owner = inv.owner;
    std::string name = inv.name;  // the vector may grow while the call runs
    try {
      if (call) call();
    } catch (const std::exception& e) {
      ReportException(*owner, "delayed call '" + name + "'", e.what());
    } catch (...) {
      ReportException(*owner, "delayed call '" + name + "'", "unknown exception");
    }
  }
  // Removal waits until the loop is over, as erasing earlier would shift entries under its index.
  std::erase_if(invocations_, [](const Invocation& inv) { return inv.cancelled; });
  firing_ = false;
}

void Scheduler::Invoke(Component& owner, std::string name, double seconds, std::function<void()> call) {
  invocations_.push_back({&owner, owner.Handle(), std::move(name), Time::TimeSinceStart() + seconds,
                          Time::FrameCount(), std::move(call)});
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view name) {
  // Every entry with this name is marked, not erased, since a delayed call may cancel others while
  // ResumeFrame walks the list.
  for (Invocation& inv : invocations_) {
    if (inv.owner == &owner && inv.name == name) inv.cancelled = true;
  }
}

void Scheduler::CancelAllInvokes(const Component& owner) {
  for (Invocation& inv : invocations_) {
    if (inv.owner == &owner) inv.cancelled = true;
  }
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name) const {
  return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& inv) {
    return !inv.cancelled && inv.owner == &owner && inv.name == name;
  });
}

}  // namespace engine
