#pragma once
// LevelSelectScreen: the hub's list of the game's levels, opened from the
// game's card. The places are listed in groups, each under its heading: the
// first levels ("Levels"), then the looping group ("Looping"), as the game
// scene's LevelContainer names them (`_firstGroupName`, `_loopingGroupName`),
// then whatever other groups a listener of CollectGroups adds (levels the
// player made, say). Each place is a button named "Level1", "Level2"... for
// the level set (the name a group gives its places otherwise), with its
// number in its group (the looping group counts from 1, as the game titles
// its levels "LOOPING 3") and the best stars won there ("★★☆"), "PLAY" on the place the game
// goes on with, and a lock on places not reached yet.
//
// A place that was won plays again at will; the place of the saved counter
// (the level the game goes on with) plays as the game card does; locked
// places do nothing. A replay leaves the saved counter as it was: the
// screen leaves a ReplayRequest on the loop, which the game scene's level
// switcher takes when it starts (LevelContainer::StartReplay), and after
// the replay the game continues at the saved level.
//
// Pages: the groups are laid out row by row (`_columns` places a row) from
// the top of `_grid`; a group starts on a row of its own below its heading,
// and when the next row does not fit in the grid's height a new page begins
// (with the group's heading again on top). One page shows at a time; the
// arrows `_previousPage` and `_nextPage` turn them (each disabled at its
// end, both hidden when everything fits on one page), `_pageLabel` reads
// "2 / 3". The screen opens on the page of the place the game goes on with.
//
// The set is read from the game scene's file (its "First" and "Looping"
// level holders and the container's group names) at each showing, and the
// pages are built again from the saved progress and best_stars.txt. Buttons
// and headings are copies of `_buttonTemplate` (an inactive child with a
// Button and its "Number", "Stars" and "Lock" children) and of
// `_headingTemplate` (an inactive child with a Text).
//
// Who owns what: a Screen of the hub scene; the templates, grid, arrows and
// close button are its children; the progress service and scene loader are
// the project's, the factory the scene's. Main thread only.

#include "core/ui/screen.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Core {
class GameFactory;
class SceneLoader;
class SessionProgressService;
}  // namespace Core

namespace engine {
class Button;
class GameObject;
class Text;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

// One place of a group as the screen shows it.
struct LevelSelectPlace {
  enum class State { Locked, Playable, Won };
  std::string name;         // the button's object name ("Level12")
  std::string number;       // its label ("12")
  std::int32_t stars = 0;   // best stars, 0 to 3 (shown once won)
  State state = State::Locked;
  std::function<void()> play;  // what a tap on a playable or won place does
};

struct LevelSelectGroup {
  std::string heading;
  std::vector<LevelSelectPlace> places;
};

// Where a heading or a place goes: its page, and its centre from the top
// centre of the grid (canvas units, y down).
struct LevelSelectSlot {
  std::int32_t page = 0;
  std::int32_t group = 0;
  std::int32_t place = -1;  // index in its group; -1: the group's heading
  engine::Vec2 centre{0, 0};
};

struct LevelSelectMetrics {
  std::int32_t columns = 10;
  float spacing = 145.0f;        // between place centres, both ways
  float headingHeight = 70.0f;   // a heading's line
  float height = 560.0f;         // of a page
};

// The slots of groups of these sizes, in group order (each heading before
// its places, again at the top of a page a group continues on), and the
// number of pages (at least 1). An empty group takes no room.
std::vector<LevelSelectSlot> LayOutLevelSelect(const std::vector<std::int32_t>& groupSizes,
                                               const LevelSelectMetrics& metrics, std::int32_t& pages);

class LevelSelectScreen final : public Core::UI::Screen {
 public:
  static void Describe(engine::TypeBuilder<LevelSelectScreen>& t);

  void Construct(Core::GameFactory& factory, Core::SessionProgressService& progress, Core::SceneLoader& loader);
  // Shows the screen with its pages built again, on the page of the place played next.
  void Activate() override;

  // Raised at each showing after the level set's groups are listed: a
  // listener appends groups of its own (shown after them).
  engine::Event<std::vector<LevelSelectGroup>&> CollectGroups;

  // Place numbers of the set (one-based) and what the saved counter makes of them.
  std::int32_t PlaceCount() const { return _firstLevels + _loopingLevels; }
  std::int32_t CurrentPlace(std::int32_t levelsCompleted) const;
  bool IsWon(std::int32_t place, std::int32_t levelsCompleted) const;
  // Plays `place`: the saved level as it stands, or a replay of a won one;
  // a locked place does nothing. True when the game scene was asked for.
  bool Play(std::int32_t place);

  // The pages as built at the last showing.
  std::int32_t PageCount() const { return _pageCount; }
  std::int32_t Page() const { return _page; }
  void ShowPage(std::int32_t page);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Refresh();
  void ReadLevelSet();
  std::vector<LevelSelectGroup> Groups();
  void ClearPages();
  void FillButton(engine::GameObject& button, const LevelSelectPlace& place);
  std::int32_t LevelsCompleted() const;

  engine::Ref<engine::GameObject> _grid;
  engine::Ref<engine::GameObject> _buttonTemplate;
  engine::Ref<engine::GameObject> _headingTemplate;
  engine::Ref<engine::Button> _closeButton;
  engine::Ref<engine::Button> _previousPage;
  engine::Ref<engine::Button> _nextPage;
  engine::Ref<engine::Text> _pageLabel;
  std::int32_t _columns = 10;
  float _spacing = 145.0f;       // canvas units between place centres
  float _headingHeight = 70.0f;  // canvas units of a heading's line

  std::int32_t _firstLevels = 0;  // read from the game scene
  std::int32_t _loopingLevels = 0;
  std::string _firstGroupName = "Levels";
  std::string _loopingGroupName = "Looping";

  Core::GameFactory* _factory = nullptr;
  Core::SessionProgressService* _progress = nullptr;
  Core::SceneLoader* _loader = nullptr;

  struct Built {
    engine::Ref<engine::GameObject> object;
    std::int32_t page = 0;
    engine::Ref<engine::Button> button;  // places only
    engine::ListenerId listener = 0;
  };
  std::vector<Built> _built;
  std::int32_t _pageCount = 1;
  std::int32_t _page = 0;
  std::int32_t _openingPage = 0;
  engine::ListenerId _closeListener = 0, _previousListener = 0, _nextListener = 0;
};

}  // namespace Tarvix
