/*
 * Runs the layered state machines of an animator controller and writes the sampled clip values
 * onto scene objects. SetController turns the shared controller data into runtime state: parameter
 * values, transition order, behaviour instances and a table from clip curves to target objects.
 * Advance then moves each layer's time, picks a transition and hands it to ChangeState, which Play
 * also uses; WritePose samples the resulting states and sends the values through WriteChannel.
 * Skeleton animations are not sampled here: ChangeState starts them on the object's skeleton, and
 * only their rate is kept in step. Behaviour hooks can call back into the animator, so several
 * loops check the controller or the layer again after calling out.
 */
#include "engine/anim/animator.h"

#include "engine/anim/anim_assets.h"
#include "engine/anim/anim_system.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace engine {

// ---------------------------------------------------------------- controller data

float AnimationCurve::Evaluate(float time) const {
  if (keys.empty()) return 0;
  // Outside the keyed range the end values hold. These two returns also guarantee that the search
  // below finds a key on both sides of the time.
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key strictly later than the time, which needs keys sorted by time. Where two
  // keys share a time, the later one in the list becomes `prev`, so a sudden jump can be authored
  // that way.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  auto prev = next - 1;
  // On/off properties hold the previous key even when the curve is not marked stepped, since a
  // value half way between off and on has no meaning.
  const bool hold = stepped || property == AnimatedProperty::Visible || property == AnimatedProperty::Active;
  if (hold) return prev->value;
  const float span = next->time - prev->time;
  const float f = span > 0 ? (time - prev->time) / span : 1.0f;
  // Linear blend: with keys (0 s, 10) and (2 s, 20), time 0.5 gives f = 0.25 and the value 12.5.
  return prev->value + (next->value - prev->value) * f;
}

namespace {
// Gives null both for a missing field and for one that holds another type, so the getters below
// use their fallback in either case.
template <class T>
const T* FieldAs(const std::map<std::string, BehaviourField, std::less<>>& fields, std::string_view name) {
  auto it = fields.find(name);
  return it == fields.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

float BehaviourDef::GetFloat(std::string_view name, float fallback) const {
  const double* v = FieldAs<double>(fields, name);
  return v ? static_cast<float>(*v) : fallback;
}
int BehaviourDef::GetInt(std::string_view name, int fallback) const {
  const double* v = FieldAs<double>(fields, name);
  return v ? static_cast<int>(std::lround(*v)) : fallback;
}
bool BehaviourDef::GetBool(std::string_view name, bool fallback) const {
  const bool* v = FieldAs<bool>(fields, name);
  return v ? *v : fallback;
}
std::string BehaviourDef::GetString(std::string_view name, std::string fallback) const {
  const std::string* v = FieldAs<std::string>(fields, name);
  return v ? *v : std::move(fallback);
}

// The index returned is also the index into an animator's params_, which SetController fills in
// the same order. With duplicate hashes the first one wins.
int AnimatorController::FindParameter(std::int32_t hash) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].hash == hash) return static_cast<int>(i);
  return -1;
}

// Checks the layer range itself, so callers may pass any layer number and need only test for -1.
int AnimatorController::FindState(int layer, std::int32_t hash) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<std::size_t>(layer)].states;
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].hash == hash) return static_cast<int>(i);
  return -1;
}

// Clip names are added as they stand; a skeleton animation's name is added only if the list does
// not have it yet, so states sharing one animation list it once.
std::vector<std::string> AnimatorController::ClipNames() const {
  std::vector<std::string> names;
  for (const auto& c : clips) names.push_back(c.name);
  for (const auto& l : layers)
    for (const auto& s : l.states)
      if (!s.skeletonAnimation.empty() &&
          std::find(names.begin(), names.end(), s.skeletonAnimation) == names.end())
        names.push_back(s.skeletonAnimation);
  return names;
}

// ---------------------------------------------------------------- registries

