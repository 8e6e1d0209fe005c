#pragma once
// Screens: every full-screen panel of the interface (end screens, level map,
// settings) and the two small button components that open and lock them.
//
// Who owns what: a Screen is a component on the panel's root object and owns
// nothing but its hide callback. Showing is making that object active, hiding
// is making it inactive; a screen's template decides whether it starts shown.
//
// The hide callback (`OnDeactivationCallback`) is a combinable engine::Action:
// whoever wants something to run when the screen is next hidden adds to it.
// At the moment of hiding it is invoked once, emptied after it returns, and
// only then is the object made inactive; a callback stored while it runs is
// therefore lost, and whoever wants a callback for the next hiding sets it
// again before that.
//
// AnimatedScreen adds a closing animation: Deactivate fires the animator
// trigger "Close" on layer 0, makes the panel's canvas group not interactable
// and starts a routine on the screen that waits until the end of the frame
// (so that the state machine has taken the transition), then the length of
// the state it entered minus one frame delta, in game time (real time when
// the animator runs in unscaled time, as a pause screen's does), and then hides
// the screen as a plain Screen does. Until then the panel stays visible,
// animating and deaf to the pointer. Two closes in a row run two routines;
// the first to finish runs and empties the callback, so it never runs twice.
// A screen that is already hidden has nothing to close: Deactivate then
// changes nothing and its callback waits for the next hiding.
// Showing an animated screen restarts its animator in the default state of
// every layer with the "Close" trigger cleared, so that each showing plays
// the opening look again (the animator would otherwise keep the pose it had
// when it was hidden: the end of the closing animation).
//
// Shown and Hidden are raised after the object changed state, for whoever
// watches the interface (the play driver, tests); game code prints nothing.
//
// Lifecycle: Initialize once by the screen's owner before first use (the
// base does nothing); Activate / Deactivate any number of times afterwards.
// Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/time/routine.h"

#include <cstdint>
#include <string>

namespace engine {
class Animator;
class Button;
class CanvasGroup;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

class Screen : public engine::Component, public IInitializable, public IActivable {
 public:
  // What runs when the screen is next hidden; empty by default.
  engine::Action OnDeactivationCallback;

  // Raised with the screen after its object became active / inactive.
  engine::Event<Screen&> Shown;
  engine::Event<Screen&> Hidden;

  static void Describe(engine::TypeBuilder<Screen>&) {}

  void Initialize() override {}
  // Makes the screen's object active.
  void Activate() override;
  // Invokes OnDeactivationCallback if set, empties it, then makes the object inactive.
  void Deactivate() override;

  // Its object is active in the hierarchy.
  bool IsShown() const;

 protected:
  Screen() = default;
};

class AnimatedScreen : public Screen {
 public:
  static void Describe(engine::TypeBuilder<AnimatedScreen>& t);

  // Screen::Activate, then the canvas group becomes interactable.
  void Activate() override;
  // Trigger "Close", canvas group not interactable, then DeactivateDelayed;
  // returns at once (see the header's essay).
  void Deactivate() override;

  // The hash of the trigger "Close", computed the first time it is asked for.
  static std::int32_t CloseHash();

  // For screens built in code; templates set the fields by reference.
  void SetParts(engine::Ref<engine::Animator> animator, engine::Ref<engine::CanvasGroup> canvasGroup) {
    _animator = animator;
    _canvasGroup = canvasGroup;
  }

 protected:
  AnimatedScreen() = default;

 private:
  engine::Routine DeactivateDelayed();
  void RestartAnimator();

  engine::Ref<engine::Animator> _animator;        // layer 0 holds the closing state entered by "Close"
  engine::Ref<engine::CanvasGroup> _canvasGroup;  // its interactable flag gates the panel's input
};

// Opens `_screen` when the button on its object is clicked. Needs a Button on
// the same object; without a screen it adds no listener.
class ActivateScreenOnPressed final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ActivateScreenOnPressed>& t);
  void SetScreen(engine::Ref<Screen> screen) { _screen = screen; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Ref<Screen> _screen;  // may be empty
  engine::Ref<engine::Button> _button;
  engine::ListenerId _listener = 0;
};

// Switches the Button on its object between an enabled and a disabled look.
// It starts enabled whatever the template says: when created it finds the
// button and runs Activate. Needs a Button on the same object; the sprite is
// set on the button's Image target (or the Image on the object).
class DisablingButton final : public engine::Component, public IActivable {
 public:
  static void Describe(engine::TypeBuilder<DisablingButton>& t);

  // Enabled sprite, then interactable.
  void Activate() override;
  // Disabled sprite, then not interactable.
  void Deactivate() override;

  void SetSprites(std::string enabledSprite, std::string disabledSprite) {
    _enabledSprite = std::move(enabledSprite);
    _disabledSprite = std::move(disabledSprite);
  }

 protected:
  void OnCreate() override;

 private:
  void Apply(const std::string& sprite, bool interactable);

  std::string _enabledSprite;   // sprite name while enabled
  std::string _disabledSprite;  // sprite name while disabled
  engine::Ref<engine::Button> _button;
};

}  // namespace Core::UI
