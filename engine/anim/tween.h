#pragma once
// Tweens: a value of a scene object moved to a destination over a duration
// along an easing curve, with a completion callback.
//
// Who owns what: the AnimationSystem owns every running tween; callers hold a
// TweenHandle, a weak id that is harmless after the tween ends. A tween holds
// a weak handle to its target object and ends silently, without completing,
// when the target is freed.
//
// Frame contract: tweens advance in the loop's Animate phase, after animators
// and skeletons, in scaled game time (frozen at time scale 0). A tween starts
// from the value its target has when it is made. A tween made during an
// advance first moves in the next one. At its end the value is set exactly to
// the destination, then the completion callback runs (it may start the next
// tween on the same target). A zero duration ends at the next advance.
// KillTweens ends every tween on a target without completing it: no final
// value, no callback.
//
// Easing formulas are the standard set (linear, sine, quad, cubic, quart,
// quint, expo, circ, back, elastic, bounce; in, out, in-out).

#include "engine/core/math.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace engine {

class Loop;
class Object;
class Transform;

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Eased progress for t in [0, 1]: 0 at 0 and 1 at 1 exactly (back and
// elastic leave [0, 1] in between). t outside [0, 1] is clamped.
float EvaluateEase(Ease ease, float t);
// "InOutSine" -> Ease::InOutSine; nullopt for an unknown name.
std::optional<Ease> ParseEase(std::string_view name);
std::string_view EaseName(Ease ease);

class TweenHandle {
 public:
  TweenHandle() = default;
  // Runs `callback` when the tween completes (replaces an earlier one).
  TweenHandle& OnComplete(std::function<void()> callback);
  // Makes the tween run back and forth for ever between its start and its
  // destination, each leg as long and eased as a tween made at that end would
  // be; each end is written exactly. It never completes (KillTweens or Kill
  // end it). One tween for a motion that swings: no new one per swing.
  TweenHandle& Yoyo();
  // Ends the tween; with complete, first sets the destination and runs the callback.
  void Kill(bool complete = false);
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }

 private:
  friend class AnimationSystem;
  TweenHandle(Loop* loop, std::uint64_t id) : loop_(loop), id_(id) {}
  Loop* loop_ = nullptr;
  std::uint64_t id_ = 0;
};

// Local y of a transform (x and z stay as they are each frame).
TweenHandle TweenLocalY(Transform& target, float to, float seconds, Ease ease = Ease::OutQuad);
// Local position (x, y, z).
TweenHandle TweenLocalPosition(Transform& target, Vec3 to, float seconds, Ease ease = Ease::OutQuad);
// Local rotation in degrees, the shortest way round; it ends on the start
// angle plus the shortest signed difference (350 -> 10 ends at 370).
TweenHandle TweenLocalRotation(Transform& target, float toDegrees, float seconds, Ease ease = Ease::OutQuad);
// Any float of any object (a rectangle's own fields, say): `get` is read once
// at the start, `set` every frame. Both must stay valid while `target` lives.
TweenHandle TweenFloat(Object& target, std::function<float()> get, std::function<void(float)> set,
                       float to, float seconds, Ease ease = Ease::OutQuad);
// The same for a 3-vector.
TweenHandle TweenVec3(Object& target, std::function<Vec3()> get, std::function<void(Vec3)> set,
                      Vec3 to, float seconds, Ease ease = Ease::OutQuad);

// Ends every tween whose target is `target` (for a transform, also those made
// on its game object and the other way round). With complete, each first
// jumps to its destination and runs its callback. Returns how many ended.
int KillTweens(const Object& target, bool complete = false);

}  // namespace engine