namespace {
// Shared by every loop of the process (each app registers the same
// factories); read and written under its mutex.
std::map<std::string, StateBehaviourFactory, std::less<>>& Factories() {
  // A local static is built on first use, so a registration made during static initialisation in
  // another source file still finds a constructed map.
  static std::map<std::string, StateBehaviourFactory, std::less<>> factories;
  return factories;
}
std::mutex& FactoriesMutex() {
  static std::mutex mutex;
  return mutex;
}
// How clips reach the graphic of an object (its colour and whether it is
// drawn): a sprite renderer or a UI graphic on the object; visibility is
// the component's enabled flag. Null members skip.
struct GraphicAccess {
  bool (*getColor)(GameObject&, Color& out) = nullptr;  // false: the object has no graphic
  void (*setColor)(GameObject&, Color) = nullptr;
  void (*setVisible)(GameObject&, bool) = nullptr;
};
// Each accessor looks for a sprite renderer first, so on an object that has both kinds only the
// sprite renderer is read and written.
GraphicAccess DefaultGraphicAccess() {
  GraphicAccess a;
  a.getColor = [](GameObject& go, Color& out) {
    if (auto* s = go.GetComponent<SpriteRenderer>()) return out = s->GetColor(), true;
    if (auto* g = go.GetComponent<Graphic>()) return out = g->color, true;
    return false;
  };
  a.setColor = [](GameObject& go, Color c) {
    if (auto* s = go.GetComponent<SpriteRenderer>()) s->SetColor(c);
    else if (auto* g = go.GetComponent<Graphic>()) g->color = c;
  };
  a.setVisible = [](GameObject& go, bool on) {
    if (auto* s = go.GetComponent<SpriteRenderer>()) s->SetEnabled(on);
    else if (auto* g = go.GetComponent<Graphic>()) g->SetEnabled(on);
  };
  return a;
}
const GraphicAccess g_graphic = DefaultGraphicAccess();  // immutable, so shared by every loop
}  // namespace

// Registering a type name again replaces its factory. Behaviours already made are not affected;
// the new factory serves later SetController calls.
void RegisterStateBehaviour(std::string type, StateBehaviourFactory factory) {
  const std::lock_guard<std::mutex> lock(FactoriesMutex());
  Factories()[std::move(type)] = std::move(factory);
}

// ---------------------------------------------------------------- animator

struct Animator::Binding {
  int channel = 0;  // one curve of a clip -> the channel it writes
};
struct Animator::Channel {
  Ref<GameObject> target;  // empty when the path names no object
  AnimatedProperty property = AnimatedProperty::PositionX;
};

// Constructor and destructor are defaulted here, not in the header, because the vectors of Binding
// and Channel need those types complete, and the header only declares them.
Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::OnCreate() {
  // A controller set from code before creation wins over the asset name.
  if (!controller_ && !controller.empty()) {
    try {
      SetController(LoadAnimatorController(controller));
    } catch (const std::exception& e) {
      // A failed load leaves the animator without a controller. Advance then returns at once and
      // the parameter setters only warn.
      log::Error("Animator on {}: {}", GetGameObject().Path(), e.what());
    }
  }
}

void Animator::OnEnable() {
  GetLoop().System<AnimationSystem>().Enroll(*this);
  // The default states are entered once per controller; enabling again later resumes the frozen
  // state instead of restarting it.
  if (controller_ && !entered_) EnterDefaultStates();
  SyncSkeletonSpeed();
}

void Animator::OnDisable() {
  // Looks the system up without demanding that it exist; if there is none, there is no list to
  // leave.
  if (auto* sys = GetLoop().FindSystem<AnimationSystem>()) sys->Leave(*this);
  // The skeleton is not driven by Advance, so its tracks must be stopped by setting their time
  // scale to 0; OnEnable restores it.
  SyncSkeletonSpeed();
}

void Animator::OnDestroy() { DestroyBehaviours(); }

