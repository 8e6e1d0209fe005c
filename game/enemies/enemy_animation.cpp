/*
 * Plays an enemy's idle, dance, fear, win and death animations by setting named triggers on its
 * Animator, and switches the body from posed to physical. The facade forwards each request to the
 * helpers that are wired; the EnemyAnimator takes trigger names from the inspector beside it and
 * runs a routine that sets a random dance trigger at intervals. That routine doubles as state,
 * since fear is accepted only while it runs and idle starts it again. Initialize comes first
 * because it finds the names and the Animator. A separate content check compares the names with
 * the controller's triggers.
 */
#include "game/enemies/enemy_animation.h"

#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/routine.h"
#include "game/enemies/enemies.h"
#include "game/enemies/enemy_body.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace Tarvix {

// --- AnimationNamesInspector -----------------------------------------------

void AnimationNamesInspector::Describe(engine::TypeBuilder<AnimationNamesInspector>& t) {
  t.Field("_animator", &AnimationNamesInspector::_animator)
      .Field("Fear", &AnimationNamesInspector::Fear)
      .Field("Dance", &AnimationNamesInspector::Dance)
      .Field("Win", &AnimationNamesInspector::Win)
      .Field("Idle", &AnimationNamesInspector::Idle)
      .Field("Die", &AnimationNamesInspector::Die);
}

namespace {
struct InspectorClipNames {
  std::vector<std::string> names;
};
}  // namespace

// The list belongs to the current loop, not to one inspector: a refresh through any inspector
// replaces what the others on that loop see.
std::vector<std::string>& AnimationNamesInspector::AnimationNames() {
  return engine::CurrentLoopLocal<InspectorClipNames>().names;
}

// A missing animator or controller empties the shared list, so names from an earlier refresh don't
// linger.
void AnimationNamesInspector::RefreshAnimatorClipsName() {
  const engine::Animator* animator = _animator.Get();
  const engine::AnimatorController* controller = animator != nullptr ? animator->Controller() : nullptr;
  AnimationNames() = controller != nullptr ? controller->ClipNames() : std::vector<std::string>{};
}

// --- EnemyAnimator ---------------------------------------------------------

void EnemyAnimator::Describe(engine::TypeBuilder<EnemyAnimator>& t) {
  // The two ranges meet at 5, so values kept within them can't put the minimum above the maximum
  // when StartIdleTimer draws from them.
  t.Field("_rootMotion", &EnemyAnimator::_rootMotion)
      .Field("_minAnimationInterval", &EnemyAnimator::_minAnimationInterval)
      .Range(3, 5)
      .Field("_maxAnimationInterval", &EnemyAnimator::_maxAnimationInterval)
      .Range(5, 10);
}

// A failed lookup is logged and not fatal, because the later methods test both handles. Activate
// comes last since PlayIdle needs both to set its trigger.
void EnemyAnimator::Initialize() {
  _names = GetGameObject().GetComponent<AnimationNamesInspector>();
  _animator = GetGameObject().GetComponentInChildren<engine::Animator>();
  if (!_names) engine::log::Error("EnemyAnimator on '{}' has no AnimationNamesInspector beside it", GetGameObject().Path());
  if (!_animator) engine::log::Error("EnemyAnimator on '{}' finds no active Animator below it", GetGameObject().Path());
  Activate();
}

void EnemyAnimator::Activate() {
  if (_rootMotion) _rootMotion->SetEnabled(true);
  PlayIdle();
}

// One-way for the animations: PlayDie marks the enemy dead, so a later Activate turns root motion
// on again but its PlayIdle returns at once.
void EnemyAnimator::Deactivate() {
  if (_rootMotion) _rootMotion->SetEnabled(false);
  StopIdleTimer();
  PlayDie();
}

bool EnemyAnimator::IsIdleTimerRunning() const { return _idleTimer && IsRunning(_idleTimer); }

void EnemyAnimator::StopIdleTimer() {
  if (_idleTimer) StopRoutine(_idleTimer);
  _idleTimer = {};
}

// Calling this again while the timer runs sets the idle trigger once more but starts no second
// dance loop. After a fear reaction, this is what brings the dances back.
void EnemyAnimator::PlayIdle() {
  if (_isDied) return;
  if (_animator && _names) _animator->SetTrigger(_names->Idle);
  if (!IsIdleTimerRunning()) _idleTimer = StartRoutine(StartIdleTimer());
}

// The wait comes before the dance, so idle shows for a full interval first, and each round draws a
// new one. The loop has no exit of its own; StopIdleTimer ends it.
engine::Routine EnemyAnimator::StartIdleTimer() {
  for (;;) {
    // Real time: the dances go on while the game is paused or slowed.
    co_await engine::WaitRealtime(engine::random::Range(_minAnimationInterval, _maxAnimationInterval));
    PlayDance();
  }
}

void EnemyAnimator::SetRandomTrigger(const std::vector<std::string>& names, const char* what) {
  if (!_animator || !_names) return;
  if (names.empty()) {
    engine::log::Error("EnemyAnimator on '{}': the {} list of its AnimationNamesInspector is empty",
                       GetGameObject().Path(), what);
    return;
  }
  // Relies on the integer Range excluding its upper bound: three names must give index 0, 1 or 2.
  _animator->SetTrigger(names[static_cast<std::size_t>(engine::random::Range(0, static_cast<int>(names.size())))]);
}

