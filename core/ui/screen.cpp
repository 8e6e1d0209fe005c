/*
 * Shows and hides interface panels by switching their objects active or inactive, and wires the
 * two button helpers to them. A plain hide runs the one-shot callback and switches the object off
 * at once. An animated hide only starts the closing animation and a routine, and that routine ends
 * in the plain hide, so the callback and Hidden come after the animation.
 */
#include "core/ui/screen.h"

#include "engine/anim/animator.h"
#include "engine/anim/string_hash.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace Core::UI {

// ---------------------------------------------------------------- Screen

void Screen::Activate() {
  GetGameObject().SetActive(true);
  Shown.Raise(*this);
}

void Screen::Deactivate() {
  if (OnDeactivationCallback) OnDeactivationCallback.Invoke();
  OnDeactivationCallback = nullptr;
  GetGameObject().SetActive(false);
  Hidden.Raise(*this);
}

// An inactive parent makes this false even while the screen's own object is active;
// AnimatedScreen::Deactivate then returns without closing.
bool Screen::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

// ---------------------------------------------------------------- AnimatedScreen

void AnimatedScreen::Describe(engine::TypeBuilder<AnimatedScreen>& t) {
  t.Field("_animator", &AnimatedScreen::_animator).Field("_canvasGroup", &AnimatedScreen::_canvasGroup);
}

std::int32_t AnimatedScreen::CloseHash() {
  static const std::int32_t close = engine::StringToHash("Close");
  return close;
}

void AnimatedScreen::Activate() {
  Screen::Activate();
  // Shown has already been raised by the base call, so its listeners run before the animator is
  // rewound.
  RestartAnimator();
  if (_canvasGroup) _canvasGroup->interactable = true;
}

void AnimatedScreen::RestartAnimator() {
  engine::Animator* animator = _animator.Get();
  if (animator == nullptr || animator->Controller() == nullptr) return;
  const engine::AnimatorController& controller = *animator->Controller();
  for (const engine::AnimatorParameter& p : controller.parameters) {
    // Reset only where the controller declares "Close" as a trigger. One left set from an earlier
    // close could send the fresh opening straight into the closing state.
    if (p.hash == CloseHash() && p.type == engine::ParameterType::Trigger) animator->ResetTrigger(CloseHash());
  }
  for (std::size_t l = 0; l < controller.layers.size(); ++l) {
    const engine::AnimatorLayer& layer = controller.layers[l];
    // A default index outside the layer's states, such as -1, leaves the layer alone, because the
    // index is used unchecked below.
    if (layer.defaultState < 0 || layer.defaultState >= static_cast<int>(layer.states.size())) continue;
    animator->Play(layer.states[static_cast<std::size_t>(layer.defaultState)].hash, static_cast<int>(l), 0.0f);
  }
}

void AnimatedScreen::Deactivate() {
  if (!IsShown()) return;  // nothing to close; the callback waits for the next hiding
  if (_animator) _animator->SetTrigger(CloseHash());
  if (_canvasGroup) _canvasGroup->interactable = false;
  StartRoutine(DeactivateDelayed());
}

engine::Routine AnimatedScreen::DeactivateDelayed() {
  co_await engine::EndOfFrame();  // the state machine has taken the "Close" transition by now
  // Stays 0 without an animator or a layer; the wait is then not positive and the screen hides at
  // the end of this frame.
  float length = 0.0f;
  if (engine::Animator* animator = _animator.Get(); animator != nullptr && animator->LayerCount() > 0) {
    length = animator->GetCurrentAnimatorStateInfo(0).length;
  }
  // One frame less: the frame that would show the animation's very end is
  // the one in which the screen is already gone.
  // A panel animated in real time (one that shows while the game is paused)
  // waits in real time too: in game time a paused game would never close it.
  const bool realTime = _animator && _animator->unscaledTime;
  const double frame = realTime ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
  // With a closing state of 0.5 s and a frame of 0.02 s the routine waits 0.48 s.
  const double wait = static_cast<double>(length) - frame;
  if (wait > 0.0) {
    if (realTime) {
      co_await engine::WaitRealtime(wait);
    } else {
      co_await engine::Wait(wait);
    }
  }
  // Named with its class on purpose: a plain Deactivate call would be virtual and start the
  // closing again.
  Screen::Deactivate();
}

// ---------------------------------------------------------------- ActivateScreenOnPressed

void ActivateScreenOnPressed::Describe(engine::TypeBuilder<ActivateScreenOnPressed>& t) {
  t.Field("_screen", &ActivateScreenOnPressed::_screen);
}

void ActivateScreenOnPressed::OnCreate() {
  _button = GetGameObject().GetComponent<engine::Button>();
  if (!_button) {
    engine::log::Error("ActivateScreenOnPressed on '{}' needs a Button on its object", GetGameObject().Path());
    return;
  }
  // The check is made once, at creation: a screen set later on a button that had none is not
  // wired.
  if (!_screen) return;
  _listener = _button->onClick.Add([this] {
    if (Screen* screen = _screen.Get()) screen->Activate();
  });
}

void ActivateScreenOnPressed::OnDestroy() {
  // The listener captures this, so it must not outlive the component.
  if (_button && _listener != 0) _button->onClick.Remove(_listener);
  _listener = 0;
}

// ---------------------------------------------------------------- DisablingButton

void DisablingButton::Describe(engine::TypeBuilder<DisablingButton>& t) {
  t.Field("_enabledSprite", &DisablingButton::_enabledSprite).Field("_disabledSprite", &DisablingButton::_disabledSprite);
}

void DisablingButton::OnCreate() {
  _button = GetGameObject().GetComponent<engine::Button>();
  if (!_button) engine::log::Error("DisablingButton on '{}' needs a Button on its object", GetGameObject().Path());
  Activate();
}

void DisablingButton::Activate() { Apply(_enabledSprite, true); }

void DisablingButton::Deactivate() { Apply(_disabledSprite, false); }

void DisablingButton::Apply(const std::string& sprite, bool interactable) {
  engine::Button* button = _button.Get();
  if (button == nullptr) return;
  // A missing target, or one that is not an Image, falls back to the Image on this object; with
  // neither, only the interactable state changes.
  auto* image = dynamic_cast<engine::Image*>(button->targetGraphic.Get());
  if (image == nullptr) image = GetGameObject().GetComponent<engine::Image>();
  if (image != nullptr) image->sprite = sprite;
  button->SetInteractable(interactable);
}

}  // namespace Core::UI