// Every OnDestroy hook runs before any instance is freed, as the clear comes last. Clearing
// layers_ also forgets the current states and running fades, so the layers must be sized again
// before use.
void Animator::DestroyBehaviours() {
  for (auto& layer : layers_)
    for (auto& state : layer.behaviours)
      for (auto& b : state) {
        StateMachineBehaviour* raw = b.get();
        CallHook(*this, "StateMachineBehaviour.OnDestroy", [raw] { raw->OnDestroy(); });
      }
  layers_.clear();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
  // Must come before the new controller is stored, so that the old behaviours are told while the
  // controller they belong to is still in place.
  DestroyBehaviours();
  controller_ = std::move(c);
  entered_ = false;
  params_.clear();
  bindings_.clear();
  channels_.clear();
  clipFirstBinding_.clear();
  // A null controller is allowed: it leaves the animator empty, with no layers or parameters.
  if (!controller_) return;

  for (const auto& p : controller_->parameters) {
    ParameterValue v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    // Only a Bool takes its authored default; a trigger shares the same flag but starts clear.
    v.b = p.type == ParameterType::Bool ? p.defaultBool : false;
    params_.push_back(v);
  }
  layers_.resize(controller_->layers.size());
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const auto& layer = controller_->layers[l];
    layers_[l].behaviours.resize(layer.states.size());
    layers_[l].tried.assign(layer.states.size(), {});
    for (std::size_t s = 0; s < layer.states.size(); ++s) {
      // Pass 0 collects the any-state transitions and pass 1 the state's own. If transitions 0, 1
      // and 2 leave state 0, any state and state 0, then state 0 tries them in the order 1, 0, 2.
      // Advance relies on this order, as it fires the first match.
      for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t t = 0; t < layer.transitions.size(); ++t) {
          const int from = layer.transitions[t].from;
          if (pass == 0 ? from == kAnyState : from == static_cast<int>(s)) layers_[l].tried[s].push_back(static_cast<int>(t));
        }
      }
    }
    for (std::size_t s = 0; s < layer.states.size(); ++s) {
      for (const auto& def : layer.states[s].behaviours) {
        // The factory is copied under the lock and called after its release. The mutex is not
        // recursive, so a factory that itself registered a type would otherwise deadlock.
        StateBehaviourFactory factory;
        {
          const std::lock_guard<std::mutex> lock(FactoriesMutex());
          if (auto it = Factories().find(def.type); it != Factories().end()) factory = it->second;
        }
        if (!factory) {
          log::Error("Animator on {}: unknown state behaviour type '{}' on state '{}' of '{}'",
                     GetGameObject().Path(), def.type, layer.states[s].name, controller_->name);
          // An unknown type costs only that behaviour; the state itself still works.
          continue;
        }
        // A factory may return null to add nothing, so the lists hold no null entries.
        if (auto b = factory(def)) layers_[l].behaviours[s].push_back(std::move(b));
      }
    }
  }
  // Behaviours and bindings must both be ready before the default states are entered, because
  // entering runs OnStateEnter hooks.
  ResolveBindings();
  if (IsActiveAndEnabled()) EnterDefaultStates();
}

// Gives each distinct (path, property) pair one channel, so curves of different clips that drive
// the same thing share an index and can be blended in a cross-fade. Paths are looked up only here:
// a child added or renamed later is not picked up until SetController runs again.
void Animator::ResolveBindings() {
  bindings_.clear();
  channels_.clear();
  clipFirstBinding_.clear();
  std::vector<std::pair<std::string, AnimatedProperty>> keys;  // per channel
  for (const auto& clip : controller_->clips) {
    // The clip's curves occupy consecutive bindings from this index on. For clips with 3 and 2
    // curves the first bindings are 0 and 3, and the second clip's last curve is binding 4.
    clipFirstBinding_.push_back(bindings_.size());
    for (const auto& curve : clip.curves) {
      auto it = std::find(keys.begin(), keys.end(), std::make_pair(curve.path, curve.property));
      if (it == keys.end()) {
        GameObject* target = curve.path.empty() ? &GetGameObject() : GetGameObject().FindChild(curve.path);
        if (target == nullptr) {
          log::Warning("Animator on {}: clip '{}' animates '{}', which is not a child of the object",
                       GetGameObject().Path(), clip.name, curve.path);
        }
        keys.emplace_back(curve.path, curve.property);
        // A channel is added even when its target is null, to keep channels_ parallel to `keys`;
        // WriteChannel skips it. It also limits the warning to one per path and property.
        channels_.push_back({target, curve.property});
        it = keys.end() - 1;
      }
      bindings_.push_back({static_cast<int>(it - keys.begin())});
    }
  }
}

void Animator::AddBehaviour(int layer, std::string_view state, std::unique_ptr<StateMachineBehaviour> behaviour) {
  // A valid state index implies that the layer was in range, which the indexing below depends on.
  const int s = controller_ ? controller_->FindState(layer, StringToHash(state)) : -1;
  if (s < 0 || !behaviour) {
    log::Error("Animator on {}: no state '{}' on layer {} to add a behaviour to", GetGameObject().Path(), state,
               layer);
    return;
  }
  // The behaviour is only stored: if its state is already current it gets no OnStateEnter until
  // the state is entered again. It goes away with the others when the controller is replaced.
  layers_[static_cast<std::size_t>(layer)].behaviours[static_cast<std::size_t>(s)].push_back(std::move(behaviour));
}

