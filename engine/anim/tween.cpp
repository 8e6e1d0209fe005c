/*
 * Makes tweens and steers them through handles, while the AnimationSystem holds and advances them.
 * A maker reads the start value at once, packs start, destination and setter into one apply
 * function of progress, and hands it over with the target's weak handle. Handle calls and
 * KillTweens look tweens up in the system of the current loop and do nothing when there is no
 * match. The easing table at the top turns an Ease into a function or a name, and a name back into
 * an Ease.
 */
#include "engine/anim/tween.h"

#include "engine/anim/anim_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

#include <cstdint>  // tweeny's headers need it first
#include <tweeny/easing.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

using E = tweeny::easing;

struct EaseEntry {
  Ease ease;
  std::string_view name;
  float (*run)(float);
};

// Fixes the formula's start and end at 0 and 1, so it returns plain progress, and gives all
// formulas one signature that the table can point to.
template <class Formula>
float Run(float t) {
  return Formula::run(t, 0.0f, 1.0f);
}

// Entry indexes this table by the enum's value, so the rows must keep the order of Ease. OutQuad
// has the value 5 and is found at kEases[5]; a row added in the middle of only one of the two
// would shift the eases after it.
constexpr std::array kEases = {
    EaseEntry{Ease::Linear, "Linear", &Run<E::linearEasing>},
    EaseEntry{Ease::InSine, "InSine", &Run<E::sinusoidalInEasing>},
    EaseEntry{Ease::OutSine, "OutSine", &Run<E::sinusoidalOutEasing>},
    EaseEntry{Ease::InOutSine, "InOutSine", &Run<E::sinusoidalInOutEasing>},
    EaseEntry{Ease::InQuad, "InQuad", &Run<E::quadraticInEasing>},
    EaseEntry{Ease::OutQuad, "OutQuad", &Run<E::quadraticOutEasing>},
    EaseEntry{Ease::InOutQuad, "InOutQuad", &Run<E::quadraticInOutEasing>},
    EaseEntry{Ease::InCubic, "InCubic", &Run<E::cubicInEasing>},
    EaseEntry{Ease::OutCubic, "OutCubic", &Run<E::cubicOutEasing>},
    EaseEntry{Ease::InOutCubic, "InOutCubic", &Run<E::cubicInOutEasing>},
    EaseEntry{Ease::InQuart, "InQuart", &Run<E::quarticInEasing>},
    EaseEntry{Ease::OutQuart, "OutQuart", &Run<E::quarticOutEasing>},
    EaseEntry{Ease::InOutQuart, "InOutQuart", &Run<E::quarticInOutEasing>},
    EaseEntry{Ease::InQuint, "InQuint", &Run<E::quinticInEasing>},
    EaseEntry{Ease::OutQuint, "OutQuint", &Run<E::quinticOutEasing>},
    EaseEntry{Ease::InOutQuint, "InOutQuint", &Run<E::quinticInOutEasing>},
    EaseEntry{Ease::InExpo, "InExpo", &Run<E::exponentialInEasing>},
    EaseEntry{Ease::OutExpo, "OutExpo", &Run<E::exponentialOutEasing>},
    EaseEntry{Ease::InOutExpo, "InOutExpo", &Run<E::exponentialInOutEasing>},
    EaseEntry{Ease::InCirc, "InCirc", &Run<E::circularInEasing>},
    EaseEntry{Ease::OutCirc, "OutCirc", &Run<E::circularOutEasing>},
    EaseEntry{Ease::InOutCirc, "InOutCirc", &Run<E::circularInOutEasing>},
    EaseEntry{Ease::InBack, "InBack", &Run<E::backInEasing>},
    EaseEntry{Ease::OutBack, "OutBack", &Run<E::backOutEasing>},
    EaseEntry{Ease::InOutBack, "InOutBack", &Run<E::backInOutEasing>},
    EaseEntry{Ease::InElastic, "InElastic", &Run<E::elasticInEasing>},
    EaseEntry{Ease::OutElastic, "OutElastic", &Run<E::elasticOutEasing>},
    EaseEntry{Ease::InOutElastic, "InOutElastic", &Run<E::elasticInOutEasing>},
    EaseEntry{Ease::InBounce, "InBounce", &Run<E::bounceInEasing>},
    EaseEntry{Ease::OutBounce, "OutBounce", &Run<E::bounceOutEasing>},
    EaseEntry{Ease::InOutBounce, "InOutBounce", &Run<E::bounceInOutEasing>},
};

// A value outside the table falls back to Linear, for the function and the name alike.
const EaseEntry& Entry(Ease ease) {
  const auto i = static_cast<std::size_t>(ease);
  return i < kEases.size() ? kEases[i] : kEases[0];
}

