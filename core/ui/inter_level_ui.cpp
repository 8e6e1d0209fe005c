/*
 * Runs what happens between two levels: credits the coins, shows the win or lose screen and, once
 * it has closed, hands control back to the level flow. PlayerInterLevelSequence picks the branch;
 * each branch prepares the progression rule, pays and labels from it, then enters
 * PlaySequenceStep, which stores the continuation as the screen's OnDeactivationCallback before
 * activating it. The next and restart buttons merely close their screen, so control returns
 * through that callback. Construct, ProvideHelpers and Initialize come first: a missing rule or
 * coin service throws, whereas missing labels, buttons and audio are skipped.
 */
#include "core/ui/inter_level_ui.h"

#include "core/audio/global_audio.h"
#include "core/coins/coins_service.h"
#include "core/scenes/scene_loader.h"
#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Core::UI {

namespace {

// Wires `button`'s click to `press` once; returns the listener.
template <class F>
engine::ListenerId WireButton(const engine::Ref<engine::Button>& button, F press) {
  if (engine::Button* b = button.Get()) return b->onClick.Add(std::move(press));
  // 0 stands for "nothing attached"; Unwire tests for it.
  return 0;
}

void Unwire(const engine::Ref<engine::Button>& button, engine::ListenerId& listener) {
  if (engine::Button* b = button.Get(); b != nullptr && listener != 0) b->onClick.Remove(listener);
  // Clearing the id makes a second Unwire do nothing.
  listener = 0;
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->text = std::move(text);
}

}  // namespace

// ---------------------------------------------------------------- LevelEndScreen

void LevelEndScreen::Describe(engine::TypeBuilder<LevelEndScreen>& t) {
  t.Inherit<AnimatedScreen>().Field("_levelHeader", &LevelEndScreen::_levelHeader);
}

void LevelEndScreen::Activate(std::int32_t levelNumber, const LevelTextFormatter& levelTextFormatter) {
  // The title is written before the base class starts the showing, so the screen does not open
  // with the previous level's text.
  SetText(_levelHeader, levelTextFormatter.Format(levelNumber));
  AnimatedScreen::Activate();
}

void LevelEndScreen::CompleteRewarded() const {
  // A copy: the callback may set a new one while it runs.
  const engine::Action completed = OnRewardedCompleted;
  if (completed) completed.Invoke();
}

// ---------------------------------------------------------------- WinScreen

void WinScreen::Describe(engine::TypeBuilder<WinScreen>& t) {
  t.Inherit<LevelEndScreen>()
      .Field("_rewardedButtonText", &WinScreen::_rewardedButtonText)
      .Field("_coinsText", &WinScreen::_coinsText)
      .Field("_nextButton", &WinScreen::_nextButton)
      .Field("_stars", &WinScreen::_stars)
      .Field("_rewardedButton", &WinScreen::_rewardedButton)
      .Field("_missedColor", &WinScreen::_missedColor);
}

void WinScreen::ConstructLocal(InterLevelAudioFacade* audioFacade) { _audioFacade = audioFacade; }

void WinScreen::OnCreate() {
  _nextListener = WireButton(_nextButton, [this] { OnNextButtonPressed(); });
  _rewardedListener = WireButton(_rewardedButton, [this] {
    // _offers is read at the click, so offers replaced later need no new wiring. The callback
    // holds a Ref instead of `this` because an offer may finish after the screen has been
    // destroyed; the completion is then dropped.
    if (_offers != nullptr) _offers->ShowOffer([self = engine::Ref<WinScreen>(this)] {
      if (self) self->CompleteRewarded();
    });
  });
  // Applies the current offers to the button, whether they were set before creation or not at all;
  // with none the button is hidden.
  SetRewardedOffers(_offers);
}

void WinScreen::SetRewardedOffers(IRewardedOffers* offers) {
  // The pointer is kept without ownership and used at a later click, so the offers must live until
  // they are replaced or the screen is gone.
  _offers = offers;
  if (engine::Button* button = _rewardedButton.Get()) button->GetGameObject().SetActive(offers != nullptr);
}

void WinScreen::OnDestroy() {
  Unwire(_nextButton, _nextListener);
  Unwire(_rewardedButton, _rewardedListener);
}

void WinScreen::SetStars(std::int32_t earned) {
  const auto count = static_cast<std::int32_t>(_stars.size());
  // Clamps to the number of images: with three stars, 5 becomes 3 and -2 becomes 0. The result is
  // never -1, so after the first call ShowStars no longer leaves the template's look alone.
  _earnedStars = earned < 0 ? 0 : earned > count ? count : earned;
}

