/*
 * Fits the framework's end-of-level screens and tutorial to the level flow and reports what they
 * show through the LevelSwitcher's signals. Initialize looks up the scene's collaborators and
 * wires the listeners that later calls rely on. A level's result then enters
 * PlayerInterLevelSequence, which picks either the win screen chained to the map or the
 * framework's own sequence. The tutorial listens to the same signals to hide its hand and fade.
 * The signal callbacks hold Refs and test them at each call, so a null target is skipped.
 */
#include "game/ui/tarvix_ui.h"

#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "game/level/level_container.h"
#include "game/level/level_switcher.h"
#include "game/ui/game_pause.h"
#include "core/ui/level_map.h"
#include "game/ui/level_map_view.h"
#include "game/ui/level_select.h"
#include "game/ui/level_title.h"

namespace Tarvix {

void TarvixProgressionRule::Describe(engine::TypeBuilder<TarvixProgressionRule>& t) {
  t.Inherit<Core::UI::ProgressionRule>();
}

void TarvixInterLevelUI::Describe(engine::TypeBuilder<TarvixInterLevelUI>& t) {
  t.Inherit<Core::UI::InterLevelUI>().Field("_hiddenInSequence", &TarvixInterLevelUI::_hiddenInSequence)
      .Field("_homeButtons", &TarvixInterLevelUI::_homeButtons);
}

void TarvixInterLevelUI::ProvideHelpers(ITarvixProgressionRule* progressionRule) {
  Core::UI::ProgressionRule* rule = progressionRule != nullptr ? &progressionRule->Rule() : nullptr;
  // Looked up here rather than read from _levelSwitcher, which stays unset until Initialize, so
  // the formatter does not depend on which of the two calls comes first.
  engine::Ref<LevelSwitcher> switcher = GetGameObject().GetScene().FindObjectOfType<LevelSwitcher>(true);
  Core::UI::InterLevelUI::ProvideHelpers(rule, std::make_shared<LevelTitleFormatter>(switcher));
}

// Can run again: old screen subscriptions and home button listeners are removed before new ones
// are added, so no event is announced twice. _levelSwitcher must be set before the Announce loop,
// because each callback takes its own copy of it.
void TarvixInterLevelUI::Initialize() {
  Core::UI::InterLevelUI::Initialize();
  engine::Scene& scene = GetGameObject().GetScene();
  _levelSwitcher = scene.FindObjectOfType<LevelSwitcher>(true);
  _pause = scene.FindObjectOfType<GamePause>(true);
  _tutorial = scene.FindObjectOfType<TarvixTutorial>(true);
  _levelMap = GetGameObject().GetComponentInChildren<Core::UI::LevelMapScreen>(true);
  if (Core::UI::LevelMapScreen* map = _levelMap.Get()) {
    // The map takes the rule as GetProgressionRule() gives it at this moment, so ProvideHelpers
    // has to come before Initialize.
    map->ConstructLocal(GetProgressionRule());
    map->Initialize();
  }
  for (Subscription& s : _screens) Unsubscribe(s);
  std::vector<Core::UI::Screen*> screens;
  GetGameObject().GetComponentsInChildren(screens, true);
  // Replacing the slots discards their listener ids, which is why the old ones are unsubscribed
  // first.
  _screens.assign(screens.size(), {});
  for (std::size_t i = 0; i < screens.size(); ++i) Announce(screens[i], _screens[i]);
  UnwireHomeButtons();
  for (const auto& button : _homeButtons) {
    engine::Button* b = button.Get();
    // An unset button still pushes 0, keeping listener i paired with button i: buttons {A, unset,
    // B} give {idA, 0, idB}.
    _homeListeners.push_back(b != nullptr ? b->onClick.Add([this] { ExitToReception(); }) : 0);
  }
}

// Pairs ids with buttons by index and skips 0, the mark for nothing added. Clearing the ids makes
// a second call do nothing.
void TarvixInterLevelUI::UnwireHomeButtons() {
  for (std::size_t i = 0; i < _homeListeners.size() && i < _homeButtons.size(); ++i) {
    if (engine::Button* b = _homeButtons[i].Get(); b != nullptr && _homeListeners[i] != 0) b->onClick.Remove(_homeListeners[i]);
  }
  _homeListeners.clear();
}

void TarvixInterLevelUI::PlayerInterLevelSequence(bool hasWon, std::int32_t levelNumber, engine::Action callback,
                                                  engine::Action loseRewardedCallback) {
  auto play = [this, hasWon, levelNumber, callback = std::move(callback),
               skip = std::move(loseRewardedCallback)]() mutable {
    LevelSwitcher* switcher = _levelSwitcher.Get();
    // Stars and lose reason are set before either branch below starts a sequence, so the screen
    // has them when it opens.
    if (hasWon && switcher != nullptr && GetWinScreen() != nullptr) GetWinScreen()->SetStars(switcher->LastStars());
    if (!hasWon && switcher != nullptr && GetLoseScreen() != nullptr) GetLoseScreen()->SetReason(switcher->LastLoseReason());
    Core::UI::LevelMapScreen* map = _levelMap.Get();
    const bool replay = switcher != nullptr && switcher->GetLevelContainer() != nullptr &&
                        switcher->GetLevelContainer()->IsReplaying();
    LevelMapView* view = map != nullptr ? map->GetGameObject().GetComponentInChildren<LevelMapView>(true) : nullptr;
    // This branch bypasses the base method, so it must prepare the sequence and set up the win
    // screen itself. The lose callback has no part in it.
    if (hasWon && !replay && view != nullptr && GetWinScreen() != nullptr) {
      // The win screen, then the map on the way into the next level.
      PrepareForSequence(levelNumber);
      SetUpWinScreen();
      view->Arrive();
      PlayScreenSequence(std::move(callback), {engine::Ref<Core::UI::Screen>(GetWinScreen()), engine::Ref<Core::UI::Screen>(map)});
      return;
    }
    Core::UI::InterLevelUI::PlayerInterLevelSequence(hasWon, levelNumber, std::move(callback), std::move(skip));
  };
  if (GamePause* pause = _pause.Get()) {
    // The lambda holds a bare `this` and may wait until long after this call, so the Ref is tested
    // first and the result is dropped if the UI has gone.
    engine::Ref<TarvixInterLevelUI> self = this;
    pause->WhenClosed([self, play = std::move(play)]() mutable {
      if (self) play();
    });
    return;
  }
  play();
}

void TarvixInterLevelUI::DeactivateMainCanvas() {
  // Set before anything is hidden and cleared last in ReactivateMainCanvas, so IsSequencePlaying()
  // is true throughout both changes.
  sequencePlaying_ = true;
  Core::UI::InterLevelUI::DeactivateMainCanvas();
  for (const auto& object : _hiddenInSequence) {
    if (engine::GameObject* o = object.Get()) o->SetActive(false);
  }
  if (TarvixTutorial* tutorial = _tutorial.Get()) tutorial->Hide();
}

void TarvixInterLevelUI::ReactivateMainCanvas() {
  Core::UI::InterLevelUI::ReactivateMainCanvas();
  for (const auto& object : _hiddenInSequence) {
    // No earlier state is kept: each listed object is switched on, even one that was inactive
    // before the sequence.
    if (engine::GameObject* o = object.Get()) o->SetActive(true);
  }
  sequencePlaying_ = false;
}

void TarvixInterLevelUI::Announce(Core::UI::Screen* screen, Subscription& subscription) {
  Unsubscribe(subscription);
  if (screen == nullptr) return;
  subscription.screen = screen;
  engine::Ref<LevelSwitcher> switcher = _levelSwitcher;
  subscription.shown = screen->Shown.Add([switcher](Core::UI::Screen& s) {
    if (LevelSwitcher* ls = switcher.Get()) ls->Signals().ScreenShown(s.GetGameObject().Name());
  });
  subscription.hidden = screen->Hidden.Add([switcher](Core::UI::Screen& s) {
    if (LevelSwitcher* ls = switcher.Get()) ls->Signals().ScreenHidden(s.GetGameObject().Name());
  });
}

// Emptying the slot makes a repeated call harmless, as the Ref is then null.
void TarvixInterLevelUI::Unsubscribe(Subscription& subscription) {
  if (Core::UI::Screen* screen = subscription.screen.Get()) {
    screen->Shown.Remove(subscription.shown);
    screen->Hidden.Remove(subscription.hidden);
  }
  subscription = {};
}

void TarvixInterLevelUI::OnDestroy() {
  for (Subscription& s : _screens) Unsubscribe(s);
  UnwireHomeButtons();
}

void TarvixTutorial::Describe(engine::TypeBuilder<TarvixTutorial>& t) {
  t.Inherit<Core::UI::Tutorial>().Field("_fadeSeconds", &TarvixTutorial::_fadeSeconds).Range(0, 10);
}

void TarvixTutorial::ConstructLocal(ITarvixProgressionRule* progressionRule) {
  Core::UI::Tutorial::ConstructLocal(progressionRule != nullptr ? &progressionRule->Rule() : nullptr);
}

void TarvixTutorial::Initialize() {
  Core::UI::Tutorial::Initialize();
  // The listeners below are added once; a second Initialize would otherwise announce each tutorial
  // twice.
  if (announcing_) return;
  announcing_ = true;
  engine::Ref<LevelSwitcher> switcher = GetGameObject().GetScene().FindObjectOfType<LevelSwitcher>(true);
  TutorialShown.Add([switcher](std::int32_t level) {
    if (LevelSwitcher* ls = switcher.Get()) ls->Signals().TutorialShown(level);
  });
  if (LevelSwitcher* ls = switcher.Get()) {
    engine::Ref<TarvixTutorial> self = this;
    ls->Signals().AimStarted.Add([self] {
      if (TarvixTutorial* tutorial = self.Get(); tutorial != nullptr && tutorial->IsShown()) tutorial->HideHand();
    });
    ls->Signals().Shot.Add([self](std::int32_t) {
      if (TarvixTutorial* tutorial = self.Get(); tutorial != nullptr && tutorial->IsShown()) tutorial->FadeOut();
    });
  }
}

void TarvixTutorial::HideHand() {
  if (Core::UI::TutorialPlayer* player = CurrentPlayer()) {
    if (engine::SkeletonGraphic* hand = player->Graphic()) hand->GetGameObject().SetActive(false);
  }
}

void TarvixTutorial::FadeOut() {
  // fading_ stays set until Hide, so further shots during a fade do not start a second routine.
  if (fading_ || !IsShown()) return;
  HideHand();
  fading_ = true;
  StartRoutine(Fade());
}

// Alpha falls in step with the time left. With 0.25 s and frames of 0.1 s it goes 1, 0.6, 0.2,
// then the time left is below zero and Hide runs. At 0 seconds the loop is skipped, so nothing is
// divided by zero and the overlay hides at once.
engine::Routine TarvixTutorial::Fade() {
  for (float left = _fadeSeconds; left > 0.0f; left -= engine::Time::UnscaledDeltaTime()) {
    SetAlpha(left / _fadeSeconds);
    co_await engine::NextFrame();
  }
  Hide();
}

void TarvixTutorial::SetAlpha(float alpha) {
  // Without a CanvasGroup nothing dims, but Fade still runs its time and then hides the overlay.
  if (auto* group = GetGameObject().GetComponent<engine::CanvasGroup>()) group->alpha = alpha;
}

void TarvixTutorial::TryPlayTutorial(std::int32_t levelNumber) {
  Hide();
  Core::UI::Tutorial::TryPlayTutorial(levelNumber);
}

// Leaves the overlay ready for the next tutorial. Full alpha undoes a fade cut short, and a flag
// left set would make the next FadeOut return early.
void TarvixTutorial::Hide() {
  if (Core::UI::TutorialPlayer* player = CurrentPlayer()) player->Deactivate();
  Deactivate();  // ends a fade under way
  fading_ = false;
  SetAlpha(1.0f);
}

// Besides the three components defined above, this registers the pause, level select, title and
// map view components declared in other headers.
void RegisterGameUiComponents(engine::Registry& registry) {
  registry.Register<TarvixProgressionRule>("TarvixProgressionRule");
  registry.Register<TarvixInterLevelUI>("TarvixInterLevelUI");
  registry.Register<TarvixTutorial>("TarvixTutorial");
  registry.Register<GamePause>("GamePause");
  registry.Register<LevelSelectScreen>("LevelSelectScreen");
  registry.Register<LevelTitle>("LevelTitle");
  registry.Register<LevelMapView>("LevelMapView");
}

}  // namespace Tarvix