void Animator::EnterDefaultStates() {
  // Set before any hook runs, so that a hook which leads back here through Advance does not enter
  // the defaults a second time.
  entered_ = true;
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const auto& layer = controller_->layers[l];
    // A layer that already has a state is left alone, for example one that an earlier layer's
    // OnStateEnter hook moved with Play.
    if (layers_[l].current < 0 && !layer.states.empty()) ChangeState(static_cast<int>(l), layer.defaultState, 0, 0);
  }
}

// Length of one pass in seconds at speed 1: the clip's if the state has one, else the skeleton
// animation's if it can be found, else the length authored on the state.
float Animator::BaseLength(int layer, int state) const {
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
  if (s.clip >= 0) return controller_->clips[static_cast<std::size_t>(s.clip)].length;
  if (!s.skeletonAnimation.empty()) {
    if (auto* skel = GetGameObject().GetComponent<SkeletonComponent>(); skel != nullptr && skel->HasSkeleton()) {
      if (const auto* a = skel->GetSkeleton().Data().FindAnimation(s.skeletonAnimation)) return a->duration;
    }
  }
  return s.length;
}

AnimatorStateInfo Animator::InfoFor(int layer, int state, float time) const {
  AnimatorStateInfo info;
  // A layer with no current state gives a default info, not an error.
  if (state < 0) return info;
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
  const float base = BaseLength(layer, state);
  info.nameHash = s.hash;
  info.loop = s.loop;
  info.speed = s.speed;
  // The absolute value keeps the length positive for a state that plays backwards: 2 seconds at
  // speed -0.5 take 4. At speed 0 the unscaled length is given, which avoids dividing by zero.
  info.length = s.speed != 0 ? base / std::fabs(s.speed) : base;
  info.normalizedTime = base > 0 ? time / base : 0;
  return info;
}

// The one way into a state, for default states, Play and transitions. It runs the exit hooks while
// the old state is still current, switches the runtime data, starts any skeleton animation, then
// runs the enter hooks, which therefore see the new state through the queries.
void Animator::ChangeState(int layer, int state, float time, float fade) {
  LayerRuntime& rt = layers_[static_cast<std::size_t>(layer)];
  const int from = rt.current;
  if (from >= 0) {
    const AnimatorStateInfo info = InfoFor(layer, from, rt.time);
    for (auto& b : rt.behaviours[static_cast<std::size_t>(from)]) {
      StateMachineBehaviour* raw = b.get();
      CallHook(*this, "OnStateExit", [&] { raw->OnStateExit(*this, info, layer); });
      if (controller_ == nullptr || layers_.size() <= static_cast<std::size_t>(layer)) return;  // a hook replaced us
    }
  }
  // Only one fade source is kept. A change during a running cross-fade drops the older source, and
  // the state that was current becomes the new one. With no fade, or no state before, there is no
  // source.
  rt.previous = fade > 0 ? from : -1;
  rt.previousTime = rt.time;
  rt.fadeElapsed = 0;
  rt.fadeDuration = fade;
  rt.current = state;
  rt.time = time;

  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
  if (!s.skeletonAnimation.empty()) {
    auto* skel = GetGameObject().GetComponent<SkeletonComponent>();
    if (skel == nullptr || !skel->HasSkeleton()) {
      log::Error("Animator on {}: state '{}' plays skeleton animation '{}' but the object has no skeleton",
                 GetGameObject().Path(), s.name, s.skeletonAnimation);
    } else {
      try {
        // The animator layer number doubles as the skeleton track number, so each layer drives its
        // own track.
        auto entry = skel->GetAnimationState().SetAnimation(layer, s.skeletonAnimation, s.loop);
        entry->SetTrackTime(time);
        // Entering a state while disabled sets the animation up but holds it still;
        // SyncSkeletonSpeed starts it once the animator is enabled.
        entry->SetTimeScale(IsActiveAndEnabled() ? s.speed * speed : 0);
      } catch (const std::exception& e) {
        log::Error("Animator on {}: {}", GetGameObject().Path(), e.what());
      }
    }
  }

  const AnimatorStateInfo info = InfoFor(layer, state, time);
  // The list may grow while hooks run (AddBehaviour); index, do not iterate.
  auto& list = rt.behaviours[static_cast<std::size_t>(state)];
  for (std::size_t i = 0; i < list.size(); ++i) {
    StateMachineBehaviour* raw = list[i].get();
    CallHook(*this, "OnStateEnter", [&] { raw->OnStateEnter(*this, info, layer); });
    if (layers_.size() <= static_cast<std::size_t>(layer) || layers_[static_cast<std::size_t>(layer)].current != state)
      return;  // a hook moved the layer on
  }
}

