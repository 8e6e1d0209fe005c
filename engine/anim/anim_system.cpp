/*
 * Drives one frame of animation: enrolled animators first, then skeletons, then tweens. The
 * advancing_ flag marks the pass; while it is set, a member that leaves is only nulled and a new
 * tween is marked fresh, so callbacks can change the lists without upsetting the loops. Nulls are
 * removed and the marks cleared at the end. Tweens are owned here and found by id, while animators
 * and skeletons are plain pointers and must leave before they are destroyed.
 */
#include "engine/anim/anim_system.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/time/time.h"

#include <algorithm>

namespace engine {

AnimationSystem::AnimationSystem() = default;
AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::Animate() { Advance(Time::DeltaTime(), Time::UnscaledDeltaTime()); }

template <class T>
void AnimationSystem::Compact(std::vector<T*>& list) {
  std::erase(list, nullptr);
}

void AnimationSystem::Advance(float seconds, float unscaledSeconds) {
  advancing_ = true;
  // Members that join during the pass wait for the next frame; those that
  // leave are nulled and skipped.
  for (std::size_t i = 0, n = animators_.size(); i < n; ++i) {
    // Only an animator can choose unscaled time; skeletons and tweens get the scaled seconds.
    if (Animator* a = animators_[i]) CallHook(*a, "Animator.Advance", [&] { a->Advance(a->unscaledTime ? unscaledSeconds : seconds); });
  }
  for (std::size_t i = 0, n = skeletons_.size(); i < n; ++i) {
    if (SkeletonComponent* s = skeletons_[i]) CallHook(*s, "Skeleton.Advance", [&] { s->Advance(seconds); });
  }
  AdvanceTweens(seconds);
  advancing_ = false;
  Compact(animators_);
  Compact(skeletons_);
  // Tweens started during this pass were skipped by it; clearing the mark lets them move from the
  // next one.
  for (auto& t : tweens_) t->fresh = false;
}

void AnimationSystem::Enroll(Animator& animator) {
  if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) animators_.push_back(&animator);
}
void AnimationSystem::Leave(Animator& animator) {
  auto it = std::find(animators_.begin(), animators_.end(), &animator);
  if (it == animators_.end()) return;
  // Erasing during the pass would shift the next member into this index, and the loop would skip
  // it.
  if (advancing_) *it = nullptr; else animators_.erase(it);
}
void AnimationSystem::Enroll(SkeletonComponent& skeleton) {
  if (std::find(skeletons_.begin(), skeletons_.end(), &skeleton) == skeletons_.end()) skeletons_.push_back(&skeleton);
}
void AnimationSystem::Leave(SkeletonComponent& skeleton) {
  auto it = std::find(skeletons_.begin(), skeletons_.end(), &skeleton);
  if (it == skeletons_.end()) return;
  if (advancing_) *it = nullptr; else skeletons_.erase(it);
}

// ---------------------------------------------------------------- tweens

TweenHandle AnimationSystem::StartTween(TweenDef def) {
  auto t = std::make_unique<Tween>();
  t->id = ++nextTweenId_;
  t->target = def.target;
  // A negative length becomes 0, which counts as progress 1 at the first advance.
  t->seconds = std::max(0.0f, def.seconds);
  t->ease = def.ease;
  t->apply = std::move(def.apply);
  t->fresh = advancing_;
  tweens_.push_back(std::move(t));
  return TweenHandle(Loop::Current(), tweens_.back()->id);
}

std::size_t AnimationSystem::TweenCount() const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->dead; }));
}

AnimationSystem::Tween* AnimationSystem::FindTween(std::uint64_t id) {
  for (auto& t : tweens_)
    if (t->id == id && !t->dead) return t.get();
  return nullptr;
}

void AnimationSystem::Finish(Tween& tween, bool complete) {
  if (tween.dead) return;
  // Set before any callback runs, so a nested Finish on this tween returns at once.
  tween.dead = true;
  if (!complete || !Object::IsAlive(tween.target)) return;
  tween.apply(1);
  if (!tween.onComplete) return;
  auto callback = std::move(tween.onComplete);
  try {
    callback();
  } catch (const std::exception& e) {
    const Object* target = Object::Resolve(tween.target);
    log::Error("Exception in the completion of a tween of {}: {}", target ? target->Name() : "?", e.what());
  }
}

void AnimationSystem::AdvanceTweens(float seconds) {
  for (std::size_t i = 0, n = tweens_.size(); i < n; ++i) {
    Tween& t = *tweens_[i];  // tweens are boxed: growing the list moves no tween
    if (t.dead || t.fresh) continue;
    if (!Object::IsAlive(t.target)) {
      t.dead = true;  // its target is gone: end without completing
      continue;
    }
    t.elapsed += seconds;
    const float progress = t.seconds > 0 ? std::min(t.elapsed / t.seconds, 1.0f) : 1.0f;
    if (t.yoyo) {
      // Each leg eases as a tween made at that end would; an end is written
      // exactly and the next leg starts from it at the next advance.
      const float eased = EvaluateEase(t.ease, progress);
      // A backward leg mirrors the eased value: with linear easing, a quarter of the way in gives
      // 0.75.
      t.apply(progress < 1 ? (t.backward ? 1 - eased : eased) : (t.backward ? 0.0f : 1.0f));
      if (progress >= 1) {
        t.backward = !t.backward;
        // Overshoot is dropped: reaching 1.1 seconds in a 1-second leg starts the next at 0, not
        // 0.1.
        t.elapsed = 0;
      }
    } else if (progress < 1) {
      t.apply(EvaluateEase(t.ease, progress));
    } else {
      Finish(t, true);
    }
  }
  // Dead tweens stay in the list until here, which keeps the loop's indexes valid.
  std::erase_if(tweens_, [](const auto& t) { return t->dead; });
}

}  // namespace engine
