/*
 * Stops and restarts the game around the pause screen. Open and Close only activate and deactivate
 * that screen; its Shown and Hidden events call Pause and Resume, which change the clock, the
 * player's input and the `paused_` flag. So the game stays paused while the screen is still
 * closing, and work handed to WhenClosed waits until Resume.
 */
#include "game/ui/game_pause.h"

#include "core/ui/screen.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/platform/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/selectable.h"
#include "game/level/level_switcher.h"
#include "game/ui/tarvix_ui.h"

namespace Tarvix {

void GamePause::Describe(engine::TypeBuilder<GamePause>& t) {
  t.Field("_pauseScreen", &GamePause::_pauseScreen)
      .Field("_pauseButton", &GamePause::_pauseButton)
      .Field("_levelMap", &GamePause::_levelMap)
      .Field("_levelMapButton", &GamePause::_levelMapButton);
}

void GamePause::OnCreate() {
  engine::Scene& scene = GetGameObject().GetScene();
  _interLevelUI = scene.FindObjectOfType<TarvixInterLevelUI>(true);
  _levelSwitcher = scene.FindObjectOfType<LevelSwitcher>(true);
  if (engine::Button* button = _pauseButton.Get()) buttonListener_ = button->onClick.Add([this] { Open(); });
  if (engine::Button* button = _levelMapButton.Get()) mapListener_ = button->onClick.Add([this] { OpenLevelMap(); });
  Core::UI::Screen* screen = _pauseScreen.Get();
  if (screen == nullptr) {
    engine::log::Error("GamePause on '{}' has no pause screen: the game cannot pause", GetGameObject().Path());
    return;
  }
  shownListener_ = screen->Shown.Add([this](Core::UI::Screen&) { Pause(); });
  hiddenListener_ = screen->Hidden.Add([this](Core::UI::Screen&) { Resume(); });
  // A screen already up has sent its Shown event before the listener was added, so the pause is
  // applied by hand.
  if (screen->IsShown()) Pause();
}

void GamePause::OnUpdate() {
  if (!engine::platform::Input::GetKeyDown(engine::platform::Key::Escape)) return;
  // In a trial of the level editor Escape goes back to the editor.
  if (_levelSwitcher && _levelSwitcher->IsTrial()) return;
  // One press undoes one layer: the level map first, then the pause screen.
  if (Core::UI::Screen* map = _levelMap.Get(); paused_ && map != nullptr && map->IsShown()) {
    map->Deactivate();  // back to the pause screen
  } else if (paused_) {
    Close();
  } else {
    Open();
  }
}

void GamePause::Open() {
  Core::UI::Screen* screen = _pauseScreen.Get();
  if (screen == nullptr || paused_) return;
  // No pause is opened while the sequence between levels is playing.
  if (TarvixInterLevelUI* ui = _interLevelUI.Get(); ui != nullptr && ui->IsSequencePlaying()) return;
  screen->Activate();
}

void GamePause::OpenLevelMap() {
  Core::UI::Screen* map = _levelMap.Get();
  if (map == nullptr || !paused_ || closing_ || map->IsShown()) return;
  map->Activate();
}

void GamePause::Close() {
  Core::UI::Screen* screen = _pauseScreen.Get();
  if (screen == nullptr || !paused_ || closing_) return;
  // Set before Deactivate: should Hidden fire within that call, Resume clears the flag, and
  // setting it afterwards would leave it stuck. Until then it turns away a second Close and the
  // level map.
  closing_ = true;
  screen->Deactivate();
}

// Runs the action at once when not paused, otherwise queues it in order. During closing the game
// still counts as paused, so the action waits.
void GamePause::WhenClosed(std::function<void()> action) {
  if (!action) return;
  if (!paused_) {
    action();
    return;
  }
  whenClosed_.push_back(std::move(action));
}

void GamePause::Pause() {
  // A second pass would save the stopped clock: with a scale of 1 the first call saves 1 and sets
  // 0, the next would save 0, and Resume would then leave the game frozen.
  if (paused_) return;
  paused_ = true;
  closing_ = false;
  savedTimeScale_ = engine::Time::TimeScale();
  engine::Time::SetTimeScale(0.0f);
  LevelSwitcher* switcher = _levelSwitcher.Get();
  if (switcher != nullptr && switcher->GetPlayerInput() != nullptr) switcher->GetPlayerInput()->SetPaused(true);
  if (switcher != nullptr) switcher->Signals().Paused();
}

void GamePause::Resume() {
  if (!paused_) return;
  paused_ = false;
  closing_ = false;
  engine::Time::SetTimeScale(savedTimeScale_);
  LevelSwitcher* switcher = _levelSwitcher.Get();
  if (switcher != nullptr && switcher->GetPlayerInput() != nullptr) switcher->GetPlayerInput()->SetPaused(false);
  if (switcher != nullptr) switcher->Signals().Resumed();
  // What waited for the pause to end (an end-of-level sequence); each may
  // open a screen of its own, so the list is taken first.
  std::vector<std::function<void()>> waiting;
  // An action that pauses again and queues more adds to the emptied member, not to the list being
  // walked; those run at the next Resume.
  waiting.swap(whenClosed_);
  for (auto& action : waiting) action();
}

void GamePause::OnDisable() {
  // Leaving the scene while paused: the game's clock must not stay stopped.
  if (paused_) engine::Time::SetTimeScale(savedTimeScale_);
  // With `paused_` cleared, a Hidden event arriving later makes Resume return early. Queued
  // actions are dropped, not run.
  paused_ = closing_ = false;
  whenClosed_.clear();
}

// The listeners hold `this`, so they must go before the component does. Zero means not subscribed,
// which makes a repeated call harmless.
void GamePause::Unsubscribe() {
  if (engine::Button* button = _pauseButton.Get(); button != nullptr && buttonListener_ != 0) {
    button->onClick.Remove(buttonListener_);
  }
  if (engine::Button* button = _levelMapButton.Get(); button != nullptr && mapListener_ != 0) {
    button->onClick.Remove(mapListener_);
  }
  mapListener_ = 0;
  if (Core::UI::Screen* screen = _pauseScreen.Get()) {
    if (shownListener_ != 0) screen->Shown.Remove(shownListener_);
    if (hiddenListener_ != 0) screen->Hidden.Remove(hiddenListener_);
  }
  buttonListener_ = shownListener_ = hiddenListener_ = 0;
}

void GamePause::OnDestroy() {
  // Does nothing when OnDisable has already restored the clock and cleared the flag.
  if (paused_) engine::Time::SetTimeScale(savedTimeScale_);
  paused_ = false;
  Unsubscribe();
}

}  // namespace Tarvix
