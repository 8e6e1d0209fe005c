#pragma once
// The two figures inside every hostage: the pet the player must protect and
// the monster that takes its place once the hostage is struck.
//
// Who owns what: the hostage template owns both figures and everything on
// them; the HostageFacade at its root starts them (Initialize) and switches
// them, and nothing else talks to them. References between the pieces are
// weak handles into the same template.
//
// The pet. HostagePet is the pet object's switch: while its own object is
// active it forwards requests to the HostagePetAnimator beside it; once
// switched off (its hostage was struck) it ignores everything for good.
// HostagePetAnimator drives the pet's animation state machine (an Animator
// on the pet or below it) by five triggers:
//   "help_idle"      calm, calling for help now and then
//   "help"           one call for help (a timed routine sets it)
//   "help_fear"      cowering under the aiming line
//   "level_complet"  cheering at a won level
//   "level_failed"   despairing at a lost one
// The help routine runs on the pet's object: the first call comes
// _initHelpDelay seconds after start-up, every later one after a random
// pause in [_minTimeBeforeHelp, _maxTimeBeforeHelp]. Fear and the level's end
// stop it; only PlayIdle starts it again (then without the first, fixed pause).
// Pet states: Calling (routine running), Afraid, Celebrating or Despairing
// (no routine), gone (object inactive, for the rest of the level).
//
// The monster. HostageMonster carries the enemies' three-layer bone rig
// (EnemyBonesFacade), an IkDisabler, a HostageMonsterAnimator and the
// MeshRenderer that draws its skeleton, all on its own object. It is
// inactive from start-up; when released it stands idle, hidden until the
// hostage shows it; struck down it plays its death animation and collapses
// into a ragdoll (physics bones on, IK off). Monster states: inactive ->
// active and hidden -> shown; either of the last two -> ragdoll.
//
// Template errors (a pet without a state machine, a monster without its rig,
// IK switch, animator or renderer) are logged by Initialize, naming the
// object; the figure then does what it can without the missing piece.
// Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/anim/string_hash.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>

namespace engine {
class Animator;
class MeshRenderer;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class EnemyBonesFacade;
class IkDisabler;

class HostagePetAnimator final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<HostagePetAnimator>& t);

  // Trigger identifiers of the pet's state machine, hashed once for the class.
  static constexpr std::int32_t _help = engine::StringToHash("help");
  static constexpr std::int32_t _helpIdle = engine::StringToHash("help_idle");
  static constexpr std::int32_t _helpFear = engine::StringToHash("help_fear");
  static constexpr std::int32_t _levelCompleted = engine::StringToHash("level_complet");
  static constexpr std::int32_t _levelFailed = engine::StringToHash("level_failed");

  // Finds the state machine (the first active Animator on the pet or below),
  // forgets the first pause was used, then PlayIdle.
  void Initialize() override;
  // Calm: "help_idle"; starts the help routine unless one is running.
  void PlayIdle();
  // Stops the help routine, then "help_fear".
  void PlayFear();
  // Stops the help routine, then "level_complet" / "level_failed".
  void PlayLevelCompleted();
  void PlayLevelFailed();

  bool IsHelpScheduled() const;
  engine::Animator* StateMachine() const { return _animator.Get(); }
  float InitHelpDelay() const { return _initHelpDelay; }
  float MinTimeBeforeHelp() const { return _minTimeBeforeHelp; }
  float MaxTimeBeforeHelp() const { return _maxTimeBeforeHelp; }

 private:
  void PlayHelp();
  void UnscheduleHelp();
  // A uniform pause in [_minTimeBeforeHelp, _maxTimeBeforeHelp], both ends included.
  float GenerateNextHelpDelay() const;
  engine::Routine IdleStateCycle();
  // Sets one trigger and clears the older ones it overrides, so that a
  // trigger no state has taken yet cannot fire later and undo a newer request.
  void SetTrigger(std::int32_t trigger);

  float _initHelpDelay = 1.2f;      // scaled seconds before the first call for help
  float _minTimeBeforeHelp = 4.0f;  // scaled seconds: shortest pause between later calls
  float _maxTimeBeforeHelp = 8.0f;  // scaled seconds: longest pause between later calls
  engine::Ref<engine::Animator> _animator;
  engine::RoutineHandle _idleStateCycle;
  bool _hasPlayedInitSequence = false;
};

class HostagePet final : public engine::Component, public Core::IActivable, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<HostagePet>&) {}

  void Activate() override;    // the pet's object on
  void Deactivate() override;  // the pet's object off (its help routine ends with it)
  // Finds and initialises the HostagePetAnimator on the same object.
  void Initialize() override;

  // Forwarded to the pet animator while the pet's own object is active; ignored otherwise.
  void PlayIdle();
  void PlayFear();
  void PlayLevelCompleted();
  void PlayLevelFailed();

  // The pet's own active flag, whatever its parents are.
  bool _isActive() const;
  HostagePetAnimator* Animator() const { return _petAnimator.Get(); }

 private:
  engine::Ref<HostagePetAnimator> _petAnimator;
};

class HostageMonsterAnimator final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<HostageMonsterAnimator>&) {}

  void Initialize() override;  // finds the Animator on the same object
  void PlayIdle();             // state "idle", at once
  void PlayDeath();            // state "animation", at once
  engine::Animator* StateMachine() const { return _animator.Get(); }

 private:
  engine::Ref<engine::Animator> _animator;
};

class HostageMonster final : public engine::Component, public Core::IInitializable, public Core::IActivable {
 public:
  static void Describe(engine::TypeBuilder<HostageMonster>&) {}

  // Finds the rig, the animator, the IK switch and the renderer on its own
  // object; starts the rig and the animator; puts the rig in animated mode.
  void Initialize() override;
  void Activate() override;    // object on, idle
  void Deactivate() override;  // object off
  void Hide();                 // the skeleton is no longer drawn
  void Show();                 // drawn again
  // Death animation, physical bones (the main part at rest), IK off: the
  // body collapses under gravity.
  void ActivateRagdoll();

  bool IsShown() const;
  bool IsRagdoll() const { return _isRagdoll; }
  EnemyBonesFacade* Bones() const { return _bonesFacade.Get(); }
  HostageMonsterAnimator* MonsterAnimator() const { return _animator.Get(); }

 private:
  engine::Ref<EnemyBonesFacade> _bonesFacade;
  engine::Ref<HostageMonsterAnimator> _animator;
  engine::Ref<IkDisabler> _ikDisabler;
  engine::Ref<engine::MeshRenderer> _renderer;
  bool _isRagdoll = false;
};

}  // namespace Tarvix