// Sets the rate of each layer's current skeleton track to state speed times animator speed, or 0
// while disabled. For example, a state speed of 2 and an animator speed of 0.5 give 1.
void Animator::SyncSkeletonSpeed() {
  if (!controller_) return;
  auto* skel = GetGameObject().GetComponent<SkeletonComponent>();
  if (skel == nullptr || !skel->HasSkeleton()) return;
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const int cur = layers_[l].current;
    if (cur < 0) continue;
    const AnimatorState& s = controller_->layers[l].states[static_cast<std::size_t>(cur)];
    if (s.skeletonAnimation.empty()) continue;
    if (TrackEntry* e = skel->GetAnimationState().GetCurrent(static_cast<int>(l)))
      e->SetTimeScale(IsActiveAndEnabled() ? s.speed * speed : 0);
  }
  // Not reached by the early returns above, so when no skeleton is there yet, Advance tries again
  // each time while the two speeds differ.
  lastSpeed_ = speed;
}

// ---------------------------------------------------------------- parameters

Animator::ParameterValue* Animator::Param(std::int32_t hash, ParameterType type, const char* what) {
  const int i = controller_ ? controller_->FindParameter(hash) : -1;
  if (i < 0 || controller_->parameters[static_cast<std::size_t>(i)].type != type) {
    log::Warning("Animator on {}: {}: no such parameter (hash {}) in '{}'", GetGameObject().Path(), what, hash,
                 controller_ ? controller_->name : std::string("no controller"));
    return nullptr;
  }
  return &params_[static_cast<std::size_t>(i)];
}

const Animator::ParameterValue* Animator::Param(std::int32_t hash, ParameterType type) const {
  const int i = controller_ ? controller_->FindParameter(hash) : -1;
  if (i < 0 || controller_->parameters[static_cast<std::size_t>(i)].type != type) return nullptr;
  return &params_[static_cast<std::size_t>(i)];
}

// A trigger is kept in the same flag as a bool; the type check in Param keeps SetBool from setting
// it.
void Animator::SetTrigger(std::int32_t hash) {
  if (auto* p = Param(hash, ParameterType::Trigger, "SetTrigger")) p->b = true;
}
void Animator::ResetTrigger(std::int32_t hash) {
  if (auto* p = Param(hash, ParameterType::Trigger, "ResetTrigger")) p->b = false;
}
void Animator::SetBool(std::int32_t hash, bool value) {
  if (auto* p = Param(hash, ParameterType::Bool, "SetBool")) p->b = value;
}
void Animator::SetFloat(std::int32_t hash, float value) {
  if (auto* p = Param(hash, ParameterType::Float, "SetFloat")) p->f = value;
}
void Animator::SetInteger(std::int32_t hash, int value) {
  if (auto* p = Param(hash, ParameterType::Int, "SetInteger")) p->i = value;
}
bool Animator::GetBool(std::int32_t hash) const {
  const auto* p = Param(hash, ParameterType::Bool);
  return p && p->b;
}
float Animator::GetFloat(std::int32_t hash) const {
  const auto* p = Param(hash, ParameterType::Float);
  return p ? p->f : 0;
}
bool Animator::IsTriggerSet(std::int32_t hash) const {
  const auto* p = Param(hash, ParameterType::Trigger);
  return p && p->b;
}

// ---------------------------------------------------------------- play and query

void Animator::Play(std::int32_t stateHash, int layer, float normalizedTime) {
  const int s = controller_ ? controller_->FindState(layer, stateHash) : -1;
  if (s < 0) {
    log::Error("Animator on {}: Play: no state with hash {} on layer {} of '{}'", GetGameObject().Path(), stateHash,
               layer, controller_ ? controller_->name : std::string("no controller"));
    return;
  }
  entered_ = true;  // an explicit state wins over the default one
  // The normalized time is turned into clip seconds: 0.5 in a 2 second state starts at 1 second. A
  // fade of 0 switches at once and ends any cross-fade in progress.
  ChangeState(layer, s, normalizedTime * BaseLength(layer, s), 0);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) {
    log::Error("Animator on {}: no layer {}", GetGameObject().Path(), layer);
    return {};
  }
  const LayerRuntime& rt = layers_[static_cast<std::size_t>(layer)];
  return InfoFor(layer, rt.current, rt.time);
}

