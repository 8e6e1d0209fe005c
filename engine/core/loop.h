#pragma once
// Loop: the main loop. It owns the scenes, the routine scheduler, the engine
// systems (physics, UI, animation, render, audio) and the live component
// lists, and runs one frame in this order:
//
//   1. time advances: scaled delta = real delta x time scale, capped at 1/3 s
//   2. fixed steps, 1/60 s each, as many as the accumulator holds:
//        OnFixedUpdate; systems' FixedStep (physics: kinematic bodies take their
//        transforms, world step, dynamic bodies write theirs, collision-begin
//        events dispatched); routines waiting for the fixed step resume
//   3. systems' PointerEvents (down, drag, up through the UI event system)
//   4. OnStart for components that have not started; then OnUpdate
//   5. routines waiting a frame, seconds or a condition resume; delayed calls fire
//   6. systems' Animate (animators, skeletons, tweens); then OnLateUpdate
//   7. systems' Render
//   8. routines waiting for the end of the frame resume; systems' EndFrame
//   9. deferred destroys run (OnDisable, OnDestroy, free)
//
// Headless, every frame has the same fixed delta, so "run 120 frames" gives
// the same result every time.
//
// One world per loop. Everything a running game owns (the clock, device
// facts, input, random numbers, the layer names and collision matrix, the
// physics worlds, the data folder) is state of its loop: the engine's static
// facades (Time, Input, Device, CollisionMatrix...) forward to the current
// loop's state. The current loop is per thread: a loop is current on its
// thread from construction (the latest live one wins) and while it runs a
// frame; Loop::Scope makes one current for a block (building a world before
// running it). Several loops can live in one process, each on its own thread,
// or nested on one thread (a content check beside a running game); a loop and
// its objects are used from one thread at a time. Code that runs with no loop
// current uses its thread's own state, which no loop sees.

#include "engine/time/scheduler.h"
#include "engine/time/time.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Object;
class Scene;
class Loop;

namespace loop_detail {
std::size_t NextSlot();
// One slot number per kind of loop state, the same in every loop.
template <class T>
std::size_t SlotOf() {
  static const std::size_t slot = NextSlot();
  return slot;
}
// The thread's own T, used while no loop is current.
template <class T>
T& Outside() {
  thread_local T outside;
  return outside;
}
}  // namespace loop_detail

// An engine module that takes part in the frame. Override the phases you use.
class LoopSystem {
 public:
  virtual ~LoopSystem() = default;
  // Systems run their phases in ascending order; ties keep the order of addition.
  virtual int Order() const { return 0; }
  virtual void BeginFrame() {}     // before time advances: device events
  virtual void FixedStep() {}      // step 2, after OnFixedUpdate
  virtual void PointerEvents() {}  // step 3
  virtual void Animate() {}        // step 6, before OnLateUpdate
  virtual void Render() {}         // step 7
  virtual void EndFrame() {}       // step 8, after end-of-frame routines
  virtual void SceneUnloading(Scene&) {}  // before a scene's objects are destroyed
};

struct LoopSettings {
  double headlessFrameDelta = 1.0 / 60.0;  // seconds per frame when headless
  int targetFrameRate = 60;                // real-clock mode; 0 or less: unlimited
};

class Loop {
 public:
  explicit Loop(LoopSettings settings = {});
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // The loop current on this thread (see above); null when none is.
  static Loop* Current() { return current_; }

  // Makes `loop` current on this thread until the end of the scope.
  class Scope {
   public:
    explicit Scope(Loop& loop) : previous_(current_) { current_ = &loop; }
    ~Scope() { current_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Loop* previous_;
  };

  // This loop's instance of a piece of engine state, freed with the loop.
  // Made on first use as a copy of its thread's own (what the thread set
  // outside any loop, as a program's options before its loop exists).
  template <class T>
  T& Local() {
    const std::size_t slot = loop_detail::SlotOf<T>();
    if (slot < locals_.size() && locals_[slot]) return *static_cast<T*>(locals_[slot].get());
    return *static_cast<T*>(MakeLocal(slot, [] {
      return LocalPtr(new T(loop_detail::Outside<T>()), [](void* p) { delete static_cast<T*>(p); });
    }));
  }

  Scene& CreateScene(std::string name);
  // Destroys every object of the scene (with their hooks) at the end of this
  // frame, then frees the scene.
  void UnloadScene(Scene& scene);
  const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
  Scene* FindScene(std::string_view name) const;
  // The scene new objects of shared helpers go to: the one made active, else
  // the latest loaded scene that is not unloading; null when there is none.
  Scene* ActiveScene() const;
  void SetActiveScene(Scene& scene) { active_ = &scene; }

