#pragma once
// AnimationSystem: the anim module's place in the frame. The loop owns it
// (Loop::System<AnimationSystem>() makes it on first use); components enroll
// themselves when enabled and leave when disabled, so the lists hold only
// live, non-owning pointers.
//
// Animate phase (step 6 of the frame, before OnLateUpdate), with the frame's
// scaled delta: every enabled Animator advances, then every enabled skeleton
// component, then every tween. Components enabled during the phase join at
// the next frame; components disabled during it are skipped at once.

#include "engine/anim/tween.h"
#include "engine/core/loop.h"
#include "engine/scene/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Animator;
class SkeletonComponent;

class AnimationSystem final : public LoopSystem {
 public:
  AnimationSystem();
  ~AnimationSystem() override;

  void Animate() override;
  // Runs one Animate phase with an explicit delta (benchmarks, tools);
  // animators marked unscaledTime advance by `unscaledSeconds` (by default
  // the same).
  void Advance(float seconds) { Advance(seconds, seconds); }
  void Advance(float seconds, float unscaledSeconds);

  void Enroll(Animator& animator);
  void Leave(Animator& animator);
  void Enroll(SkeletonComponent& skeleton);
  void Leave(SkeletonComponent& skeleton);

  struct TweenDef {
    ObjectHandle target;
    float seconds = 0;
    Ease ease = Ease::Linear;
    // progress in [0, 1] (eased) -> writes the value; 1 writes the destination
    std::function<void(float)> apply;
  };
  TweenHandle StartTween(TweenDef def);
  std::size_t TweenCount() const;

 private:
  friend class TweenHandle;
  friend int KillTweens(const Object&, bool);
  struct Tween {
    std::uint64_t id = 0;
    ObjectHandle target;
    float seconds = 0;
    float elapsed = 0;
    Ease ease = Ease::Linear;
    std::function<void(float)> apply;
    std::function<void()> onComplete;
    bool dead = false;
    bool fresh = false;  // made during the advance in progress
    bool yoyo = false;       // runs back and forth for ever
    bool backward = false;   // a yoyo on its leg from the destination to the start
  };

  Tween* FindTween(std::uint64_t id);
  void Finish(Tween& tween, bool complete);
  void AdvanceTweens(float seconds);
  template <class T>
  static void Compact(std::vector<T*>& list);

  std::vector<Animator*> animators_;
  std::vector<SkeletonComponent*> skeletons_;
  std::vector<std::unique_ptr<Tween>> tweens_;
  std::uint64_t nextTweenId_ = 0;
  bool advancing_ = false;
};

}  // namespace engine