bool Animator::IsInTransition(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
  const LayerRuntime& rt = layers_[static_cast<std::size_t>(layer)];
  return rt.previous >= 0 && rt.fadeElapsed < rt.fadeDuration;
}

// ---------------------------------------------------------------- advance

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  // All conditions must hold, and a transition without any always passes. Each condition's
  // parameter is used directly as an index, so it must be valid in the controller data.
  for (const auto& c : t.conditions) {
    const ParameterValue& v = params_[static_cast<std::size_t>(c.parameter)];
    const ParameterType type = controller_->parameters[static_cast<std::size_t>(c.parameter)].type;
    // Integers are compared as floats, which is exact up to 16777216 in magnitude. Equals and
    // NotEqual use no tolerance, so they suit integers better than computed floats.
    const float value = type == ParameterType::Float ? v.f : static_cast<float>(v.i);
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::If: ok = v.b; break;
      case ConditionMode::IfNot: ok = !v.b; break;
      case ConditionMode::Greater: ok = value > c.threshold; break;
      case ConditionMode::Less: ok = value < c.threshold; break;
      case ConditionMode::Equals: ok = value == c.threshold; break;
      case ConditionMode::NotEqual: ok = value != c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Clears only the triggers that the fired transition tests. Parameters are shared by all layers
// and layers run in order, so a trigger consumed on layer 0 is no longer seen by layer 1 in the
// same advance.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const auto& c : t.conditions)
    if (controller_->parameters[static_cast<std::size_t>(c.parameter)].type == ParameterType::Trigger)
      params_[static_cast<std::size_t>(c.parameter)].b = false;
}

void Animator::Advance(float seconds) {
  if (!controller_) return;
  // Advance is public, so it may be called before the animator was ever enabled.
  if (!entered_) EnterDefaultStates();
  // The speed is a plain public field with no setter to react to a change, so it is compared here
  // on each advance.
  if (speed != lastSpeed_) SyncSkeletonSpeed();
  // This reference keeps `data` and `cur` alive when a hook replaces the controller, and comparing
  // against it ends the loop, as the layers then belong to another controller.
  const std::shared_ptr<const AnimatorController> keep = controller_;  // hooks may replace it

  for (std::size_t l = 0; l < layers_.size() && controller_ == keep; ++l) {
    const int layer = static_cast<int>(l);
    LayerRuntime& rt = layers_[l];
    if (rt.current < 0) continue;
    const AnimatorLayer& data = keep->layers[l];
    const AnimatorState& cur = data.states[static_cast<std::size_t>(rt.current)];

    // Time first, so that an exit time is judged on this frame's progress.
    const float step = seconds * speed * cur.speed;
    const float base = BaseLength(layer, rt.current);
    // Progress counted in passes, before and after this step; the exit time test compares the two.
    // A state of zero length stays at 0.
    const float before = base > 0 ? rt.time / base : 0;
    rt.time += step;
    if (rt.previous >= 0) {
      const AnimatorState& prev = data.states[static_cast<std::size_t>(rt.previous)];
      // The source goes on playing at its own speed while it fades out.
      rt.previousTime += seconds * speed * prev.speed;
      // The fade runs on the seconds passed in, not multiplied by the animator's or the state's
      // speed, so a duration of 0.25 lasts 0.25 seconds even at speed 2.
      rt.fadeElapsed += seconds;
      if (rt.fadeElapsed >= rt.fadeDuration) rt.previous = -1;
    }
    const float after = base > 0 ? rt.time / base : 0;

    const AnimatorTransition* fire = nullptr;
    for (const int index : rt.tried[static_cast<std::size_t>(rt.current)]) {
      const AnimatorTransition& t = data.transitions[static_cast<std::size_t>(index)];
      // Without this skip, an any-state transition whose bool condition stays true would restart
      // its own destination on every advance.
      if (t.from == kAnyState && t.to == rt.current && !t.canTransitionToSelf) continue;
      if (t.hasExitTime) {
        // A looping state offers an exit point below 1 once per loop, when
        // its progress passes it; otherwise the point stays open once reached.
        const bool perLoop = cur.loop && t.exitTime < 1;
        // With exit time 0.75, a step from 0.7 to 0.8 takes the floor from -1 to 0 and counts as
        // reached; 0.8 to 0.9 stays at 0 and does not; 1.7 to 1.8 goes from 0 to 1 and counts
        // again.
        const bool reached = perLoop ? std::floor(after - t.exitTime) > std::floor(before - t.exitTime)
                                     : after >= t.exitTime;
        if (!reached) continue;
      }
      // Exit time and conditions must agree in the same advance, so in a looping state a condition
      // that becomes true just after the exit point waits for the next loop.
      if (!ConditionsHold(t)) continue;
      fire = &t;
      break;
    }
    if (fire != nullptr) {
      // Must come before ChangeState: a hook run there may set the same trigger again, and that
      // new request must survive.
      ConsumeTriggers(*fire);
      // The destination starts at time 0; the part of this step that lies beyond the exit point is
      // not carried over.
      ChangeState(layer, fire->to, 0, fire->duration);
    }
  }
  if (controller_ == keep) WritePose();
}

