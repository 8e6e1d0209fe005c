#pragma once
// The game's end-of-level screens, tutorial and progression rule, as the
// level flow sees them.
//
// The screens, InterLevelUI and Tutorial are the interface framework's
// (core/ui); the level flow talks to them through its own interfaces
// (game/level/level_collaborators.h). The three components here are the
// framework's classes answering to those interfaces:
//   - TarvixProgressionRule: the rule placed in the game scene; adds nothing.
//   - TarvixInterLevelUI: InterLevelUI that takes the rule from the level
//     flow and titles its screens with a PlainLevelTextFormatter of its own,
//     and announces its screens' showing and hiding on the scene's
//     GameSignals (ScreenShown / ScreenHidden with the screen object's name).
//   - TarvixTutorial: Tutorial that takes the rule from the level flow.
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
#include "game/level/level_collaborators.h"

#include <cstdint>
#include <memory>

namespace engine {
class Registry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelSwitcher;

class TarvixProgressionRule final : public Core::UI::ProgressionRule, public ITarvixProgressionRule {
 public:
  static void Describe(engine::TypeBuilder<TarvixProgressionRule>& t);
};

class TarvixInterLevelUI final : public Core::UI::InterLevelUI, public IInterLevelUI {
 public:
  static void Describe(engine::TypeBuilder<TarvixInterLevelUI>& t);

  using Core::UI::InterLevelUI::ProvideHelpers;
  // The game's rule (a TarvixProgressionRule) and a new plain title formatter.
  void ProvideHelpers(ITarvixProgressionRule* progressionRule) override;
  // The framework's Initialize, then the screens announced on GameSignals.
  void Initialize() override;
  void PlayerInterLevelSequence(bool hasWon, std::int32_t levelNumber, engine::Action callback,
                                engine::Action loseRewardedCallback) override {
    Core::UI::InterLevelUI::PlayerInterLevelSequence(hasWon, levelNumber, std::move(callback),
                                                     std::move(loseRewardedCallback));
  }

 protected:
  void OnDestroy() override;

 private:
  struct Subscription {
    engine::Ref<Core::UI::Screen> screen;
    engine::ListenerId shown = 0, hidden = 0;
  };
  void Announce(Core::UI::Screen* screen, Subscription& subscription);
  void Unsubscribe(Subscription& subscription);

  engine::Ref<LevelSwitcher> _levelSwitcher;
  Subscription _win, _lose;
};

class TarvixTutorial final : public Core::UI::Tutorial, public ITutorial {
 public:
  static void Describe(engine::TypeBuilder<TarvixTutorial>& t);

  using Core::UI::Tutorial::ConstructLocal;
  void ConstructLocal(ITarvixProgressionRule* progressionRule) override;
  // Also announces each tutorial that plays on the scene's GameSignals.
  void Initialize() override;
  void TryPlayTutorial(std::int32_t levelNumber) override { Core::UI::Tutorial::TryPlayTutorial(levelNumber); }

 private:
  bool announcing_ = false;
};

// Registers TarvixProgressionRule, TarvixInterLevelUI and TarvixTutorial
// (the framework's own come from Core::UI::RegisterScreenComponents).
void RegisterGameUiComponents(engine::Registry& registry);

}  // namespace Tarvix
