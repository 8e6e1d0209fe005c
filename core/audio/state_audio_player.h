#pragma once
// StateAudioPlayer: an animation-state behaviour that plays a sound while its
// state is current, replaying it each pass of a looping state.
//
// Who owns what: the Animator owns the behaviour (one per state per
// animator). The behaviour keeps a weak handle to its scope's audio service,
// found at first use through the AudioAnimationLinker on the animator's
// object and looked up again only once that service is gone. The replay
// routine runs on the service's component, so it ends at the latest with the
// service; the behaviour stops it when its state is left or it is destroyed.
//
// Hooks: entered -> (looping state and `_canBeLooped`: restart the replay
// routine) then play; exited -> stop the routine, and the sound when
// `_stopSoundOnExit`; destroyed -> the same with `_stopSoundOnDestroy`,
// doing nothing when it never found a service or that service is gone.
// A missing linker is a configuration error: the entry hook throws.
//
// In a controller file: {"type": "TarvixStateAudioPlayer", "_target":
// "EnemyMidScream" (a member name or its number), "_delayBeforePlay": 0,
// "_canBeLooped": true, "_stopSoundOnExit": true, "_stopSoundOnDestroy": true}.

#include "core/audio/audio_enum.h"
#include "core/audio/audio_facade.h"
#include "core/audio/audio_service.h"
#include "core/runtime/coroutine_extension.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/time/routine.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace Core {

template <class TSound, class TMusic>
class StateAudioPlayer : public engine::StateMachineBehaviour {
 public:
  using Service = AudioService<TSound, TMusic>;
  using Linker = AudioAnimationLinker<TSound, TMusic>;

  // Authored fields, with their defaults.
  TSound _target{};               // the sound to play
  float _delayBeforePlay = 0.0f;  // seconds, passed as the delay of every play
  bool _canBeLooped = true;       // a looping state replays the sound each pass
  bool _stopSoundOnExit = true;
  bool _stopSoundOnDestroy = true;

  StateAudioPlayer() = default;
  StateAudioPlayer(const StateAudioPlayer&) = delete;
  StateAudioPlayer& operator=(const StateAudioPlayer&) = delete;
  // Safety net for a behaviour freed without its OnDestroy: the replay
  // routine must not outlive the object it calls back into.
  ~StateAudioPlayer() override { StopLoop(); }

  // Reads the authored fields of a controller's behaviour definition. Throws
  // std::invalid_argument for a `_target` that names no member.
  void Load(const engine::BehaviourDef& def) {
    if (auto it = def.fields.find("_target"); it != def.fields.end()) {
      if (const auto* name = std::get_if<std::string>(&it->second)) {
        const auto value = AudioEnumFromName<TSound>(*name);
        if (!value) {
          throw std::invalid_argument("_target: '" + *name + "' is no member of " +
                                      std::string(AudioEnumTraits<TSound>::kName));
        }
        _target = *value;
      } else if (const auto* number = std::get_if<double>(&it->second); number && *number == std::floor(*number)) {
        _target = static_cast<TSound>(static_cast<int>(*number));
      } else {
        throw std::invalid_argument("_target: expected a member name of " +
                                    std::string(AudioEnumTraits<TSound>::kName) + " or its number");
      }
    }
    _delayBeforePlay = def.GetFloat("_delayBeforePlay", _delayBeforePlay);
    _canBeLooped = def.GetBool("_canBeLooped", _canBeLooped);
    _stopSoundOnExit = def.GetBool("_stopSoundOnExit", _stopSoundOnExit);
    _stopSoundOnDestroy = def.GetBool("_stopSoundOnDestroy", _stopSoundOnDestroy);
  }

  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int) override {
    if (!_service) GetService(animator);
    if (state.loop && _canBeLooped) CoroutineExtension::Restart(AnimateLoop(state.length), *_service, _loopRoutine);
    PlaySound();
  }

  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override {
    if (!_service) GetService(animator);
    StopLoop();
    if (_stopSoundOnExit) StopSound();
  }

  void OnDestroy() override {
    if (!_service) return;
    StopLoop();
    if (_stopSoundOnDestroy) StopSound();
  }

  // _service := the service of the linker on the animator's object.
  void GetService(engine::Animator& animator) {
    const Linker* linker = animator.GetGameObject().GetComponent<Linker>();
    if (linker == nullptr) {
      throw std::runtime_error("State audio player of the animator on " + animator.GetGameObject().Path() +
                               ": no AudioAnimationLinker of its scope on that object");
    }
    _service = linker->Service();
    if (!_service) {
      throw std::runtime_error("State audio player of the animator on " + animator.GetGameObject().Path() +
                               ": its AudioAnimationLinker has no audio service");
    }
  }

  void PlaySound() { _service->PlaySound(_target, _delayBeforePlay); }
  void StopSound() { _service->StopSound(_target); }

  Service* GetServiceIfFound() const { return _service.Get(); }
  bool IsLooping() const { return _service && _service->IsRunning(_loopRoutine); }

 private:
  void StopLoop() {
    if (_service) CoroutineExtension::Stop(_loopRoutine, engine::Ref<engine::Component>(_service.Get()));
    _loopRoutine = {};
  }

  // Replays the sound after each pass of the state: wait a pass, stop, wait
  // a frame, play again. Runs until stopped.
  engine::Routine AnimateLoop(float clipLength) {
    for (;;) {
      co_await engine::Wait(clipLength);
      StopSound();
      co_await engine::NextFrame();
      PlaySound();
    }
  }

  engine::Ref<Service> _service;
  engine::RoutineHandle _loopRoutine;
};

// The factory RegisterStateBehaviour takes: a `Player` made from its
// authored fields; a bad definition is logged and leaves the state without it.
template <class Player>
engine::StateBehaviourFactory StateAudioPlayerFactory(std::string typeName) {
  return [typeName = std::move(typeName)](const engine::BehaviourDef& def) -> std::unique_ptr<engine::StateMachineBehaviour> {
    auto player = std::make_unique<Player>();
    try {
      player->Load(def);
    } catch (const std::invalid_argument& e) {
      engine::log::Error("{}: {}; the state plays no sound", typeName, e.what());
      return nullptr;
    }
    return player;
  };
}

}  // namespace Core