void Animator::WritePose() {
  // The clip of a layer's state and the time to sample it at; null when the state has no clip.
  auto clipAt = [&](int layer, int state, float time, float& t) -> const AnimationClip* {
    const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
    if (s.clip < 0) return nullptr;
    const AnimationClip& clip = controller_->clips[static_cast<std::size_t>(s.clip)];
    t = time;
    if (s.loop) {
      // fmod keeps the sign of the time, so a state playing backwards needs the correction below:
      // -0.25 in a clip of length 1 becomes 0.75.
      t = std::fmod(t, clip.length);
      if (t < 0) t += clip.length;
    } else {
      // A state that does not loop holds its last frame after the end, or its first one when
      // played backwards.
      t = std::clamp(t, 0.0f, clip.length);
    }
    return &clip;
  };
  auto firstBinding = [&](const AnimationClip& clip) {
    // The clip's index comes from its address, so the reference must point into controller_->clips
    // and not at a copy.
    return clipFirstBinding_[static_cast<std::size_t>(&clip - controller_->clips.data())];
  };
  // Samples one state's clip as (channel, value) pairs.
  auto sample = [&](int layer, int state, float time, std::vector<std::pair<int, float>>& out) {
    float t = 0;
    const AnimationClip* clip = clipAt(layer, state, time, t);
    if (clip == nullptr) return;
    const std::size_t first = firstBinding(*clip);
    for (std::size_t i = 0; i < clip->curves.size(); ++i)
      out.emplace_back(bindings_[first + i].channel, clip->curves[i].Evaluate(t));
  };

  // The scratch lists are borrowed from members and handed back at the end, so
  // a steady pose allocates nothing; a write that re-enters the pose (a
  // channel enabling an object whose code drives this animator) finds them
  // empty and uses its own.
  std::vector<std::pair<int, float>> now = std::move(poseNow_), fading = std::move(poseFading_);
  // Layers are written in order, and each later one mixes over what the earlier ones have just put
  // on the objects.
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const LayerRuntime& rt = layers_[l];
    if (rt.current < 0) continue;
    const int layer = static_cast<int>(l);
    // The first layer is the base and has full weight whatever its data says; the others are
    // limited to 0 to 1.
    const float layerWeight = l == 0 ? 1.0f : std::clamp(controller_->layers[l].weight, 0.0f, 1.0f);
    if (layerWeight <= 0) continue;
    if (rt.previous < 0 || rt.fadeDuration <= 0) {
      // One state and no cross-fade (nearly every frame): each curve is
      // written as it is sampled, in the same order and with the same values
      // as through the lists below. A write that runs code (an object switched
      // on) may replace the controller: then the rest of this layer's pose is
      // not written, since its bindings are gone.
      float t = 0;
      const AnimationClip* clip = clipAt(layer, rt.current, rt.time, t);
      if (clip == nullptr) continue;
      const std::shared_ptr<const AnimatorController> keep = controller_;
      const std::size_t first = firstBinding(*clip);
      for (std::size_t i = 0; i < clip->curves.size() && controller_ == keep; ++i)
        WriteChannel(bindings_[first + i].channel, clip->curves[i].Evaluate(t), layerWeight);
      continue;
    }
    now.clear();
    fading.clear();
    sample(layer, rt.current, rt.time, now);
    sample(layer, rt.previous, rt.previousTime, fading);
    // A fade of 0.5 seconds with 0.125 elapsed gives 0.25, a quarter of the way to the
    // destination.
    const float fade = std::clamp(rt.fadeElapsed / rt.fadeDuration, 0.0f, 1.0f);
    auto find = [](const std::vector<std::pair<int, float>>& list, int channel) {
      return std::find_if(list.begin(), list.end(), [channel](const auto& p) { return p.first == channel; });
    };
    // Cross-fade: where both states key a channel the value blends from the
    // source's to the destination's; a channel keyed by one side takes its value.
    for (const auto& [channel, value] : now) {
      // At fade 0.25, a source value of 10 and a destination value of 20 write 12.5. A channel
      // missing from the source takes the destination's value in full at once.
      auto it = find(fading, channel);
      WriteChannel(channel, it == fading.end() ? value : it->second + (value - it->second) * fade, layerWeight);
    }
    // Second pass for channels that only the source animates; those in both lists were written
    // above and must not be written twice.
    for (const auto& [channel, value] : fading)
      if (find(now, channel) == now.end()) WriteChannel(channel, value, layerWeight);
  }
  // Emptied before being handed back: clear keeps the capacity, which is what lets later poses
  // reuse the memory.
  now.clear();
  fading.clear();
  poseNow_ = std::move(now);
  poseFading_ = std::move(fading);
}

