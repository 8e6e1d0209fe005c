#pragma once
// Decorations: three self-running touches of life for the interface. None of
// them is part of any game rule, and none reports anything.
//
//   FloatingImage           bobs an image up and down and rocks it about its
//                           centre forever, at constant average speeds
//   PatternMotionAnimation  scrolls a repeating pattern across a raw image
//   GraphicAnimation        plays a skeleton graphic's entrance once, then its
//                           idle loop, each time it is enabled
//
// Who owns what: each is a component on the decorated object and owns nothing
// but its tweens (FloatingImage: the animation system runs them, the
// component kills them when destroyed) and its subscription (GraphicAnimation,
// to the skeleton's animation state, removed when disabled).
//
// FloatingImage's timing: every leg of the motion lasts its distance over the
// speed, so the average speed is the same whatever the easing. The first
// vertical leg runs from the start offset to the upper turning point
// (|_maxVerticalOffset - _initVerticalOffset| / _verticalSpeed), every later
// leg spans 2 x _maxVerticalOffset. The rocking is the same in degrees; an
// angle is read between 0 and 360 and taken as negative from 180 on, so a tilt
// of 355 degrees counts as -5. Speeds must be positive: a speed of 0 or less
// (or not a number) would give endless legs, so that motion stays still and
// the template is reported once as a warning.
//
// Lifecycle: OnCreate finds the graphic on the same object; FloatingImage and
// PatternMotionAnimation start before their first frame; main thread only.

#include "engine/anim/tween.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <functional>
#include <string>

namespace engine {
class Image;
class RawImage;
class RectTransform;
class Registry;
class SkeletonGraphic;
class TrackEntry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

class FloatingImage final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<FloatingImage>& t);

  // Up to +_maxVerticalOffset, down to -_maxVerticalOffset, and again, for ever.
  void StartVerticalMovement();
  // Tweens the local y to _initPosition.y + offset in CalculateTimeToVerticalDest
  // seconds with _verticalEase; runs `callback` (if any) when it arrives.
  // Returns the tween (empty when the motion stays still).
  engine::TweenHandle SetVerticalMovement(float offset, std::function<void()> callback = {});
  // |(dest - current local y) / _verticalSpeed| seconds.
  float CalculateTimeToVerticalDest(float dest) const;

  // The same for the rocking, in degrees about the depth axis.
  void StartAngularMovement();
  engine::TweenHandle SetAngularMovement(float offset, std::function<void()> callback = {});
  // |(dest - current angle read as -180..180) / _angularSpeed| seconds.
  float CalculateTimeToAngularDest(float dest) const;

  // An angle in degrees as the rocking reads it: brought into [0, 360), then
  // taken as negative from 180 on (355 -> -5).
  static float SignedAngle(float degrees);

  struct Motion {
    float speed = 10.0f;       // local units (degrees) per second
    float maxOffset = 10.0f;   // amplitude above and below the start
    float initOffset = 0.0f;   // where it starts, relative to the start
    engine::Ease ease = engine::Ease::InOutSine;
  };
  // For objects built in code; templates set the fields.
  void SetMotion(const Motion& vertical, const Motion& angular);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  bool UsableSpeed(float speed, const char* which);

  // "Vertical movement"
  float _verticalSpeed = 10.0f;       // local units per second
  float _maxVerticalOffset = 10.0f;   // local units above and below the start
  float _initVerticalOffset = 0.0f;   // local units from the start position
  engine::Ease _verticalEase = engine::Ease::InOutSine;
  // "Angular movement"
  float _angularSpeed = 10.0f;        // degrees per second
  float _maxAngularOffset = 5.0f;     // degrees both ways
  float _initAngularOffset = 0.0f;    // degrees from the start angle
  engine::Ease _angularEase = engine::Ease::InOutSine;

  engine::Ref<engine::Image> _image;
  engine::Vec2 _initPosition{0, 0};  // the rectangle's local x and y before the first frame
  float _initAngle = 0.0f;           // its local rotation in degrees before the first frame
  engine::Ref<engine::RectTransform> rect_;
  bool warnedSpeed_ = false;
};

class PatternMotionAnimation final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<PatternMotionAnimation>& t);

  // The current rectangle's (width, height) plus _direction x _counter: after
  // t seconds the texture rectangle sits at (_width + dx t, _height + dy t)
  // (the texture repeats, so the shift by one whole size is not seen).
  engine::Vec2 GetNewRectSize() const;
  void SetDirection(engine::Vec2 direction) { _direction = direction; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  engine::Vec2 _direction{0.1f, 0.0f};  // texture-coordinate units per second
  engine::Ref<engine::RawImage> _image;
  float _width = 1.0f;    // the texture rectangle's size at the start
  float _height = 1.0f;
  float _counter = 0.0f;  // seconds of scaled game time since the start
};

class GraphicAnimation final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<GraphicAnimation>& t);

  // _idle on track 1, looping.
  void StartIdleAnimation(engine::TrackEntry& trackEntry);

  void SetAnimations(engine::Ref<engine::SkeletonGraphic> graphic, std::string state, std::string idle);

 protected:
  // _state on track 1 once, and StartIdleAnimation on every completion of the
  // graphic's animation state; a completed loop of the idle itself leaves it
  // playing (restarting it would make a new entry each loop).
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::SkeletonGraphic> _skeletonGraphic;
  std::string _state;  // played once when enabled
  std::string _idle;   // looped afterwards
  engine::ListenerId subscription_ = 0;
  engine::Ref<engine::SkeletonGraphic> subscribed_;  // whose state holds subscription_
};

// Registers FloatingImage, PatternMotionAnimation, GraphicAnimation and the
// Ease enumeration (their easing fields, by name: "InOutSine").
void RegisterDecorComponents(engine::Registry& registry);

}  // namespace Core::UI
