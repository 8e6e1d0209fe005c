/*
 * Shows a looping hint animation over a level and takes it away again. Initialize turns the
 * template's list of pairs into a map from level number to player and hides everything; it has to
 * run before TryPlayTutorial, which only searches that map. From then on at most one player is
 * current, and both the close button and the next level's start hide it together with the overlay.
 */
#include "core/ui/tutorial.h"

#include "engine/anim/skeleton_component.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/selectable.h"

#include <exception>

namespace Core::UI {

// ---------------------------------------------------------------- TutorialPlayer

void TutorialPlayer::Describe(engine::TypeBuilder<TutorialPlayer>& t) {
  t.Field("_graphic", &TutorialPlayer::_graphic).Field("_animation", &TutorialPlayer::_animation);
}

void TutorialPlayer::SetShown(bool shown) {
  // The graphic may sit on another object than the player, so both are switched.
  if (engine::SkeletonGraphic* graphic = _graphic.Get()) graphic->GetGameObject().SetActive(shown);
  GetGameObject().SetActive(shown);
}

void TutorialPlayer::Activate() { SetShown(true); }

void TutorialPlayer::Deactivate() { SetShown(false); }

void TutorialPlayer::Play() {
  engine::SkeletonGraphic* graphic = _graphic.Get();
  if (graphic == nullptr) {
    engine::log::Error("TutorialPlayer on '{}' has no skeleton graphic", GetGameObject().Path());
    return;
  }
  // A failure is caught and logged, so TryPlayTutorial goes on: the overlay stays up and
  // TutorialShown is still raised.
  try {
    graphic->GetAnimationState().SetAnimation(1, _animation, true);
  } catch (const std::exception& e) {
    engine::log::Error("TutorialPlayer on '{}' cannot play '{}': {}", GetGameObject().Path(), _animation, e.what());
  }
}

// ---------------------------------------------------------------- Tutorial

void TutorialLevelPair::Describe(engine::TypeBuilder<TutorialLevelPair>& t) {
  t.Field("LevelNumber", &TutorialLevelPair::LevelNumber).Field("Player", &TutorialLevelPair::Player);
}

void Tutorial::Describe(engine::TypeBuilder<Tutorial>& t) {
  t.Field("_tutorialLevelMapping", &Tutorial::_tutorialLevelMapping).Field("_closeButton", &Tutorial::_closeButton);
}

void Tutorial::OnCreate() {
  if (engine::Button* button = _closeButton.Get()) _closeListener = button->onClick.Add([this] { OnCloseButtonPressed(); });
}

void Tutorial::OnDestroy() {
  if (engine::Button* button = _closeButton.Get(); button != nullptr && _closeListener != 0) {
    button->onClick.Remove(_closeListener);
  }
  _closeListener = 0;
}

void Tutorial::Initialize() {
  CollectAndDeactivatePlayers();
  Deactivate();
}

void Tutorial::CollectAndDeactivatePlayers() {
  for (const TutorialLevelPair& pair : _tutorialLevelMapping) {
    // With pairs (1, A) and (1, B) the map keeps B, yet both players are hidden by the next line.
    _tutorialPlayers[pair.LevelNumber] = pair.Player;
    if (TutorialPlayer* player = pair.Player.Get()) player->Deactivate();
  }
}

void Tutorial::Activate() { GetGameObject().SetActive(true); }

void Tutorial::Deactivate() { GetGameObject().SetActive(false); }

bool Tutorial::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

void Tutorial::TryPlayTutorial(std::int32_t levelNumber) {
  // A tutorial the player never closed goes with its level: left on, it would
  // lie over the next level (and over its tutorial, two hands at once).
  if (TutorialPlayer* previous = _currentPlayer.Get(); previous != nullptr && IsShown()) {
    previous->Deactivate();
    Deactivate();
  }
  // Cleared even if nothing was showing, so a level without a tutorial does not report the
  // previous level's player as current.
  _currentPlayer = nullptr;
  const auto found = _tutorialPlayers.find(levelNumber);
  // A player mapped to level 7 is found but not shown, since the last tutorial level is 6.
  if (found == _tutorialPlayers.end() || levelNumber > kLastTutorialLevel) return;
  TutorialPlayer* player = found->second.Get();
  if (player == nullptr) return;  // its object is gone with its scene
  // The overlay and the player are made active before Play, so the animation starts on objects
  // that are already showing.
  Activate();
  _currentPlayer = player;
  player->Activate();
  player->Play();
  TutorialShown.Raise(levelNumber);
}

void Tutorial::OnCloseButtonPressed() {
  // The handle is kept after closing; the IsShown test in TryPlayTutorial keeps the next level
  // from hiding this player a second time.
  if (TutorialPlayer* player = _currentPlayer.Get()) player->Deactivate();
  Deactivate();
}

}  // namespace Core::UI