void WinScreen::ShowStars() {
  if (_earnedStars < 0) return;
  for (std::size_t i = 0; i < _stars.size(); ++i) {
    engine::Image* star = _stars[i].Get();
    if (star == nullptr) continue;
    const bool earned = static_cast<std::int32_t>(i) < _earnedStars;
    star->color = earned ? engine::Color::White() : _missedColor;
    // Earned stars start at scale 0 for PopStars to grow; missed ones are put back to full size,
    // as an earlier showing may have shrunk them. With 2 of 3 earned, images 0 and 1 start
    // invisible and image 2 stays dim.
    star->GetGameObject().GetTransform().SetLocalScale(earned ? engine::Vec3{0, 0, 1} : engine::Vec3{1, 1, 1});
  }
  StartRoutine(PopStars());
}

engine::Routine WinScreen::PopStars() {
  // After the panel's opening, one star every 0.25 s, each overshooting a little.
  co_await engine::Wait(0.3);
  // Both limits are read again after each wait, since the stars can change while the routine is
  // suspended. Three stars start at about 0.3, 0.55 and 0.8 s; each grows for 0.3 s, so it is
  // still settling when the next begins. An empty slot keeps its 0.25 s pause.
  for (std::int32_t i = 0; i < _earnedStars && i < static_cast<std::int32_t>(_stars.size()); ++i) {
    if (engine::Image* star = _stars[static_cast<std::size_t>(i)].Get()) {
      engine::Transform* t = &star->GetGameObject().GetTransform();
      engine::TweenVec3(*t, [t] { return t->LocalScale(); }, [t](engine::Vec3 s) { t->SetLocalScale(s); },
                        {1, 1, 1}, 0.3f, engine::Ease::OutBack);
    }
    co_await engine::Wait(0.25);
  }
}

void WinScreen::Activate(std::int32_t levelNumber, const LevelTextFormatter& levelTextFormatter) {
  LevelEndScreen::Activate(levelNumber, levelTextFormatter);
  ShowStars();
  if (InterLevelAudioFacade* audio = _audioFacade.Get()) audio->PlayWin();
}

void WinScreen::SetRewardTexts(const ProgressionRule& rewardRule) {
  // Reads the same field that SetUpWinScreen credits, so the label and the payment agree: 25 coins
  // read "+25".
  SetText(_coinsText, "+" + std::to_string(rewardRule.CoinsForWin));
  SetText(_rewardedButtonText, rewardRule.RewardedAdText());
}

// ---------------------------------------------------------------- LoseScreen

void LoseReasonText::Describe(engine::TypeBuilder<LoseReasonText>& t) {
  t.Field("Reason", &LoseReasonText::Reason).Field("Text", &LoseReasonText::Text);
}

void LoseScreen::Describe(engine::TypeBuilder<LoseScreen>& t) {
  t.Inherit<LevelEndScreen>()
      .Field("_coinsText", &LoseScreen::_coinsText)
      .Field("_reasonText", &LoseScreen::_reasonText)
      .Field("_reasons", &LoseScreen::_reasons)
      .Field("_restartButton", &LoseScreen::_restartButton);
}

void LoseScreen::ConstructLocal(InterLevelAudioFacade* audioFacade) { _audioFacade = audioFacade; }

void LoseScreen::OnCreate() { _restartListener = WireButton(_restartButton, [this] { OnRestartButtonPressed(); }); }

void LoseScreen::OnDestroy() { Unwire(_restartButton, _restartListener); }

void LoseScreen::Activate(std::int32_t levelNumber, const LevelTextFormatter& levelTextFormatter) {
  LevelEndScreen::Activate(levelNumber, levelTextFormatter);
  if (InterLevelAudioFacade* audio = _audioFacade.Get()) audio->PlayLose();
}

void LoseScreen::SetReason(const std::string& reason) {
  engine::Text* label = _reasonText.Get();
  if (label == nullptr) return;
  // The template's text is saved at the first call only; by the next one the label may already
  // hold a reason.
  if (!_authoredTextKept) {
    _authoredReasonText = label->text;
    _authoredTextKept = true;
  }
  // Going back to the template's text first keeps an unlisted reason from showing the one of an
  // earlier loss.
  label->text = _authoredReasonText;
  for (const LoseReasonText& r : _reasons) {
    // The loop runs to the end, so if a reason is listed twice the last entry wins. An empty
    // reason matches nothing, even an entry whose key is empty.
    if (!reason.empty() && r.Reason == reason) label->text = r.Text;
  }
}

void LoseScreen::SetRewardText(const ProgressionRule& rewardRule) {
  SetText(_coinsText, "+" + std::to_string(rewardRule.CoinsForLose));
}

