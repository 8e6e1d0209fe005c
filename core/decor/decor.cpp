/*
 * Runs three independent interface animations. FloatingImage has no per-frame code: OnStart
 * records the rest pose, applies the start offsets and launches two separate tween chains, one for
 * height and one for angle, whose first leg starts the endless swing from its completion callback.
 * PatternMotionAnimation moves a texture rectangle in OnUpdate from accumulated time.
 * GraphicAnimation is driven by events: OnEnable plays the entrance and subscribes to completions,
 * the handler switches to the idle, and OnDisable unsubscribes.
 */
#include "core/decor/decor.h"

#include "engine/anim/skeleton.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <cmath>

namespace Core::UI {

// ---------------------------------------------------------------- FloatingImage

void FloatingImage::Describe(engine::TypeBuilder<FloatingImage>& t) {
  t.Field("_verticalSpeed", &FloatingImage::_verticalSpeed)
      .Field("_maxVerticalOffset", &FloatingImage::_maxVerticalOffset)
      .Field("_initVerticalOffset", &FloatingImage::_initVerticalOffset)
      .Field("_verticalEase", &FloatingImage::_verticalEase)
      .Field("_angularSpeed", &FloatingImage::_angularSpeed)
      .Field("_maxAngularOffset", &FloatingImage::_maxAngularOffset)
      .Field("_initAngularOffset", &FloatingImage::_initAngularOffset)
      .Field("_angularEase", &FloatingImage::_angularEase);
}

// Call this before OnStart for all of it to count: the start offsets are read only there, and
// speed, amplitude and ease are read when a leg is created, not while it runs.
void FloatingImage::SetMotion(const Motion& vertical, const Motion& angular) {
  _verticalSpeed = vertical.speed;
  _maxVerticalOffset = vertical.maxOffset;
  _initVerticalOffset = vertical.initOffset;
  _verticalEase = vertical.ease;
  _angularSpeed = angular.speed;
  _maxAngularOffset = angular.maxOffset;
  _initAngularOffset = angular.initOffset;
  _angularEase = angular.ease;
}

void FloatingImage::OnCreate() {
  _image = GetGameObject().GetComponent<engine::Image>();
  if (!_image) engine::log::Warning("FloatingImage on {}: needs an Image on the same object", GetGameObject().Path());
}

// The rest pose must be recorded before the offsets are applied, because every destination is
// measured from it. With rest y 100, start offset 4, amplitude 10 and speed 10, the image starts
// at 104, reaches 110 in 0.6 seconds, then swings between 110 and 90 in 2 seconds each way.
void FloatingImage::OnStart() {
  rect_ = GetGameObject().GetComponent<engine::RectTransform>();
  if (!_image || !rect_) return;
  const engine::Vec3 position = rect_->LocalPosition();
  _initPosition = {position.x, position.y};
  _initAngle = rect_->LocalRotation();
  rect_->SetLocalPosition({position.x, position.y + _initVerticalOffset, 0.0f});
  rect_->SetLocalRotation(_initAngle + _initAngularOffset);
  StartVerticalMovement();
  StartAngularMovement();
}

void FloatingImage::OnDestroy() {
  // Both motions are tweens on the transform; none may complete into a freed object.
  engine::KillTweens(GetTransform());
}

// Both motions share one warning flag, so when both speeds are unusable the log names only the
// vertical one, which starts first.
bool FloatingImage::UsableSpeed(float speed, const char* which) {
  if (std::isfinite(speed) && speed > 0.0f) return true;
  if (!warnedSpeed_) {
    warnedSpeed_ = true;
    engine::log::Warning("FloatingImage on {}: the {} speed must be positive; that motion stays still",
                         GetGameObject().Path(), which);
  }
  return false;
}

// The first leg runs from where the image starts to the top; from there one
// tween swings it between the two ends for as long as it lives.
void FloatingImage::StartVerticalMovement() {
  // The second leg is built inside the callback because its time is measured from where the image
  // is at that moment: with amplitude 10 and speed 10 it covers 20 units in 2 seconds. Built up
  // front from a start offset of 0, it would be timed for 10 units. With an unusable speed the
  // callback is never attached, so no second leg follows.
  SetVerticalMovement(_maxVerticalOffset, [this] { SetVerticalMovement(-_maxVerticalOffset, {}).Yoyo(); });
}

engine::TweenHandle FloatingImage::SetVerticalMovement(float offset, std::function<void()> callback) {
  engine::RectTransform* rect = rect_.Get();
  if (rect == nullptr || !UsableSpeed(_verticalSpeed, "vertical")) return {};
  const float destination = _initPosition.y + offset;
  // Both lambdas hold the raw rectangle pointer, so the tween must not outlive it; tying the tween
  // to the transform is what lets OnDestroy kill it. The setter reads the position afresh at each
  // step and changes y alone, leaving x and z to whoever else moves them.
  engine::TweenHandle tween = engine::TweenFloat(
      GetTransform(), [rect] { return rect->LocalPosition().y; },
      [rect](float y) {
        const engine::Vec3 p = rect->LocalPosition();
        rect->SetLocalPosition({p.x, y, p.z});
      },
      destination, CalculateTimeToVerticalDest(destination), _verticalEase);
  if (callback) tween.OnComplete(std::move(callback));
  return tween;
}

float FloatingImage::CalculateTimeToVerticalDest(float dest) const {
  const float current = rect_ ? rect_->LocalPosition().y : 0.0f;
  // The absolute value gives downward legs a positive time too. SetVerticalMovement checks the
  // speed before coming here; a direct caller must make sure it is not 0.
  return std::abs((dest - current) / _verticalSpeed);
}

void FloatingImage::StartAngularMovement() {
  // Same two-stage scheme as the vertical motion, but with its own speed and ease, so the two
  // drift in and out of step. From a rest angle of 0, amplitude 5 and speed 10 make each full
  // swing 10 degrees in 1 second.
  SetAngularMovement(_maxAngularOffset, [this] { SetAngularMovement(-_maxAngularOffset, {}).Yoyo(); });
}

engine::TweenHandle FloatingImage::SetAngularMovement(float offset, std::function<void()> callback) {
  if (!rect_ || !UsableSpeed(_angularSpeed, "angular")) return {};
  const float destination = _initAngle + offset;
  // Our transforms turn about the depth axis only, so the other two Euler
  // angles of the destination are always the current (zero) ones.
  engine::TweenHandle tween = engine::TweenLocalRotation(GetTransform(), destination,
                                                         CalculateTimeToAngularDest(destination), _angularEase);
  if (callback) tween.OnComplete(std::move(callback));
  return tween;
}

// std::fmod keeps the sign of its input, hence the added turn for negatives: -190 becomes 170 and
// stays so. 540 becomes 180 and then -180, so the result lies in [-180, 180).
float FloatingImage::SignedAngle(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0.0f) a += 360.0f;
  if (a >= 180.0f) a -= 360.0f;
  return a;
}