void Animator::WriteChannel(int index, float value, float weight) {
  const Channel& ch = channels_[static_cast<std::size_t>(index)];
  GameObject* go = ch.target.Get();
  // The target is null if the path named no object when the bindings were resolved.
  if (go == nullptr) return;
  Transform& t = go->GetTransform();
  // Moves from the object's present value toward the sampled one: 10 toward 20 at weight 0.25
  // gives 12.5. Full weight ends at the sampled value.
  auto mix = [&](float current) { return current + (value - current) * weight; };
  // On/off values cannot be mixed, so a layer decides them outright from half weight up and leaves
  // them alone below that.
  const bool on = value > 0.5f && weight >= 0.5f;
  switch (ch.property) {
    case AnimatedProperty::PositionX: { Vec3 p = t.LocalPosition(); p.x = mix(p.x); t.SetLocalPosition(p); break; }
    case AnimatedProperty::PositionY: { Vec3 p = t.LocalPosition(); p.y = mix(p.y); t.SetLocalPosition(p); break; }
    case AnimatedProperty::PositionZ: { Vec3 p = t.LocalPosition(); p.z = mix(p.z); t.SetLocalPosition(p); break; }
    // The angle is mixed as a plain number with no wrap-around: 350 toward 10 at weight 0.5 passes
    // through 180.
    case AnimatedProperty::Rotation: t.SetLocalRotation(mix(t.LocalRotation())); break;
    case AnimatedProperty::ScaleX: { Vec3 s = t.LocalScale(); s.x = mix(s.x); t.SetLocalScale(s); break; }
    case AnimatedProperty::ScaleY: { Vec3 s = t.LocalScale(); s.y = mix(s.y); t.SetLocalScale(s); break; }
    case AnimatedProperty::ColorR:
    case AnimatedProperty::ColorG:
    case AnimatedProperty::ColorB:
    case AnimatedProperty::ColorA: {
      Color c;
      // The whole colour is read, one component changed and the result written back, so the curves
      // of the other components keep their effect. An object without a graphic is skipped.
      if (!g_graphic.getColor || !g_graphic.setColor || !g_graphic.getColor(*go, c)) break;
      float& channel = ch.property == AnimatedProperty::ColorR   ? c.r
                       : ch.property == AnimatedProperty::ColorG ? c.g
                       : ch.property == AnimatedProperty::ColorB ? c.b
                                                                 : c.a;
      channel = mix(channel);
      g_graphic.setColor(*go, c);
      break;
    }
    case AnimatedProperty::Visible:
      if (g_graphic.setVisible && weight >= 0.5f) g_graphic.setVisible(*go, on);
      break;
    // Written only when it differs from the object's present state, so a steady pose does not call
    // SetActive on every frame.
    case AnimatedProperty::Active:
      // The animator's own object cannot switch itself off: it would never come back.
      if (weight >= 0.5f && go != &GetGameObject() && go->ActiveSelf() != on) go->SetActive(on);
      break;
  }
}

}  // namespace engine
