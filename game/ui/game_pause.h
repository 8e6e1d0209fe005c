#pragma once
// GamePause: the game scene's pause. The gear (`_pauseButton`) and Escape (a
// phone's Back) open the pause screen, the settings panel of the game;
// Escape again, or the panel's own close button, closes it.
//
// While the pause screen is shown the game stands still: the time scale is 0
// (physics, routines in game time, level animations and the last-bullet
// grace all wait) and the player input takes no pointer events. Both come
// back when the screen has finished hiding, the time scale as it was. The
// pause screen itself animates in real time (its animator is marked
// unscaledTime), so it opens and closes at time scale 0.
//
// In a trial (the level editor's play of its level) Escape is the way back
// to the editor and does not pause; the gear still does.
//
// The pause never opens over an end-of-level screen: while the inter-level
// UI plays a sequence the gear is hidden with the game's canvas and Escape
// does nothing. The other way round, a level result that comes about while
// the pause screen is open waits for it to close (WhenClosed, used by the
// inter-level UI), so an end screen never opens under or over it.
//
// The pause screen's `_levelMapButton` opens the level map (`_levelMap`)
// over it; the map's own close, a tap on it or Escape closes it back to
// the pause screen, and the game stays paused until that closes.
//
// Paused and Resumed go to the scene's GameSignals for the play driver.
//
// Who owns what: a component of the game scene; the screen, the button, the
// inter-level UI and the level switcher are weak references. Leaving the
// scene while paused (the home button) restores the time scale, so the hub
// does not stand still. Main thread only.

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <functional>
#include <vector>

namespace engine {
class Button;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {
class Screen;
}

namespace Tarvix {

class LevelSwitcher;
class TarvixInterLevelUI;

class GamePause final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<GamePause>& t);

  // Shows the pause screen, unless an end-of-level sequence is playing or it is already open.
  void Open();
  // The animated close of the pause screen; the game resumes when it has hidden.
  void Close();
  // The level map over the pause screen (only while paused).
  void OpenLevelMap();
  // The pause screen is shown (opening, open or closing): the game stands still.
  bool IsPaused() const { return paused_; }
  // Runs `action` now when the game is not paused, else once the pause screen has hidden.
  void WhenClosed(std::function<void()> action);

  void SetParts(engine::Ref<Core::UI::Screen> pauseScreen, engine::Ref<engine::Button> pauseButton) {
    _pauseScreen = pauseScreen;
    _pauseButton = pauseButton;
  }

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Pause();
  void Resume();
  void Unsubscribe();

  engine::Ref<Core::UI::Screen> _pauseScreen;
  engine::Ref<engine::Button> _pauseButton;
  engine::Ref<Core::UI::Screen> _levelMap;
  engine::Ref<engine::Button> _levelMapButton;
  engine::Ref<TarvixInterLevelUI> _interLevelUI;  // found in the scene when created
  engine::Ref<LevelSwitcher> _levelSwitcher;      // found in the scene when created

  bool paused_ = false;
  bool closing_ = false;
  float savedTimeScale_ = 1.0f;
  std::vector<std::function<void()>> whenClosed_;
  engine::ListenerId buttonListener_ = 0, shownListener_ = 0, hiddenListener_ = 0, mapListener_ = 0;
};

}  // namespace Tarvix