void EnemyAnimator::PlayDance() {
  if (_names) SetRandomTrigger(_names->Dance, "Dance");
}

void EnemyAnimator::PlayFear() {
  if (!IsIdleTimerRunning()) return;  // afraid already (or dead): one reaction plays
  // The timer stays stopped until PlayIdle, so a second fear before then is ignored.
  StopIdleTimer();
  if (_names) SetRandomTrigger(_names->Fear, "Fear");
}

void EnemyAnimator::PlayWin() {
  if (_names) SetRandomTrigger(_names->Win, "Win");
}

void EnemyAnimator::PlayDie() {
  // Keeps PlayIdle from setting the idle trigger or starting a new timer after death; nothing here
  // clears it.
  _isDied = true;
  StopIdleTimer();
  if (_animator && _names) {
    _animator->ResetTrigger(_names->Idle);  // a pending idle must not fire after death
    _animator->SetTrigger(_names->Die);
  }
}

// --- EnemyFacade -----------------------------------------------------------

void EnemyFacade::Describe(engine::TypeBuilder<EnemyFacade>& t) {
  t.Field("_bones", &EnemyFacade::_bones)
      .Field("_ikDisabler", &EnemyFacade::_ikDisabler)
      .Field("_animator", &EnemyFacade::_animator)
      .Field("_ghost", &EnemyFacade::_ghost)
      .Field("_audioFacade", &EnemyFacade::_audioFacade);
}

// The bones are initialised before they are switched to the animated view. Each helper is optional
// and skipped when unset.
void EnemyFacade::Initialize() {
  if (_ghost) _ghost->Deactivate();
  if (_bones) _bones->Initialize();
  if (_animator) _animator->Initialize();
  if (_bones) _bones->SetActiveViewBones();
}

// The velocity reaches only the bones. Deactivating the animator also stops root motion and the
// dance timer, and sets the death trigger.
void EnemyFacade::ActivateRagdoll(engine::Vec2 mainBoneVelocity) {
  if (_bones) _bones->SetActivePhysicalBones(mainBoneVelocity);
  if (_animator) _animator->Deactivate();
  if (_ikDisabler) _ikDisabler->DisableIk();
}

void EnemyFacade::ActivateGhost() {
  // Runs as a routine of this component, so the caller doesn't wait for the body to stop.
  if (_ghost) StartRoutine(_ghost->ActivateWhenBodyStops());
}

void EnemyFacade::PlayWinAnimation() {
  if (_animator) _animator->PlayWin();
}
void EnemyFacade::PlayFearAnimation() {
  if (_animator) _animator->PlayFear();
}
void EnemyFacade::PlayIdleAnimation() {
  if (_animator) _animator->PlayIdle();
}
void EnemyFacade::OnEnemyShot() {
  if (_audioFacade) _audioFacade->PlayEnemyShot();
}

// --- Content check ---------------------------------------------------------

namespace {

// The Animator whose triggers the inspector names: its own `_animator`, else
// the first one below the inspector's object (where the EnemyAnimator looks).
const engine::Animator* NamedAnimator(const AnimationNamesInspector& names) {
  if (const engine::Animator* own = names.SourceAnimator()) return own;
  // Passing true takes in inactive objects too, which the lookup in EnemyAnimator::Initialize
  // leaves out.
  return names.GetGameObject().GetComponentInChildren<engine::Animator>(true);
}

}  // namespace

// Stops at the first bad name by throwing, in the order Fear, Dance, Win, Idle, Die. Empty lists
// pass. For an inspector at "/children/2/components/1", a bad second dance name is reported at
// "/children/2/components/1/Dance/1".
void CheckAnimationNames(const engine::GameObject& root, std::string_view file) {
  for (const AnimationNamesInspector* names : root.GetComponentsInChildren<AnimationNamesInspector>(true)) {
    const std::string at = JsonPointerBelow(root, *names);
    const engine::Animator* animator = NamedAnimator(*names);
    if (animator == nullptr) {
      throw engine::ContentError(std::string(file), at + "/_animator",
                                 "an Animator whose state machine has the trigger names, but '" +
                                     names->GetGameObject().Name() + "' has none");
    }
    std::shared_ptr<const engine::AnimatorController> controller;
    try {
      controller = engine::LoadAnimatorController(animator->controller);
    } catch (const engine::AnimAssetError&) {
      continue;  // the animator's own file error, reported where it is read
    }
    // The type must match as well as the name: a parameter of another type with the same name
    // doesn't count.
    auto isTrigger = [&](const std::string& name) {
      return std::any_of(controller->parameters.begin(), controller->parameters.end(), [&](const auto& p) {
        return p.type == engine::ParameterType::Trigger && p.name == name;
      });
    };
    auto check = [&](const std::string& name, const std::string& pointer) {
      if (isTrigger(name)) return;
      throw engine::ContentError(std::string(file), at + pointer,
                                 "a trigger of the state machine \"" + animator->controller + "\", but \"" + name +
                                     "\" is none of its triggers");
    };
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"Fear", &names->Fear}, {"Dance", &names->Dance}, {"Win", &names->Win}};
    for (const auto& [field, list] : lists) {
      for (std::size_t i = 0; i < list->size(); ++i) check((*list)[i], "/" + std::string(field) + "/" + std::to_string(i));
    }
    check(names->Idle, "/Idle");
    check(names->Die, "/Die");
  }
}

}  // namespace Tarvix
