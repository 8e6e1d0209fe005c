#pragma once
// Animation of a skeleton-animated enemy and the single front of such an enemy.
//
// Who owns what: the enemy's template owns every piece. EnemyAnimator drives
// the enemy's animation state machine (an Animator among its descendants) by
// the trigger names of the AnimationNamesInspector beside it: idle, broken
// every few seconds of real time by a random dance; a random fear reaction;
// a random victory; death. EnemyFacade starts the bone rig (enemy_body.h) and
// the animator, and on request turns the enemy into a ragdoll, raises its
// ghost and plays its reactions. The enemies the EnemiesService spawns use
// their own state machine through the ragdoll switch and need none of this.
//
// EnemyAnimator states: Idle (dance timer running) after Activate or
// PlayIdle; Afraid (no timer) after PlayFear until the next PlayIdle; Dead
// after Deactivate or PlayDie, for good. PlayWin plays over any of them.
// Lifecycle: EnemyFacade::Initialize once, by whatever template event owns
// the enemy. Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/audio/tarvix_audio.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Animator;
class SkeletonRootMotion;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class EnemyBonesFacade;
class GhostAnimation;
class IkDisabler;

// The trigger names of one enemy template.
class AnimationNamesInspector final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<AnimationNamesInspector>& t);

  // The clip names of `_animator`'s controller, in its order; offered by
  // editors when the names below are chosen. Shared by the whole class
  // within one game: the list is its loop's (the current one), so games on
  // two threads never write each other's.
  static std::vector<std::string>& AnimationNames();
  // Replaces AnimationNames with the clips of `_animator`'s controller.
  void RefreshAnimatorClipsName();

  std::vector<std::string> Fear;   // one picked at random
  std::vector<std::string> Dance;  // one picked at random
  std::vector<std::string> Win;    // one picked at random
  std::string Idle;
  std::string Die;

  // The state machine the names were chosen from (may be empty).
  const engine::Animator* SourceAnimator() const { return _animator.Get(); }

 private:
  engine::Ref<engine::Animator> _animator;
};

// Content check of one tree (a template file's root): every name of every
// AnimationNamesInspector under it is a trigger of its animator's state
// machine (its `_animator`, else the first Animator below it, as the
// EnemyAnimator finds it). A name that is none would set nothing at play
// time. Throws engine::ContentError naming `file` and the name's JSON path;
// an animator whose controller does not load is left to its own check.
void CheckAnimationNames(const engine::GameObject& root, std::string_view file);

class EnemyAnimator final : public engine::Component, public Core::IInitializable, public Core::IActivable {
 public:
  static void Describe(engine::TypeBuilder<EnemyAnimator>& t);

  // Finds the names and the first active animator below, then Activate.
  void Initialize() override;
  void Activate() override;    // root motion on, idle
  void Deactivate() override;  // root motion off, dancing stops, death

  void PlayIdle();
  void PlayWin();
  void PlayFear();

  bool IsDied() const { return _isDied; }
  bool IsIdleTimerRunning() const;
  engine::Animator* StateMachine() const { return _animator.Get(); }

 private:
  void PlayDance();
  void PlayDie();
  void StopIdleTimer();
  engine::Routine StartIdleTimer();
  // A name picked uniformly from `names`; an empty list is a template error (logged, nothing set).
  void SetRandomTrigger(const std::vector<std::string>& names, const char* what);

  engine::Ref<engine::SkeletonRootMotion> _rootMotion;
  float _minAnimationInterval = 3.0f;  // real seconds; editors offer 3 to 5
  float _maxAnimationInterval = 5.0f;  // real seconds; editors offer 5 to 10
  engine::Ref<engine::Animator> _animator;
  engine::Ref<AnimationNamesInspector> _names;
  engine::RoutineHandle _idleTimer;
  bool _isDied = false;
};

class EnemyAudioFacade final : public TarvixAudioFacadeBase {
 public:
  void PlayEnemyShot() { GetService().PlaySound(TarvixSoundType::EnemyShot, 0.0f); }
};

class EnemyFacade final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<EnemyFacade>& t);

  // Ghost hidden, rig started, animator started, rig animated: in this order.
  void Initialize() override;
  // Rig physical with the main part moving, animator stopped, IK off.
  void ActivateRagdoll(engine::Vec2 mainBoneVelocity);
  // The ghost rises once the body rests (the routine runs on this facade).
  void ActivateGhost();
  void PlayWinAnimation();
  void PlayFearAnimation();
  void PlayIdleAnimation();
  void OnEnemyShot();

 private:
  engine::Ref<EnemyBonesFacade> _bones;
  engine::Ref<IkDisabler> _ikDisabler;
  engine::Ref<EnemyAnimator> _animator;
  engine::Ref<GhostAnimation> _ghost;
  engine::Ref<EnemyAudioFacade> _audioFacade;
};

}  // namespace Tarvix
