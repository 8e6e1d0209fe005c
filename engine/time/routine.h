#pragma once
// Timed routines: C++20 coroutines that the main loop resumes between frames.
//
//   engine::Routine Blink(Light& light) {
//     for (int i = 0; i < 3; ++i) {
//       light.Toggle();
//       co_await engine::Wait(0.5f);          // scaled seconds
//     }
//     co_await FadeOut(light);                // another routine, run to its end
//   }
//   RoutineHandle h = component.StartRoutine(Blink(light));
//
// A Routine is lazy: nothing runs until a component starts it (it then runs at
// once up to its first wait) or another routine awaits it. Every routine
// belongs to the component that started it and ends when that component's
// object is deactivated or destroyed; destroying a routine's frame destroys the
// routines it is awaiting. An exception escaping a routine ends it and is
// logged with its object and component names.
//
// Where each wait resumes in the frame (see Loop):
//   NextFixedStep   after the next physics step
//   NextFrame       in the next frame, after the updates
//   Wait(s)         the first frame at least s scaled seconds later (frozen at time scale 0)
//   WaitRealtime(s) the same in real seconds
//   WaitUntil(p)    the first frame after this one in which p() is true
//   EndOfFrame      after this frame's render
//
// g++ 12 destroys a temporary made inside a co_await's operand twice (the
// closure handed to WaitUntil, for one), so a predicate that captures an owner
// (a shared_ptr, a string) gives its count back twice and frees what is still
// in use. Name the wait first and await the name; captures of plain pointers
// and of `this` are safe either way:
//   auto done = engine::WaitUntil([op] { return op->IsDone(); });
//   co_await done;

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  // Gives up ownership of the frame (the scheduler takes it).
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it inside the awaiting one until it ends; its
  // exception, if any, is rethrown in the awaiting routine.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  void await_resume() const {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, Until, EndOfFrame, FixedStep };

// The awaitable behind every wait. Suspending registers the waiting coroutine
// with the scheduler that is running the current routine.
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> predicate;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> waiting);
  void await_resume() const noexcept {}
};

inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline WaitAwaiter NextFixedStep() { return {WaitKind::FixedStep, 0, {}}; }
inline WaitAwaiter Wait(double seconds) { return {WaitKind::Seconds, seconds, {}}; }
inline WaitAwaiter WaitRealtime(double seconds) { return {WaitKind::RealSeconds, seconds, {}}; }
inline WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  return {WaitKind::Until, 0, std::move(predicate)};
}

}  // namespace engine