float FloatingImage::CalculateTimeToAngularDest(float dest) const {
  const float current = SignedAngle(rect_ ? rect_->LocalRotation() : GetTransform().LocalRotation());
  return std::abs((dest - current) / _angularSpeed);
}

// ---------------------------------------------------------------- PatternMotionAnimation

void PatternMotionAnimation::Describe(engine::TypeBuilder<PatternMotionAnimation>& t) {
  t.Field("_direction", &PatternMotionAnimation::_direction);
}

void PatternMotionAnimation::OnStart() {
  _image = GetGameObject().GetComponent<engine::RawImage>();
  if (!_image) {
    engine::log::Warning("PatternMotionAnimation on {}: needs a RawImage on the same object", GetGameObject().Path());
    return;
  }
  _width = _image->uvRect.width;
  _height = _image->uvRect.height;
}

// Despite the name, the caller uses the result as the rectangle's position. It is worked out from
// the total time, not from the last position, so frame steps add no drift there: width 2 and
// direction 0.1 give x = 2.5 after 5 seconds.
engine::Vec2 PatternMotionAnimation::GetNewRectSize() const {
  const engine::UiRect rect = _image ? _image->uvRect : engine::UiRect{0, 0, _width, _height};
  return {rect.width + _direction.x * _counter, rect.height + _direction.y * _counter};
}

void PatternMotionAnimation::OnUpdate() {
  if (!_image) return;
  _counter += engine::Time::DeltaTime();
  const engine::Vec2 position = GetNewRectSize();
  // The starting size is written back unchanged; GetNewRectSize reads it again next frame, so a
  // changed size here would feed into the position.
  _image->uvRect = {position.x, position.y, _width, _height};
}

