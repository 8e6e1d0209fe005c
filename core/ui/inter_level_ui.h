#pragma once
// The end-of-level screens and InterLevelUI, the game scene's controller of
// them.
//
// After a level the level flow hands the outcome to InterLevelUI, once per
// finished level (PlayerInterLevelSequence). A win sequence draws the reward
// from the progression rule, credits it at once through the CoinsService
// (which saves: leaving the app while the screen is open keeps the reward),
// writes "+N" and the offer's multiplier on the win screen, hides the game's
// canvas and shows the win screen with the level's title and the win sound.
// A loss credits CoinsForLose (0: saved, but no change is announced) and
// shows the lose screen with "+0" and the lose sound. The screen's continue
// or restart button closes it (the animated close); when its closing
// animation has run out the level flow's continuation runs (the next level,
// or the same one again) and then the game's canvas comes back.
//
// Screens are chained through their hide callbacks (PlayScreenSequence): the
// game's canvas is hidden for the whole chain and comes back after the last
// continuation. Both sequences here use one screen.
//
// The rewarded offer: nothing in this app completes one. The hooks are kept
// for a reward flow to raise: the win screen's OnRewardedCompleted credits
// CoinsForRewardedAd once per completion and leaves the screen open; the lose
// screen's (set by each lose sequence) closes the screen and, after the
// animation, skips the level instead of restarting it.
//
// Who owns what: InterLevelUI and the screens are objects of the game scene;
// the screens and the audio facade are editor-set references, the coin
// service and scene loader come through injection and outlive the scene, the
// rule is a scene component handed over by ProvideHelpers, and the title
// formatter is shared with whoever made it.
//
// Set-up order: Construct (injection), ProvideHelpers, Initialize; then one
// PlayerInterLevelSequence per finished level. A missing game canvas is
// tolerated (hiding and showing it are skipped). Main thread only.

#include "core/runtime/initializable.h"
#include "core/ui/progression_rule.h"
#include "core/ui/screen.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/time/routine.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Canvas;
class Image;
class Text;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {
class CoinsService;
class InterLevelAudioFacade;
class SceneLoader;
}  // namespace Core

namespace Core::UI {

// What shows rewarded offers (a reward flow of the app's choosing). None
// ships: without one the win screen hides its offer button, so that it never
// shows a button that does nothing.
class IRewardedOffers {
 public:
  virtual ~IRewardedOffers() = default;
  // Shows an offer; runs `completed` once the player has earned its reward.
  virtual void ShowOffer(std::function<void()> completed) = 0;
};

// An animated screen that closes a level: its title and a rewarded-offer hook.
class LevelEndScreen : public AnimatedScreen {
 public:
  static void Describe(engine::TypeBuilder<LevelEndScreen>& t);

  // What to do when a rewarded offer on this screen has been completed.
  engine::Action OnRewardedCompleted;

  using AnimatedScreen::Activate;
  // The title becomes levelTextFormatter.Format(levelNumber); then shown as
  // AnimatedScreen::Activate shows it.
  virtual void Activate(std::int32_t levelNumber, const LevelTextFormatter& levelTextFormatter);

  // Runs OnRewardedCompleted, if set: what a reward flow calls.
  void CompleteRewarded() const;

  void SetHeader(engine::Ref<engine::Text> header) { _levelHeader = header; }

 protected:
  LevelEndScreen() = default;

 private:
  engine::Ref<engine::Text> _levelHeader;
};

class WinScreen final : public LevelEndScreen {
 public:
  static void Describe(engine::TypeBuilder<WinScreen>& t);

  void ConstructLocal(InterLevelAudioFacade* audioFacade);
  using LevelEndScreen::Activate;
  // The level-end activation, then the win sound.
  void Activate(std::int32_t levelNumber, const LevelTextFormatter& levelTextFormatter) override;
  // "+" and CoinsForWin; the offer button reads RewardedAdText.
  void SetRewardTexts(const ProgressionRule& rewardRule);
  // The continue button: the animated close.
  void OnNextButtonPressed() { Deactivate(); }
  // How many of the screen's star images the win earned (0 to their count);
  // shown at the next Activate: the earned ones pop in one after another,
  // the others stay dim in `_missedColor`.
  void SetStars(std::int32_t earned);
  // The offers behind the rewarded button (null: none, the button hidden).
  void SetRewardedOffers(IRewardedOffers* offers);
  std::int32_t Stars() const { return _earnedStars; }

  void SetTexts(engine::Ref<engine::Text> coins, engine::Ref<engine::Text> rewardedButton) {
    _coinsText = coins;
    _rewardedButtonText = rewardedButton;
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Text> _rewardedButtonText;
  engine::Ref<engine::Text> _coinsText;
  engine::Ref<engine::Button> _nextButton;  // wired to OnNextButtonPressed when created
  engine::Ref<InterLevelAudioFacade> _audioFacade;
  engine::ListenerId _nextListener = 0;
  std::vector<engine::Ref<engine::Image>> _stars;  // left to right; may be empty
  engine::Ref<engine::Button> _rewardedButton;     // shown only with offers
  IRewardedOffers* _offers = nullptr;
  engine::ListenerId _rewardedListener = 0;
  engine::Color _missedColor{0.35f, 0.3f, 0.25f, 0.35f};
  std::int32_t _earnedStars = -1;  // -1: as the template shows them

  void ShowStars();
  engine::Routine PopStars();
};

// What the lose screen says for one reason of a loss (the game's own keys).
struct LoseReasonText {
  std::string Reason;
  std::string Text;
  static void Describe(engine::TypeBuilder<LoseReasonText>& t);
};

class LoseScreen final : public LevelEndScreen {
 public:
  static void Describe(engine::TypeBuilder<LoseScreen>& t);