// ---------------------------------------------------------------- InterLevelUI

void InterLevelUI::Describe(engine::TypeBuilder<InterLevelUI>& t) {
  t.Field("_winScreen", &InterLevelUI::_winScreen)
      .Field("_loseScreen", &InterLevelUI::_loseScreen)
      .Field("_audioFacade", &InterLevelUI::_audioFacade)
      .Field("_mainCanvas", &InterLevelUI::_mainCanvas)
      .Construct(&InterLevelUI::Construct);
}

void InterLevelUI::Construct(CoinsService& coinsService, SceneLoader& sceneLoader) {
  _coinsService = &coinsService;
  _sceneLoader = &sceneLoader;
}

void InterLevelUI::ProvideHelpers(ProgressionRule* rewardRule,
                                  std::shared_ptr<const LevelTextFormatter> levelTextFormatter) {
  _progressionRule = rewardRule;
  _currentLevelTextFormatter = std::move(levelTextFormatter);
}

void InterLevelUI::Initialize() {
  // The screens get the audio facade as it is now, so SetParts has to come before Initialize.
  if (_winScreen) _winScreen->ConstructLocal(_audioFacade.Get());
  if (_loseScreen) _loseScreen->ConstructLocal(_audioFacade.Get());
  SetGlobalOnRewardedActions();
}

CoinsService& InterLevelUI::Coins() const {
  if (_coinsService == nullptr) {
    throw std::logic_error("InterLevelUI on '" + GetGameObject().Path() + "' has no CoinsService: it was never injected");
  }
  return *_coinsService;
}

ProgressionRule& InterLevelUI::Rule() const {
  ProgressionRule* rule = _progressionRule.Get();
  if (rule == nullptr) {
    throw std::logic_error("InterLevelUI on '" + GetGameObject().Path() +
                           "' has no progression rule: ProvideHelpers must come before a sequence");
  }
  return *rule;
}

void InterLevelUI::SetGlobalOnRewardedActions() {
  if (!_winScreen) return;
  // Assigning replaces the earlier handler, so a repeated Initialize does not pay twice. Coins and
  // Rule are looked up when the offer completes, not here.
  _winScreen->OnRewardedCompleted = engine::Action([this] { Coins().AddCoins(Rule().CoinsForRewardedAd()); });
}

void InterLevelUI::PlayerInterLevelSequence(bool hasWon, std::int32_t levelNumber, engine::Action callback,
                                            engine::Action loseRewardedCallback) {
  if (hasWon) {
    PlayWinSequence(std::move(callback), levelNumber);
  } else {
    PlayLoseSequence(std::move(callback), std::move(loseRewardedCallback), levelNumber);
  }
}

void InterLevelUI::PlayWinSequence(engine::Action callback, std::int32_t levelNumber) {
  PrepareForSequence(levelNumber);
  SetUpWinScreen();
  // Without a win screen the reference is null; PlaySequenceStep then logs it and runs the
  // continuation, so the game goes on with the coins already credited.
  PlayScreenSequence(std::move(callback), {engine::Ref<Screen>(_winScreen.Get())});
}

void InterLevelUI::PlayLoseSequence(engine::Action callback, engine::Action rewardedCallback,
                                    std::int32_t levelNumber) {
  PrepareForSequence(levelNumber);
  if (LoseScreen* lose = _loseScreen.Get()) {
    engine::Ref<LoseScreen> screen = lose;
    // Set anew for each loss, because the handler holds that loss's callbacks. It captures a Ref
    // since the screen may be gone when the offer completes.
    lose->OnRewardedCompleted = engine::Action([screen, callback, rewardedCallback] {
      LoseScreen* s = screen.Get();
      if (s == nullptr) return;
      // Takes the restart out of the stored list by identity and appends the skip. The list
      // [callback, ReactivateMainCanvas] becomes [ReactivateMainCanvas, rewardedCallback], so here
      // the canvas comes back before the continuation runs. This must precede Deactivate, whose
      // end runs the list.
      s->OnDeactivationCallback -= callback;
      s->OnDeactivationCallback += rewardedCallback;
      s->Deactivate();
    });
  }
  SetUpLoseScreen();
  PlaySequenceStep(0, std::move(callback), {engine::Ref<Screen>(_loseScreen.Get())});
}

void InterLevelUI::PrepareForSequence(std::int32_t levelNumber) {
  _currentLevelNumber = levelNumber;
  // Must run before the SetUp methods, which read the amounts from the rule. Running it once per
  // sequence keeps the credited and displayed amounts the same.
  Rule().Initialize();
}

