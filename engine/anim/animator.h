#pragma once
// Animator: a component that runs an AnimatorController's state machine on
// its object and poses the object and its descendants from the clips.
//
// Who owns what:
//   - the controller (shared, immutable) describes layers, states, clips;
//   - the Animator owns the runtime state of each layer, the parameter
//     values and one instance of every state behaviour of the controller;
//   - the AnimationSystem (engine/anim/anim_system.h) holds a non-owning list
//     of enabled animators and advances them once per frame in the loop's
//     Animate phase, in scaled time (real time for one marked unscaledTime),
//     before OnLateUpdate. A disabled animator
//     is not advanced: its pose and state stay frozen until it is enabled again.
//
// Frame contract, per layer, in Update: fire at most one transition (any-state
// transitions first, then the current state's, in authored order); a fired
// transition consumes the triggers it tested. Then the state time advances and
// the pose is written. Triggers stay set until a transition consumes them or
// ResetTrigger clears them, so a trigger set where no transition listens fires
// later, when one does; reset it if that must not happen.
//
// A transition (or Play) makes the destination current at once: the source's
// behaviours are told OnStateExit, then the destination's OnStateEnter, in that
// order; with a duration the source's pose fades out over that many seconds.
// Destroying the animator tells every behaviour OnDestroy (not OnStateExit).
// The default state of each layer is entered when the animator is first
// enabled with a controller.

#include "engine/anim/animator_controller.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator;
class GameObject;
template <class T>
class TypeBuilder;  // engine/data/registry.h

struct AnimatorStateInfo {
  std::int32_t nameHash = 0;  // StringToHash of the state's name
  float length = 0;           // seconds for one pass at the state's speed
  bool loop = false;
  float normalizedTime = 0;   // passes done: 0.5 is half way, 2.25 a quarter into the third loop
  float speed = 1;
  bool IsName(std::string_view name) const { return StringToHash(name) == nameHash; }
};

// Behaviour attached to a state of a controller. One instance per state per
// animator; it lives as long as its animator and is told OnDestroy with it.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void OnDestroy() {}
};

// Makes a behaviour from its authored fields; registered once per type name.
using StateBehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>(const BehaviourDef&)>;
void RegisterStateBehaviour(std::string type, StateBehaviourFactory factory);

class Animator : public Component {
 public:
  Animator();
  ~Animator() override;

  // Template fields.
  std::string controller;  // asset name under content/anim ("pet.controller.json"); resolved when created
  float speed = 1;         // multiplies every state's speed
  // Advanced in real time instead of game time, so it plays while the game
  // is paused (time scale 0): for interface panels such as a pause screen.
  bool unscaledTime = false;
  static void Describe(TypeBuilder<Animator>& t);

  // Replaces the controller: behaviours of the old one are destroyed, the
  // parameters reset to their defaults and the default states are entered
  // (now, if the animator is enabled; otherwise when it is first enabled).
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return controller_.get(); }

  // Parameters by name or by StringToHash(name). An unknown name, or one of
  // another type, is reported as a warning and changes nothing.
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(std::int32_t hash);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(std::int32_t hash);
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetBool(std::int32_t hash, bool value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetFloat(std::int32_t hash, float value);
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  void SetInteger(std::int32_t hash, int value);
  bool GetBool(std::int32_t hash) const;
  float GetFloat(std::int32_t hash) const;
  bool IsTriggerSet(std::int32_t hash) const;

  // Makes the named state current at once (exit, then enter), at
  // `normalizedTime`; the pose follows at the next advance. An unknown state
  // or layer is reported as an error and changes nothing.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0) {
    Play(StringToHash(state), layer, normalizedTime);
  }
  void Play(std::int32_t stateHash, int layer = 0, float normalizedTime = 0);

  // The current state of a layer (the destination during a cross-fade).
  // An unknown layer gives an empty info and an error.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  int LayerCount() const { return static_cast<int>(layers_.size()); }

  // Behaviours of the current controller, for code that wires them up.
  template <class T>
  T* GetBehaviour() const {
    for (const auto& layer : layers_)
      for (const auto& state : layer.behaviours)
        for (const auto& b : state)
          if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  // Adds a behaviour to a state of this animator only (code-built rigs, tests).
  void AddBehaviour(int layer, std::string_view state, std::unique_ptr<StateMachineBehaviour> behaviour);

  // Advances by `seconds` of game time; the AnimationSystem calls it.
  void Advance(float seconds);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Binding;
  struct Channel;
  struct LayerRuntime {
    int current = -1;
    float time = 0;         // seconds of clip time in the current state
    int previous = -1;      // source of a running cross-fade
    float previousTime = 0;
    float fadeElapsed = 0;
    float fadeDuration = 0;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;  // per state
    // Per state, the transitions that may leave it, in the order they are
    // tried: the any-state ones, then the state's own, each in authored order.
    std::vector<std::vector<int>> tried;
  };
  struct ParameterValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };

  void EnterDefaultStates();
  void ChangeState(int layer, int state, float time, float fade);
  bool ConditionsHold(const AnimatorTransition& t) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  void WritePose();
  void WriteChannel(int channel, float value, float weight);
  float BaseLength(int layer, int state) const;
  AnimatorStateInfo InfoFor(int layer, int state, float time) const;
  ParameterValue* Param(std::int32_t hash, ParameterType type, const char* what);
  const ParameterValue* Param(std::int32_t hash, ParameterType type) const;
  void DestroyBehaviours();
  void SyncSkeletonSpeed();
  void ResolveBindings();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<LayerRuntime> layers_;
  std::vector<ParameterValue> params_;
  std::vector<Binding> bindings_;  // one per clip curve, in clip order
  std::vector<Channel> channels_;  // one per animated (object, property)
  std::vector<std::size_t> clipFirstBinding_;
  std::vector<std::pair<int, float>> poseNow_, poseFading_;  // WritePose's scratch, kept for its capacity
  bool entered_ = false;
  float lastSpeed_ = 1;
};

}  // namespace engine
