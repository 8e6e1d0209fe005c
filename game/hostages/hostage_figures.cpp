/*
 * Runs the poses of a hostage's pet and the release of its monster. Requests to the pet pass
 * through HostagePet, which drops them while its object is off, to an animator that turns them
 * into triggers and keeps one repeating routine for the help calls. The monster works differently:
 * it jumps straight to named states, and its rig, renderer and IK are switched separately. Both
 * figures need Initialize first, because it fills the handles that the other methods test before
 * use.
 */
#include "game/hostages/hostage_figures.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/registry.h"
#include "engine/render/mesh.h"
#include "engine/scene/game_object.h"
#include "engine/time/routine.h"
#include "game/enemies/enemy_body.h"

namespace Tarvix {

// --- HostagePetAnimator --------------------------------------------------------

void HostagePetAnimator::Describe(engine::TypeBuilder<HostagePetAnimator>& t) {
  // The three pauses are the described fields; the handles and the flag are state built up at run
  // time.
  t.Field("_initHelpDelay", &HostagePetAnimator::_initHelpDelay)
      .Field("_minTimeBeforeHelp", &HostagePetAnimator::_minTimeBeforeHelp)
      .Field("_maxTimeBeforeHelp", &HostagePetAnimator::_maxTimeBeforeHelp);
}

void HostagePetAnimator::Initialize() {
  _animator = GetGameObject().GetComponentInChildren<engine::Animator>();
  if (!_animator) {
    engine::log::Error("HostagePetAnimator on '{}' finds no Animator on the pet or below it: the pet shows no poses",
                       GetGameObject().Path());
  }
  // Cleared before PlayIdle, so that the routine started there begins with the fixed first pause.
  // Without an Animator the routine still runs, but its triggers go nowhere.
  _hasPlayedInitSequence = false;
  PlayIdle();
}

// The handle alone proves nothing, as it can outlast a routine that ended when the object went
// off.
bool HostagePetAnimator::IsHelpScheduled() const { return _idleStateCycle && IsRunning(_idleStateCycle); }

void HostagePetAnimator::PlayIdle() {
  // The trigger is set on every call, but a running routine is left alone: a call 1 s into a 6 s
  // pause does not push the next help call back.
  SetTrigger(_helpIdle);
  // A routine that ended with its object counts as none: the calls resume.
  if (IsHelpScheduled()) return;
  _idleStateCycle = {};
  if (!GetGameObject().ActiveInHierarchy()) return;  // it could not run; the next PlayIdle starts it
  _idleStateCycle = StartRoutine(IdleStateCycle());
}

void HostagePetAnimator::PlayFear() {
  // Stopping the routine prevents later help calls; SetTrigger then clears one that is already set
  // but not yet taken. Both are needed, or a call for help could break into the fear pose.
  UnscheduleHelp();
  SetTrigger(_helpFear);
}

void HostagePetAnimator::PlayLevelCompleted() {
  UnscheduleHelp();
  SetTrigger(_levelCompleted);
}

void HostagePetAnimator::PlayLevelFailed() {
  UnscheduleHelp();
  SetTrigger(_levelFailed);
}

void HostagePetAnimator::PlayHelp() { SetTrigger(_help); }

void HostagePetAnimator::UnscheduleHelp() {
  if (!_idleStateCycle) return;
  StopRoutine(_idleStateCycle);
  _idleStateCycle = {};
}

float HostagePetAnimator::GenerateNextHelpDelay() const {
  return engine::random::Range(_minTimeBeforeHelp, _maxTimeBeforeHelp);
}

engine::Routine HostagePetAnimator::IdleStateCycle() {
  for (;;) {
    float pause = 0;
    if (!_hasPlayedInitSequence) {
      pause = _initHelpDelay;
      // Marked as used before the wait, so fear during the first pause uses it up. With the
      // default values the first call comes at 1.2 s; if 5 s is drawn next, the second comes at
      // 6.2 s. Interrupted at 1 s instead, the next PlayIdle waits 4 to 8 s.
      _hasPlayedInitSequence = true;
    } else {
      pause = GenerateNextHelpDelay();
    }
    co_await engine::Wait(pause);
    PlayHelp();
  }
}

void HostagePetAnimator::SetTrigger(std::int32_t trigger) {
  engine::Animator* animator = _animator.Get();
  if (animator == nullptr) return;
  // A newer request wins over an older one that no state has taken yet:
  // calm and fear undo each other, the level's end undoes both and a call.
  if (trigger == _helpIdle) animator->ResetTrigger(_helpFear);
  // If calm and then fear are asked for before the state machine reacts, the calm trigger is
  // cleared here and fear alone remains. A plain help call clears nothing.
  if (trigger == _helpFear || trigger == _levelCompleted || trigger == _levelFailed) {
    animator->ResetTrigger(_helpIdle);
    animator->ResetTrigger(_help);
  }
  if (trigger == _levelCompleted || trigger == _levelFailed) animator->ResetTrigger(_helpFear);
  animator->SetTrigger(trigger);
}

// --- HostagePet ------------------------------------------------------------------

void HostagePet::Activate() { GetGameObject().SetActive(true); }

void HostagePet::Deactivate() { GetGameObject().SetActive(false); }

void HostagePet::Initialize() {
  _petAnimator = GetGameObject().GetComponent<HostagePetAnimator>();
  if (!_petAnimator) {
    engine::log::Error("HostagePet on '{}' needs a HostagePetAnimator on its object", GetGameObject().Path());
    return;
  }
  // The pet animator plays idle at the end of this, so the help calls are scheduled from here if
  // the pet is active in the hierarchy.
  _petAnimator->Initialize();
}

// With this flag on but a parent off, a calm request still gets through;
// HostagePetAnimator::PlayIdle then sets the trigger but starts no routine.
bool HostagePet::_isActive() const { return GetGameObject().ActiveSelf(); }

void HostagePet::PlayIdle() {
  if (_isActive() && _petAnimator) _petAnimator->PlayIdle();
}

void HostagePet::PlayFear() {
  if (_isActive() && _petAnimator) _petAnimator->PlayFear();
}

void HostagePet::PlayLevelCompleted() {
  if (_isActive() && _petAnimator) _petAnimator->PlayLevelCompleted();
}

void HostagePet::PlayLevelFailed() {
  if (_isActive() && _petAnimator) _petAnimator->PlayLevelFailed();
}

// --- HostageMonsterAnimator ------------------------------------------------------

namespace {
constexpr std::int32_t kIdleState = engine::StringToHash("idle");
constexpr std::int32_t kDeathState = engine::StringToHash("animation");
}  // namespace

void HostageMonsterAnimator::Initialize() {
  _animator = GetGameObject().GetComponent<engine::Animator>();
  if (!_animator) {
    engine::log::Error("HostageMonsterAnimator on '{}' needs an Animator on its object", GetGameObject().Path());
  }
}

void HostageMonsterAnimator::PlayIdle() {
  if (engine::Animator* a = _animator.Get()) a->Play(kIdleState);
}

void HostageMonsterAnimator::PlayDeath() {
  if (engine::Animator* a = _animator.Get()) a->Play(kDeathState);
}

// --- HostageMonster --------------------------------------------------------------

void HostageMonster::Initialize() {
  engine::GameObject& self = GetGameObject();
  _bonesFacade = self.GetComponent<EnemyBonesFacade>();
  _animator = self.GetComponent<HostageMonsterAnimator>();
  _ikDisabler = self.GetComponent<IkDisabler>();
  _renderer = self.GetComponent<engine::MeshRenderer>();
  if (!_bonesFacade || !_animator || !_ikDisabler || !_renderer) {
    engine::log::Error("HostageMonster on '{}' needs on its object:{}{}{}{}", self.Path(),
                       _bonesFacade ? "" : " an EnemyBonesFacade", _animator ? "" : " a HostageMonsterAnimator",
                       _ikDisabler ? "" : " an IkDisabler", _renderer ? "" : " a MeshRenderer");
  }
  // The rig is started before SetActiveViewBones changes its mode. A missing piece skips its own
  // steps and leaves the others running.
  if (EnemyBonesFacade* bones = _bonesFacade.Get()) bones->Initialize();
  if (HostageMonsterAnimator* animator = _animator.Get()) animator->Initialize();
  if (EnemyBonesFacade* bones = _bonesFacade.Get()) bones->SetActiveViewBones();
  // Pose the skeleton now, without the view bones, so that the follow bones
  // hold the setup pose: a monster struck down the moment it is released
  // starts its ragdoll from that pose, not from wherever its bones were authored.
  if (auto* skeleton = self.GetComponent<engine::SkeletonComponent>()) skeleton->RefreshPose();
}

void HostageMonster::Activate() {
  // The object goes on first, so the idle state is asked of an animator on an active object.
  GetGameObject().SetActive(true);
  if (HostageMonsterAnimator* animator = _animator.Get()) animator->PlayIdle();
}

void HostageMonster::Deactivate() { GetGameObject().SetActive(false); }

void HostageMonster::Hide() {
  // Only the drawing stops; the object stays active, so a ragdoll can be started while hidden.
  if (engine::MeshRenderer* r = _renderer.Get()) r->SetEnabled(false);
}

void HostageMonster::Show() {
  if (engine::MeshRenderer* r = _renderer.Get()) r->SetEnabled(true);
}

bool HostageMonster::IsShown() const {
  const engine::MeshRenderer* r = _renderer.Get();
  // An enabled renderer on an inactive object does not count, which matters at start-up, when the
  // monster is off but Hide has not run.
  return r != nullptr && r->IsActiveAndEnabled();
}

void HostageMonster::ActivateRagdoll() {
  if (HostageMonsterAnimator* animator = _animator.Get()) animator->PlayDeath();
  if (EnemyBonesFacade* bones = _bonesFacade.Get()) bones->SetActivePhysicalBones({0.0f, 0.0f});
  if (IkDisabler* ik = _ikDisabler.Get()) ik->DisableIk();
  // Set even when a piece is missing, and not cleared again by this class.
  _isRagdoll = true;
}

}  // namespace Tarvix