// ---------------------------------------------------------------- GraphicAnimation

void GraphicAnimation::Describe(engine::TypeBuilder<GraphicAnimation>& t) {
  t.Field("_skeletonGraphic", &GraphicAnimation::_skeletonGraphic)
      .Field("_state", &GraphicAnimation::_state)
      .Field("_idle", &GraphicAnimation::_idle);
}

void GraphicAnimation::SetAnimations(engine::Ref<engine::SkeletonGraphic> graphic, std::string state, std::string idle) {
  _skeletonGraphic = graphic;
  _state = std::move(state);
  _idle = std::move(idle);
}

void GraphicAnimation::OnEnable() {
  engine::SkeletonGraphic* graphic = _skeletonGraphic.Get();
  if (graphic == nullptr || !graphic->HasSkeleton()) {
    engine::log::Warning("GraphicAnimation on {}: no skeleton graphic with skeleton data to animate",
                         GetGameObject().Path());
    return;
  }
  engine::AnimationState& state = graphic->GetAnimationState();
  state.SetAnimation(1, _state, false);
  subscription_ = state.Complete.Add(this, &GraphicAnimation::StartIdleAnimation);
  // Remembers which graphic holds the listener, since SetAnimations may replace _skeletonGraphic
  // while this is enabled, and OnDisable must then unsubscribe from the old one.
  subscribed_ = _skeletonGraphic;
}

void GraphicAnimation::OnDisable() {
  if (engine::SkeletonGraphic* graphic = subscribed_.Get(); graphic != nullptr && graphic->HasSkeleton()) {
    graphic->GetAnimationState().Complete.Remove(subscription_);
  }
  // Clearing both makes a repeated disable do nothing, and covers an OnEnable that returned early
  // without subscribing.
  subscribed_ = {};
  subscription_ = 0;
}

// Completions on other tracks start the idle as well, since the track number is tested only to
// recognise the idle itself. The Loop test matters when _state and _idle name the same animation:
// the entrance entry does not loop, so it still hands over to the looping one.
void GraphicAnimation::StartIdleAnimation(engine::TrackEntry& entry) {
  // The idle loops by itself: its own loops complete too and need no new entry.
  if (entry.TrackIndex() == 1 && entry.Loop() && entry.Animation().name == _idle) return;
  if (engine::SkeletonGraphic* graphic = _skeletonGraphic.Get(); graphic != nullptr && graphic->HasSkeleton()) {
    graphic->GetAnimationState().SetAnimation(1, _idle, true);
  }
}

// ---------------------------------------------------------------- registration

void RegisterDecorComponents(engine::Registry& registry) {
  using engine::Ease;
  // Ease may already be registered elsewhere; its existing names are then kept as they are.
  if (registry.FindEnum("Ease") == nullptr) {
    registry.Enum<Ease>("Ease", {{"Linear", Ease::Linear},         {"InSine", Ease::InSine},
                                 {"OutSine", Ease::OutSine},       {"InOutSine", Ease::InOutSine},
                                 {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
                                 {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},
                                 {"OutCubic", Ease::OutCubic},     {"InOutCubic", Ease::InOutCubic},
                                 {"InQuart", Ease::InQuart},       {"OutQuart", Ease::OutQuart},
                                 {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint},
                                 {"OutQuint", Ease::OutQuint},     {"InOutQuint", Ease::InOutQuint},
                                 {"InExpo", Ease::InExpo},         {"OutExpo", Ease::OutExpo},
                                 {"InOutExpo", Ease::InOutExpo},   {"InCirc", Ease::InCirc},
                                 {"OutCirc", Ease::OutCirc},       {"InOutCirc", Ease::InOutCirc},
                                 {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
                                 {"InOutBack", Ease::InOutBack},   {"InElastic", Ease::InElastic},
                                 {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic},
                                 {"InBounce", Ease::InBounce},     {"OutBounce", Ease::OutBounce},
                                 {"InOutBounce", Ease::InOutBounce}});
  }
  registry.Register<FloatingImage>("FloatingImage");
  registry.Register<PatternMotionAnimation>("PatternMotionAnimation");
  registry.Register<GraphicAnimation>("GraphicAnimation");
}

}  // namespace Core::UI
