#pragma once
// Component: behaviour attached to a GameObject. Subclass it and override the
// hooks you need; all are empty by default.
//
// Lifecycle contract (the loop's frame order is in engine/core/loop.h):
//   OnCreate          once, when the object is first active in the hierarchy
//                     (also for a disabled component); a copy of an inactive
//                     template is created when the copy is first activated
//   OnEnable          each time the component becomes active and enabled
//   OnStart           once, before the first OnFixedUpdate or OnUpdate
//   OnFixedUpdate     every physics step while active and enabled
//   OnUpdate          every frame while active and enabled
//   OnLateUpdate      every frame, after animation
//   OnCollisionBegin  after the physics step in which a contact began
//   OnDisable         each time it stops being active and enabled (also before OnDestroy)
//   OnDestroy         once, when freed at the end of the frame (only if it was created)
// An exception thrown from a hook is caught, logged with the object's and the
// component's names, and the frame goes on.
//
// The loop calls OnFixedUpdate, OnUpdate and OnLateUpdate only on components
// whose class overrides them: the empty default of each notes, the first time
// it runs for a component, that the loop can leave that component out of the
// hook from then on. So an override must not call Component's own default.

#include "engine/scene/component_role.h"
#include "engine/scene/object.h"
#include "engine/time/scheduler.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;
class Scene;
class Loop;
struct Collision2D;  // defined by engine/physics

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject& GetGameObject() const { return *owner_; }
  Transform& GetTransform() const;
  Scene& GetScene() const;
  Loop& GetLoop() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy, and created.
  bool IsActiveAndEnabled() const { return live_; }
  bool HasStarted() const { return started_; }

  ComponentRole Role() const { return role_; }
  // Components made by the registry take their registration's role; this is
  // for components made in code. The owner keeps its count of scripted ones.
  void SetRole(ComponentRole role);

  // The type's name for logs and content files. The component registry names
  // registered types; others fall back to the demangled C++ name.
  virtual std::string TypeName() const;

  // Timed routines (see engine/time/routine.h). Starting one on an object that
  // is inactive in the hierarchy is refused with an error, as it would never run.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRunning(RoutineHandle handle) const;

  // Named delayed calls in scaled seconds. They survive deactivation and end
  // with the component's destruction.
  void Invoke(std::string name, double seconds, std::function<void()> call);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() { emptyHooks_ |= kUpdateBit; }
  virtual void OnLateUpdate() { emptyHooks_ |= kLateUpdateBit; }
  virtual void OnFixedUpdate() { emptyHooks_ |= kFixedUpdateBit; }
  virtual void OnCollisionBegin(const Collision2D&) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Engine-facing notifications: the object's layer changed; the object or an
  // ancestor was moved to another parent.
  virtual void OnLayerChanged() {}
  virtual void OnParentChanged() {}

 private:
  friend class Context;  // marks injected_
  friend class GameObject;
  friend class Loop;
  friend class Scheduler;
  friend struct ComponentAccess;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool started_ = false;
  bool destroyed_ = false;   // OnDestroy has run
  bool injected_ = false;    // a context has run its Construct: never twice
  int liveIndex_ = -1;       // slot in the loop's live list
  // The per-frame hooks known to be the empty defaults, and the slot of each
  // in the loop's list of that hook (-1: not in it); indexed by Loop::Hook.
  static constexpr unsigned kFixedUpdateBit = 1u, kUpdateBit = 2u, kLateUpdateBit = 4u;
  unsigned emptyHooks_ = 0;
  int hookIndex_[3] = {-1, -1, -1};
  int routineCount_ = 0;
  ComponentRole role_ = ComponentRole::Scripted;
};

// Calls one hook of a component; an exception is logged and swallowed.
// Engine systems use it for the hooks they deliver (collisions, pointer events).
template <class F>
void CallHook(Component& component, const char* hook, F&& call);

// Logs "Exception in <where> of <object> (<component>): <what>" at error level.
void ReportException(const Component& component, std::string_view where, std::string_view what);

template <class F>
void CallHook(Component& component, const char* hook, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    ReportException(component, hook, e.what());
  } catch (...) {
    ReportException(component, hook, "unknown exception");
  }
}

// Grants engine modules (physics, UI) access to a component's protected hooks.
struct ComponentAccess {
  static void CollisionBegin(Component& c, const Collision2D& collision) {
    CallHook(c, "OnCollisionBegin", [&] { c.OnCollisionBegin(collision); });
  }
};

}  // namespace engine