  Scheduler& GetScheduler() { return scheduler_; }

  // The system of type S, made on first use (S must be default-constructible),
  // with this loop current: it takes this loop's state.
  template <class S>
  S& System() {
    if (auto* s = FindSystem<S>()) return *s;
    Scope use(*this);
    return static_cast<S&>(AddSystem(std::make_unique<S>()));
  }
  // Components ask for their systems every frame: the answer for each type
  // is kept in a slot of that type, so only the first question after a system
  // was added hashes a type name.
  template <class S>
  S* FindSystem() const {
    const std::size_t slot = loop_detail::SlotOf<S>();
    if (slot < systemsBySlot_.size() && systemsBySlot_[slot].known) return static_cast<S*>(systemsBySlot_[slot].system);
    return static_cast<S*>(LookUpSystem(slot, typeid(S)));
  }
  // Adds a configured system (a window renderer, say); replaces one of the same type.
  LoopSystem& AddSystem(std::unique_ptr<LoopSystem> system);

  // Runs one frame with this real delta in seconds.
  void RunFrame(double realDelta);
  // Runs `frames` frames with the headless frame delta.
  void RunFrames(int frames);
  // Runs frames on the real clock until Quit() or until `keepRunning` says no,
  // pacing them at the target frame rate.
  void RunRealtime(const std::function<bool()>& keepRunning = {});
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  const LoopSettings& Settings() const { return settings_; }
  void SetTargetFrameRate(int fps) { settings_.targetFrameRate = fps; }

  // Deferred destroy: the object is freed at the end of this frame (step 9).
  void Destroy(Object& object);
  // Runs the pending destroys now (tests and loaders that build outside frames).
  void FlushDestroys();

  std::size_t LiveComponentCount() const { return liveCount_; }

 private:
  friend class GameObject;
  friend class Component;

  // The per-frame hooks the loop keeps a list of callers for.
  enum Hook : int { kFixedUpdateHook = 0, kUpdateHook = 1, kLateUpdateHook = 2, kHookCount = 3 };
  void JoinHooks(Component& c);
  void LeaveHook(Component& c, int hook);
  template <class F>
  void RunHook(int hook, const char* name, F call);

  // Lifecycle transitions of one component, with their hooks.
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void DestroyComponentNow(Component& c);
  template <class F>
  void ForEachSystem(F call);
  void StartPending();
  void CompactLive();
  void RunDestroys();

  using LocalPtr = std::unique_ptr<void, void (*)(void*)>;
  void* MakeLocal(std::size_t slot, LocalPtr (*make)());

  static thread_local Loop* current_;

  friend class Time;

  LoopSettings settings_;
  Time::State time_;
  std::vector<LocalPtr> locals_;  // freed after the scenes and systems
  Scheduler scheduler_;
  std::vector<std::unique_ptr<LoopSystem>> systems_;  // by Order()
  std::vector<LoopSystem*> phase_;                     // what a phase walks (see ForEachSystem)
  bool systemsChanged_ = true;
  int walking_ = 0;                                    // phases in progress
  std::vector<std::unique_ptr<LoopSystem>> retired_;   // replaced systems, freed at the frame's end
  std::unordered_map<std::type_index, LoopSystem*> systemsByType_;
  struct KnownSystem {
    LoopSystem* system = nullptr;
    bool known = false;
  };
  mutable std::vector<KnownSystem> systemsBySlot_;  // FindSystem's answers; forgotten by AddSystem
  LoopSystem* LookUpSystem(std::size_t slot, const std::type_info& type) const;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<Scene*> unloading_;
  Scene* active_ = nullptr;

  std::vector<Component*> live_;      // active and enabled components; null where removed
  std::size_t liveCount_ = 0;
  // Per hook, the live components that may override it, in the order of
  // live_ (the order they became live in): each joins when it becomes live,
  // unless it is known to leave the hook empty, and leaves when it stops
  // being live or when its empty default runs. Null where removed.
  struct HookList {
    std::vector<Component*> items;
    std::size_t count = 0;
  };
  HookList hooks_[kHookCount];
  std::vector<ObjectHandle> pendingStart_;
  std::vector<ObjectHandle> destroyQueue_;
  bool quitRequested_ = false;
};

// The current loop's T (Loop::Local), or this thread's own when no loop is
// current: what the engine's static facades read and write.
template <class T>
T& CurrentLoopLocal() {
  if (Loop* loop = Loop::Current()) return loop->Local<T>();
  return loop_detail::Outside<T>();
}

// Deferred destroy of a game object (with its subtree) or of one component.
void Destroy(Object& object);

}  // namespace engine