  // The next showing says why the level was lost: `_reasonText` reads the
  // text `_reasons` gives for `reason`; a reason it does not list (or "")
  // leaves the label as the template has it ("TRY AGAIN").
  void SetReason(const std::string& reason);

  void ConstructLocal(InterLevelAudioFacade* audioFacade);
  using LevelEndScreen::Activate;
  // The level-end activation, then the lose sound.
  void Activate(std::int32_t levelNumber, const LevelTextFormatter& levelTextFormatter) override;
  // "+" and CoinsForLose.
  void SetRewardText(const ProgressionRule& rewardRule);
  // The restart button: the animated close.
  void OnRestartButtonPressed() { Deactivate(); }

  void SetTexts(engine::Ref<engine::Text> coins) { _coinsText = coins; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Text> _coinsText;
  engine::Ref<engine::Text> _reasonText;
  std::vector<LoseReasonText> _reasons;
  std::string _authoredReasonText;  // the label's text before any reason
  bool _authoredTextKept = false;
  engine::Ref<engine::Button> _restartButton;  // wired to OnRestartButtonPressed when created
  engine::Ref<InterLevelAudioFacade> _audioFacade;
  engine::ListenerId _restartListener = 0;
};

class InterLevelUI : public engine::Component, public IInitializable {
 public:
  static void Describe(engine::TypeBuilder<InterLevelUI>& t);

  void Construct(CoinsService& coinsService, SceneLoader& sceneLoader);
  void ProvideHelpers(ProgressionRule* rewardRule, std::shared_ptr<const LevelTextFormatter> levelTextFormatter);
  // Hands the audio facade to both screens, then SetGlobalOnRewardedActions.
  void Initialize() override;

  // The single entry after a level: `levelNumber` is the count of levels
  // completed before the level just played; `callback` starts the level at
  // the counter; `loseRewardedCallback` skips a lost level.
  virtual void PlayerInterLevelSequence(bool hasWon, std::int32_t levelNumber, engine::Action callback,
                                        engine::Action loseRewardedCallback);

  void SetGlobalOnRewardedActions();
  void PlayWinSequence(engine::Action callback, std::int32_t levelNumber);
  void PlayLoseSequence(engine::Action callback, engine::Action rewardedCallback, std::int32_t levelNumber);
  void PrepareForSequence(std::int32_t levelNumber);
  void SetUpWinScreen();
  void SetUpLoseScreen();
  void PlayScreenSequence(engine::Action finalCallback, std::vector<engine::Ref<Screen>> screens);
  // An index outside `screens` throws std::out_of_range.
  void PlaySequenceStep(std::size_t screenIndex, engine::Action finalCallback,
                        std::vector<engine::Ref<Screen>> screens);
  // `callback`'s entries, then ReactivateMainCanvas: one invocation list, so
  // that `callback` can later be taken out of it again by identity.
  engine::Action ConstructFullCallback(engine::Action callback);
  // Virtual: a game may hide more than the canvas for the length of a sequence.
  virtual void DeactivateMainCanvas();
  virtual void ReactivateMainCanvas();
  std::int32_t GetCurrentViewLevelNumber() const { return _currentLevelNumber; }
  // Loads the hub through the scene loader; for an exit button.
  void ExitToReception();
  // decisionFunc() true: ExitToReception; otherwise `callback`, if any.
  void ExitOrExecuteCallback(const std::function<bool()>& decisionFunc, const engine::Action& callback);

  // Where rewarded offers come from; null (the default): none, no offer button.
  void SetRewardedOffers(IRewardedOffers* offers);

  WinScreen* GetWinScreen() const { return _winScreen.Get(); }
  LoseScreen* GetLoseScreen() const { return _loseScreen.Get(); }
  ProgressionRule* GetProgressionRule() const { return _progressionRule.Get(); }

  // For set-ups built in code; templates set the fields by reference.
  void SetParts(engine::Ref<WinScreen> win, engine::Ref<LoseScreen> lose, engine::Ref<InterLevelAudioFacade> audio,
                engine::Ref<engine::Canvas> mainCanvas) {
    _winScreen = win;
    _loseScreen = lose;
    _audioFacade = audio;
    _mainCanvas = mainCanvas;
  }

 private:
  CoinsService& Coins() const;
  ProgressionRule& Rule() const;

  engine::Ref<WinScreen> _winScreen;
  engine::Ref<LoseScreen> _loseScreen;
  engine::Ref<InterLevelAudioFacade> _audioFacade;
  engine::Ref<engine::Canvas> _mainCanvas;  // may be empty
  CoinsService* _coinsService = nullptr;
  engine::Ref<SceneLoader> _sceneLoader;
  engine::Ref<ProgressionRule> _progressionRule;
  std::int32_t _currentLevelNumber = 0;
  std::shared_ptr<const LevelTextFormatter> _currentLevelTextFormatter;
};

}  // namespace Core::UI
