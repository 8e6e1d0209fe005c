#pragma once
// Scheduler: owns every running routine and every named delayed call, and
// resumes them at their points of the frame. One per Loop; main thread only.
//
// Each routine sits in a slot (with a generation, so a stale RoutineHandle is
// harmless). A slot remembers the innermost coroutine that is waiting (a
// routine awaiting another routine waits through the inner one) and what it
// waits for. Each resume pass only looks at waits registered before the pass
// began, so a routine that waits again while being resumed is not resumed
// twice in one pass. Resuming allocates nothing.

#include "engine/scene/object.h"
#include "engine/time/routine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

struct RoutineHandle {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `routine` at once up to its first wait; returns an empty handle if it
  // finished there (or was empty).
  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component& owner);
  bool IsRunning(RoutineHandle handle) const;
  std::size_t RunningCount() const { return running_; }

  void Invoke(Component& owner, std::string name, double seconds, std::function<void()> call);
  void CancelInvoke(const Component& owner, std::string_view name);
  void CancelAllInvokes(const Component& owner);
  bool IsInvoking(const Component& owner, std::string_view name) const;

  // Resume passes, called by the loop at their points of the frame.
  void ResumeFixedStep();
  void ResumeFrame();  // frame, seconds, real seconds and condition waits; then delayed calls
  void ResumeEndOfFrame();

  // Called by WaitAwaiter; false when no routine is running (the wait is skipped).
  bool Register(std::coroutine_handle<> waiting, WaitAwaiter& wait);

 private:
  struct Slot {
    Routine::Handle root;
    std::coroutine_handle<> leaf;
    Component* owner = nullptr;
    ObjectHandle ownerHandle;
    WaitKind kind = WaitKind::None;
    double until = 0;
    std::uint64_t frame = 0;
    std::uint64_t pass = 0;
    std::function<bool()> predicate;
    std::uint32_t generation = 1;
    bool running = false;        // inside its own resume
    bool stopRequested = false;  // stopped while running
  };
  struct Invocation {
    Component* owner;
    ObjectHandle ownerHandle;
    std::string name;
    double at;
    std::uint64_t frame;
    std::function<void()> call;
    bool cancelled = false;
  };

  void Resume(std::uint32_t slot);
  void Free(std::uint32_t slot);
  template <class Pred>
  void ResumeWhere(Pred due);

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<Invocation> invocations_;
  std::uint64_t pass_ = 0;
  std::uint32_t current_ = 0;  // slot being resumed, 0 when none
  std::size_t running_ = 0;
  bool firing_ = false;
};

}  // namespace engine
