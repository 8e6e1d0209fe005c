#pragma once
// AnimatorController: the authored, immutable description of an animation
// state machine, shared by every Animator that uses it (a controller is
// loaded once and held by std::shared_ptr<const AnimatorController>).
//
// Who owns what:
//   - the controller owns its parameters, clips and layers; a layer owns its
//     states and transitions. Nothing here is changed at run time.
//   - each Animator owns its own runtime state (current state, times,
//     parameter values) and its own state behaviours, made from the
//     BehaviourDefs of the controller when the animator gets its controller.
//
// Clips animate properties of the animator's object and of its descendants,
// named by a path of child names relative to that object ("" is the object
// itself, "Arm/Hand" a grandchild). A state can instead name an animation of
// the skeleton on the animator's object: the animator then plays it on the
// skeleton track with the layer's index.
//
// Authored as JSON (see engine/anim/anim_assets.h); every field has the
// default written next to it here.

#include "engine/anim/string_hash.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class AnimatedProperty {
  PositionX, PositionY, PositionZ,  // local position, world units
  Rotation,                         // local rotation, degrees
  ScaleX, ScaleY,                   // local scale
  ColorR, ColorG, ColorB, ColorA,   // colour of the object's graphic, 0..1
  Visible,                          // the graphic is drawn while the value is > 0.5
  Active,                           // the object is active while the value is > 0.5
};

struct Keyframe {
  float time = 0;   // seconds from the start of the clip
  float value = 0;
};

struct AnimationCurve {
  std::string path;  // child path from the animator's object; "" is the object
  AnimatedProperty property = AnimatedProperty::PositionX;
  std::vector<Keyframe> keys;  // ascending time, at least one
  bool stepped = false;        // hold each key's value until the next (always so for Visible/Active)

  // Value at `time`; before the first key the first value, after the last the last.
  float Evaluate(float time) const;
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds, > 0
  bool loop = false;
  std::vector<AnimationCurve> curves;
};

enum class ParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  std::int32_t hash = 0;  // StringToHash(name)
  ParameterType type = ParameterType::Trigger;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
  int parameter = 0;  // index into the controller's parameters
  ConditionMode mode = ConditionMode::If;  // triggers and bools: If / IfNot
  float threshold = 0;                     // floats and ints
};

inline constexpr int kAnyState = -1;

struct AnimatorTransition {
  int from = kAnyState;  // state index in the layer, or kAnyState
  int to = 0;            // state index in the layer
  std::vector<TransitionCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 1;    // normalised time of the source state at which it may fire
  float duration = 0;    // seconds of cross-fade; the destination is current from the start
  bool canTransitionToSelf = false;  // any-state transitions only
};

// A typed field value of a state behaviour, as authored.
using BehaviourField = std::variant<bool, double, std::string>;

struct BehaviourDef {
  std::string type;  // registered type name (see RegisterStateBehaviour)
  std::map<std::string, BehaviourField, std::less<>> fields;

  float GetFloat(std::string_view name, float fallback) const;
  int GetInt(std::string_view name, int fallback) const;
  bool GetBool(std::string_view name, bool fallback) const;
  std::string GetString(std::string_view name, std::string fallback) const;
};

struct AnimatorState {
  std::string name;
  std::int32_t hash = 0;    // StringToHash(name)
  int clip = -1;            // index into the controller's clips, or -1
  std::string skeletonAnimation;  // or an animation of the object's skeleton
  float length = 1;         // seconds at speed 1 (a clip's or skeleton animation's length wins)
  bool loop = false;        // taken from the clip unless authored
  float speed = 1;          // playback rate; the reported length is length / |speed|
  std::vector<BehaviourDef> behaviours;
};

struct AnimatorLayer {
  std::string name;
  float weight = 1;  // layer 0 always counts as 1
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // any-state ones are tried first, then in order
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationClip> clips;
  std::vector<AnimatorLayer> layers;

  int FindParameter(std::int32_t hash) const;  // index or -1
  int FindState(int layer, std::int32_t hash) const;
  // Clip names in the controller's order (skeleton animations named by
  // states come after the clips, each once).
  std::vector<std::string> ClipNames() const;
};

}  // namespace engine
