#pragma once
// LevelMapView: the level map's view of where the player stands among the
// levels around the current one (the ThreeLevels map of the game's rule):
// a row of nodes, the current level in the middle with the levels before
// and after it on either side, each with its title ("LEVEL 12", "LOOPING 3")
// and, once won, its best stars; the marker stands over the current one.
// A node with no level (before the first) is hidden, with the stretch of
// path it carries.
//
// The current level is the one the game plays next: the saved counter's
// (the one being replayed during a replay). Shown on the way into the next
// level after a win (Arrive), the marker walks from the level just won to
// it over `_walkSeconds`, and the map closes by itself after `_briefSeconds`
// of real time, or at once at a tap on `_skipButton` (the whole screen);
// shown from the pause screen it stays until its close button or a tap
// closes it. Real time throughout, so it works at time scale 0 (paused).
//
// Who owns what: a component on the view object that LevelMapScreen shows
// for the rule's map type; the nodes, marker and buttons are its children
// (references set in the template); it finds the scene's LevelSwitcher (the
// counter, the level set, the best stars) and the LevelMapScreen above it
// when created. Main thread only.

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/time/routine.h"

#include <cstdint>
#include <vector>

namespace Core::UI {
class LevelMapScreen;
}
namespace engine {
class Button;
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelSwitcher;

class LevelMapView final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelMapView>& t);

  // The next showing is the arrival at the next level: the marker walks
  // there and the map closes by itself.
  void Arrive() { arriving_ = true; }
  bool IsArriving() const { return arriving_; }
  // The zero-based counter value each node shows (-1: none), left to right.
  const std::vector<std::int32_t>& ShownLevels() const { return shown_; }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Refresh();
  void Close();
  void PlaceMarker(std::size_t node, std::size_t from, float t);
  engine::Routine Walk(std::size_t from, std::size_t to);

  std::vector<engine::Ref<engine::GameObject>> _nodes;  // left to right; the middle one is the current level
  engine::Ref<engine::GameObject> _marker;
  engine::Ref<engine::Button> _skipButton;
  engine::Ref<engine::Button> _closeButton;
  float _briefSeconds = 1.6f;
  float _walkSeconds = 0.6f;

  engine::Ref<LevelSwitcher> _levelSwitcher;
  engine::Ref<Core::UI::LevelMapScreen> _screen;
  std::vector<std::int32_t> shown_;
  bool arriving_ = false;
  bool brief_ = false;  // this showing closes by itself
  engine::ListenerId skipListener_ = 0, closeListener_ = 0;
};

}  // namespace Tarvix