void InterLevelUI::SetUpWinScreen() {
  ProgressionRule& rule = Rule();
  Coins().AddCoins(rule.CoinsForWin);
  if (_winScreen) _winScreen->SetRewardTexts(rule);
}

void InterLevelUI::SetUpLoseScreen() {
  ProgressionRule& rule = Rule();
  Coins().AddCoins(rule.CoinsForLose);
  if (_loseScreen) _loseScreen->SetRewardText(rule);
}

void InterLevelUI::PlayScreenSequence(engine::Action finalCallback, std::vector<engine::Ref<Screen>> screens) {
  PlaySequenceStep(0, std::move(finalCallback), std::move(screens));
}

void InterLevelUI::PlaySequenceStep(std::size_t screenIndex, engine::Action finalCallback,
                                    std::vector<engine::Ref<Screen>> screens) {
  // An empty list fails here already at index 0, before the canvas is hidden.
  if (screenIndex >= screens.size()) {
    throw std::out_of_range("InterLevelUI: screen " + std::to_string(screenIndex) + " of a sequence of " +
                            std::to_string(screens.size()));
  }
  if (screenIndex == 0) {
    // Done at the first step only, as later steps receive the extended callback. With two screens,
    // step 0 adds the canvas's return and chains to step 1, which gives the whole list to the last
    // screen.
    finalCallback = ConstructFullCallback(std::move(finalCallback));
    DeactivateMainCanvas();
  }
  Screen* screen = screens[screenIndex].Get();
  if (screen == nullptr) {
    // A screen destroyed under the sequence: the chain cannot wait for it, so
    // it goes on as if the screen had been closed.
    engine::log::Error("InterLevelUI on '{}': screen {} of the sequence is gone", GetGameObject().Path(), screenIndex);
    // The canvas is already hidden at this point, so the chain must still reach finalCallback,
    // which brings it back.
    if (screenIndex + 1 < screens.size()) {
      PlaySequenceStep(screenIndex + 1, std::move(finalCallback), std::move(screens));
    } else if (finalCallback) {
      finalCallback.Invoke();
    }
    return;
  }
  if (screenIndex + 1 < screens.size()) {
    // Assigning, not adding, drops the continuation left by an earlier sequence. It is set before
    // the activation so that closing the screen finds it.
    screen->OnDeactivationCallback = engine::Action([this, screenIndex, finalCallback, screens] {
      PlaySequenceStep(screenIndex + 1, finalCallback, screens);
    });
  } else {
    screen->OnDeactivationCallback = finalCallback;
  }
  // Level-end screens need the number and formatter for their title; other screens are shown
  // plainly. The fallback serves when ProvideHelpers gave no formatter.
  if (auto* levelEnd = dynamic_cast<LevelEndScreen*>(screen)) {
    static const PlainLevelTextFormatter fallback;
    levelEnd->Activate(_currentLevelNumber,
                       _currentLevelTextFormatter ? *_currentLevelTextFormatter : static_cast<const LevelTextFormatter&>(fallback));
  } else {
    screen->Activate();
  }
}

engine::Action InterLevelUI::ConstructFullCallback(engine::Action callback) {
  // ReactivateMainCanvas is virtual, so a call through the member pointer reaches a subclass's
  // override.
  return callback + engine::Action::Of(this, &InterLevelUI::ReactivateMainCanvas);
}

void InterLevelUI::DeactivateMainCanvas() {
  if (engine::Canvas* canvas = _mainCanvas.Get()) canvas->GetGameObject().SetActive(false);
}

void InterLevelUI::ReactivateMainCanvas() {
  if (engine::Canvas* canvas = _mainCanvas.Get()) canvas->GetGameObject().SetActive(true);
}

void InterLevelUI::SetRewardedOffers(IRewardedOffers* offers) {
  // Offers are passed on, not kept: without a win screen at this moment they are lost.
  if (_winScreen) _winScreen->SetRewardedOffers(offers);
}

void InterLevelUI::ExitToReception() {
  SceneLoader* loader = _sceneLoader.Get();
  if (loader == nullptr) {
    engine::log::Error("InterLevelUI on '{}' has no SceneLoader: the way to the hub is closed", GetGameObject().Path());
    return;
  }
  loader->Load(LoadableScene::Reception);
}

void InterLevelUI::ExitOrExecuteCallback(const std::function<bool()>& decisionFunc, const engine::Action& callback) {
  // A true decision excludes the callback, even when ExitToReception finds no loader and only
  // logs. An empty decisionFunc counts as false.
  if (decisionFunc && decisionFunc()) {
    ExitToReception();
  } else if (callback) {
    callback.Invoke();
  }
}

}  // namespace Core::UI
