#pragma once
// The game's end-of-level screens, tutorial and progression rule, as the
// level flow sees them.
//
// The screens, InterLevelUI and Tutorial are the interface framework's
// (core/ui); the level flow talks to them through its own interfaces
// (game/level/level_collaborators.h). The three components here are the
// framework's classes answering to those interfaces:
//   - TarvixProgressionRule: the rule placed in the game scene; it is its own
//     Rule().
//   - TarvixInterLevelUI: InterLevelUI that takes the rule from the level
//     flow and titles its screens as the in-game title does (a
//     LevelTitleFormatter of its own, game/ui/level_title.h),
//     and announces the showing and hiding of every screen below its object
//     (end screens, pause screen, level map) on the scene's GameSignals
//     (ScreenShown / ScreenHidden with the screen object's name). For the
//     length of a sequence it hides, with the game's canvas, the objects of
//     `_hiddenInSequence` (the gear's canvas) and the tutorial overlay, so
//     nothing of the level's interface shows behind an end screen's dim; the
//     listed objects come back with the canvas, the tutorial only when the
//     next level plays one. A result handed over while the game is paused
//     waits until the pause screen has closed (GamePause::WhenClosed).
//     The level map below it (LevelMapScreen, given the rule when the UI is
//     initialised) is shown briefly on the way into the next level after a
//     won level of the set: the win screen's close chains into it (its view
//     Arrive()s) and the next level starts when the map has closed. A
//     replay's win goes straight back to the saved level.
//     Each of `_homeButtons` (on the pause screen and both end screens)
//     runs ExitToReception: the hub loads at the start of the next frame;
//     the counter and the coins were saved when they changed, so nothing
//     is lost, and the pending continuation of an open end screen never runs.
//   - TarvixTutorial: Tutorial that takes the rule from the level flow and
//     hides the last level's tutorial before it tries the next one. It
//     shows the way to the first shot and then gets out of the way: its hand
//     goes as soon as a press begins an aim (the player's own finger takes
//     its place, and the hand must hide neither the target nor the bullet's
//     flight); at the shot the caption and close button fade out over `_fadeSeconds` of
//     real time (the CanvasGroup on its object), after which it is hidden
//     as by its close button. It dims nothing, so the game's interface
//     reads as ever below it.
// Their objects are found by the scene's installer and bound for injection
// as IInterLevelUI and ITutorial (and as their framework classes).
//
// Lifecycle: as their bases; TarvixInterLevelUI finds the scene's
// LevelSwitcher (whose GameSignals it raises) when it is initialised.

#include "core/ui/inter_level_ui.h"
#include "core/ui/progression_rule.h"
#include "core/ui/tutorial.h"
#include "engine/core/event.h"
#include "engine/scene/ref.h"
#include "engine/time/routine.h"
#include "game/level/level_collaborators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Core::UI {
class LevelMapScreen;
}
namespace engine {
class Button;
class GameObject;
class Registry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class GamePause;
class LevelSwitcher;
class TarvixTutorial;

class TarvixProgressionRule final : public Core::UI::ProgressionRule, public ITarvixProgressionRule {
 public:
  static void Describe(engine::TypeBuilder<TarvixProgressionRule>& t);
  Core::UI::ProgressionRule& Rule() override { return *this; }
};

class TarvixInterLevelUI final : public Core::UI::InterLevelUI, public IInterLevelUI {
 public:
  static void Describe(engine::TypeBuilder<TarvixInterLevelUI>& t);

  using Core::UI::InterLevelUI::ProvideHelpers;
  // The game's rule (none when null) and a new title formatter on the scene's level switcher.
  void ProvideHelpers(ITarvixProgressionRule* progressionRule) override;
  // The framework's Initialize, then the screens announced on GameSignals.
  void Initialize() override;
  // The framework's sequence, at once or, while the game is paused, once the pause has ended.
  void PlayerInterLevelSequence(bool hasWon, std::int32_t levelNumber, engine::Action callback,
                                engine::Action loseRewardedCallback) override;
  // The canvas and `_hiddenInSequence` hidden, the tutorial overlay too.
  void DeactivateMainCanvas() override;
  // The canvas and `_hiddenInSequence` shown again.
  void ReactivateMainCanvas() override;
  // From the hiding of the game's canvas at a sequence's start to its return.
  bool IsSequencePlaying() const { return sequencePlaying_; }

 protected:
  void OnDestroy() override;

 private:
  struct Subscription {
    engine::Ref<Core::UI::Screen> screen;
    engine::ListenerId shown = 0, hidden = 0;
  };
  void Announce(Core::UI::Screen* screen, Subscription& subscription);
  void Unsubscribe(Subscription& subscription);
  void UnwireHomeButtons();

  std::vector<engine::Ref<engine::GameObject>> _hiddenInSequence;
  std::vector<engine::Ref<engine::Button>> _homeButtons;
  std::vector<engine::ListenerId> _homeListeners;
  engine::Ref<LevelSwitcher> _levelSwitcher;
  engine::Ref<GamePause> _pause;
  engine::Ref<TarvixTutorial> _tutorial;
  std::vector<Subscription> _screens;
  engine::Ref<Core::UI::LevelMapScreen> _levelMap;
  bool sequencePlaying_ = false;
};

class TarvixTutorial final : public Core::UI::Tutorial, public ITutorial {
 public:
  static void Describe(engine::TypeBuilder<TarvixTutorial>& t);

  using Core::UI::Tutorial::ConstructLocal;
  void ConstructLocal(ITarvixProgressionRule* progressionRule) override;
  // Also announces each tutorial that plays on the scene's GameSignals.
  void Initialize() override;
  // The previous level's tutorial hidden first, so that a level without one
  // never shows another level's; then the framework's TryPlayTutorial.
  void TryPlayTutorial(std::int32_t levelNumber) override;
  // The current player and the overlay hidden.
  void Hide();
  // The first press that aims: the hand hidden, the caption left up.
  void HideHand();
  // The first shot: the hand hidden, the rest faded out, then Hide.
  void FadeOut();
  bool IsFading() const { return fading_; }

 private:
  engine::Routine Fade();
  void SetAlpha(float alpha);

  float _fadeSeconds = 0.25f;
  bool announcing_ = false;
  bool fading_ = false;
};

// Registers TarvixProgressionRule, TarvixInterLevelUI and TarvixTutorial
// (the framework's own come from Core::UI::RegisterScreenComponents).
void RegisterGameUiComponents(engine::Registry& registry);

}  // namespace Tarvix