Loop* CurrentLoop(const char* what) {
  Loop* loop = Loop::Current();
  if (loop == nullptr) log::Error("{}: no loop is running; the tween is not made", what);
  return loop;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// The first test is !(t > 0) rather than t <= 0 so that NaN gives 0 too instead of reaching the
// formula.
float EvaluateEase(Ease ease, float t) {
  // Exact ends: some formulas (exponential) only come close to 0 and 1.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return Entry(ease).run(t);
}

std::optional<Ease> ParseEase(std::string_view name) {
  for (const auto& e : kEases)
    if (e.name == name) return e.ease;
  return std::nullopt;
}

std::string_view EaseName(Ease ease) { return Entry(ease).name; }

// ---------------------------------------------------------------- tween makers

TweenHandle TweenFloat(Object& target, std::function<float()> get, std::function<void(float)> set, float to,
                       float seconds, Ease ease) {
  Loop* loop = CurrentLoop("TweenFloat");
  if (loop == nullptr) return {};
  // Read once, now: a later change to the value by other code does not move the start.
  const float from = get();
  AnimationSystem::TweenDef def;
  def.target = target.Handle();
  def.seconds = seconds;
  def.ease = ease;
  def.apply = [set = std::move(set), from, to](float p) { set(p >= 1 ? to : Lerp(from, to, p)); };
  return loop->System<AnimationSystem>().StartTween(std::move(def));
}

// One progress value drives all three components, so they move along a straight line and arrive
// together.
TweenHandle TweenVec3(Object& target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to,
                      float seconds, Ease ease) {
  Loop* loop = CurrentLoop("TweenVec3");
  if (loop == nullptr) return {};
  const Vec3 from = get();
  AnimationSystem::TweenDef def;
  def.target = target.Handle();
  def.seconds = seconds;
  def.ease = ease;
  def.apply = [set = std::move(set), from, to](float p) { set(p >= 1 ? to : from + (to - from) * p); };
  return loop->System<AnimationSystem>().StartTween(std::move(def));
}

TweenHandle TweenLocalY(Transform& target, float to, float seconds, Ease ease) {
  Transform* t = &target;  // the tween ends when the transform is freed, so the pointer never dangles in use
  return TweenFloat(
      target, [t] { return t->LocalPosition().y; },
      [t](float y) {
        // Read again at each step, so that x and z set by other code in between are kept.
        Vec3 p = t->LocalPosition();
        p.y = y;
        t->SetLocalPosition(p);
      },
      to, seconds, ease);
}

TweenHandle TweenLocalPosition(Transform& target, Vec3 to, float seconds, Ease ease) {
  Transform* t = &target;
  return TweenVec3(
      target, [t] { return t->LocalPosition(); }, [t](Vec3 p) { t->SetLocalPosition(p); }, to, seconds, ease);
}

TweenHandle TweenLocalRotation(Transform& target, float toDegrees, float seconds, Ease ease) {
  Transform* t = &target;
  const float from = target.LocalRotation();
  // fmod keeps the sign, so delta lies between -360 and 360 and one turn either way brings it into
  // (-180, 180]. From 10 to 350 it is 340, then -20, and the tween ends at -10. A half turn goes
  // the positive way: -180 becomes 180.
  float delta = std::fmod(toDegrees - from, 360.0f);
  if (delta > 180) delta -= 360;
  if (delta <= -180) delta += 360;
  return TweenFloat(
      target, [from] { return from; }, [t](float r) { t->SetLocalRotation(r); }, from + delta, seconds, ease);
}

int KillTweens(const Object& target, bool complete) {
  Loop* loop = Loop::Current();
  auto* system = loop ? loop->FindSystem<AnimationSystem>() : nullptr;
  if (system == nullptr) return 0;
  // A transform and its game object count as one target, so both sides are reduced to the game
  // object before they are compared.
  auto group = [](const Object* o) -> const Object* {
    if (const auto* t = dynamic_cast<const Transform*>(o)) return &t->GetGameObject();
    return o;
  };
  const Object* key = group(&target);
  int ended = 0;
  // Walked by index with the size read each turn, because Finish may run a completion callback,
  // and that may start tweens.
  for (std::size_t i = 0; i < system->tweens_.size(); ++i) {
    auto& tw = *system->tweens_[i];
    if (tw.dead) continue;
    const Object* o = Object::Resolve(tw.target);
    if (o == nullptr || group(o) != key) continue;
    system->Finish(tw, complete);
    ++ended;
  }
  return ended;
}

// ---------------------------------------------------------------- handle

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  // loop_ is compared before it is followed, so a handle whose loop is not the current one does
  // nothing and never touches it. If the tween is no longer found, the callback is dropped without
  // being run.
  if (loop_ != nullptr && loop_ == Loop::Current()) {
    if (auto* sys = loop_->FindSystem<AnimationSystem>())
      if (auto* tw = sys->FindTween(id_)) tw->onComplete = std::move(callback);
  }
  return *this;
}

TweenHandle& TweenHandle::Yoyo() {
  if (loop_ != nullptr && loop_ == Loop::Current()) {
    if (auto* sys = loop_->FindSystem<AnimationSystem>())
      if (auto* tw = sys->FindTween(id_)) tw->yoyo = true;
  }
  return *this;
}

void TweenHandle::Kill(bool complete) {
  if (loop_ == nullptr || loop_ != Loop::Current()) return;
  if (auto* sys = loop_->FindSystem<AnimationSystem>())
    if (auto* tw = sys->FindTween(id_)) sys->Finish(*tw, complete);
}

// False for a default handle, for one from another loop and once the system no longer finds the
// id.
bool TweenHandle::IsActive() const {
  if (loop_ == nullptr || loop_ != Loop::Current()) return false;
  auto* sys = loop_->FindSystem<AnimationSystem>();
  return sys != nullptr && sys->FindTween(id_) != nullptr;
}

}  // namespace engine
