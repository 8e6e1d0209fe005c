#pragma once
// LevelContainer: the level templates of the game scene and the choice of the
// one to play. It sits on the LevelSwitcher's object.
//
// Who owns what: the templates are objects of the scene under two holders,
// the first levels (played once, in child order) and the looping levels
// (played in a loop after them); they stay inactive and are only copied. The
// container keeps its own copy of the progress record; its LevelsCompleted is
// the level counter, saved through the SessionProgressService at each rise.
//
// A replay (StartReplay) plays one place of the set without touching the
// counter: winning it raises and saves nothing, and EndReplay goes back to
// the level at the counter. A guest level (StartGuest: a level from outside
// the set, such as one the player made) is played the same way; it has no
// place in the set (place and number 0).
//
// Index rule: index i < first count picks first[i]; otherwise
// looping[(i - first count) mod looping count]. A negative counter (a damaged
// or hand-edited save) counts as 0. An empty looping holder is a content
// error (checked at load); at play time it gives no level past the first
// ones (null, with an error in the log), never a division by zero.
//
// The two groups have names for the player (`_firstGroupName` "Levels",
// `_loopingGroupName` "Looping"): the level select's headings and the
// in-game title, which reads "LEVEL 12" for a first level and the looping
// group's name with the level's number in it ("LOOPING 3") otherwise.
//
// Lifecycle: Construct (injection), ConstructLocal, Initialize, then
// DeactivateLevels, all from the LevelSwitcher's Initialize.

#include "core/runtime/initializable.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class SessionProgressService;
class TarvixData;
}  // namespace Core
namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelService;
class ITarvixProgressionRule;

class LevelContainer final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<LevelContainer>& t);

  void Construct(Core::SessionProgressService& sessionProgressService) { _sessionProgressService = &sessionProgressService; }
  void ConstructLocal(ITarvixProgressionRule* progressionRule) { _progressionRule = progressionRule; }
  // Takes a copy of the progress record, then collects the templates.
  void Initialize() override;
  void FetchLevels();

  // The template for a zero-based level index; null when there is none.
  LevelService* GetLevel(std::int32_t levelIndex) const;
  LevelService* GetCurrentLevel() const;
  // Counter + 1, saved at once; during a replay nothing changes.
  void AdvanceLevel();
  // The one-based place in the set of the level at a zero-based counter
  // value: first levels 1..F, then the looping ones F+1..F+L, again and again.
  std::int32_t PlaceOf(std::int32_t levelIndex) const;
  std::int32_t PlaceCount() const { return static_cast<std::int32_t>(_firstLevels.size() + _loopingLevels.size()); }
  // A replay of a place of the set: until EndReplay the current level is
  // that place's and the counter is neither read nor raised. A place
  // outside 1..PlaceCount() is refused (false).
  bool StartReplay(std::int32_t place);
  void EndReplay() {
    _replayPlace = 0;
    _guestLevel.Reset();
    _guestName.clear();
  }
  bool IsReplaying() const { return _replayPlace > 0 || IsGuest(); }
  // Plays `level`, a dormant template that outlives the scene (a template
  // library's), named `name`, until EndReplay, as a replay is played.
  void StartGuest(LevelService& level, std::string name);
  bool IsGuest() const { return static_cast<bool>(_guestLevel); }
  // The title of the level being played: its place's title, or a guest
  // level's name in capitals ("CASTLE"). The in-game title and the end
  // screens' both come from here.
  std::string CurrentTitle() const;
  // The title of the level at a zero-based level number as the level flow
  // hands it to the end screens (the counter's value when the level ended,
  // or a replayed place - 1); a guest level's name while one is played.
  std::string TitleOf(std::int32_t levelNumber) const;
  const std::string& GuestName() const { return _guestName; }
  // The place of the current level (the replayed one during a replay).
  std::int32_t CurrentPlace() const;
  void SaveData();
  void DeactivateLevels();
  std::int32_t GetCurrentLevelNumber() const;  // one-based; the replayed place during a replay
  std::int32_t GetLevelsCompleted() const;
  // The in-game title of a place of the set (see above); "" outside it.
  std::string PlaceTitle(std::int32_t place) const;
  // A place's number in its group, as titles and the level select show it:
  // a first level's place, a looping level's place after the first ones
  // (place F + 3 is "LOOPING 3").
  static std::int32_t NumberInGroup(std::int32_t place, std::int32_t firstCount) {
    return place <= firstCount ? place : place - firstCount;
  }
  const std::string& FirstGroupName() const { return _firstGroupName; }
  const std::string& LoopingGroupName() const { return _loopingGroupName; }

  engine::GameObject* FirstLevelsHolder() const { return _firstLevelsContainer.Get(); }
  engine::GameObject* LoopingLevelsHolder() const { return _loopingLevelsContainer.Get(); }
  std::size_t FirstLevelCount() const { return _firstLevels.size(); }
  std::size_t LoopingLevelCount() const { return _loopingLevels.size(); }

 private:
  engine::Ref<engine::GameObject> _firstLevelsContainer;
  engine::Ref<engine::GameObject> _loopingLevelsContainer;
  std::vector<engine::Ref<LevelService>> _firstLevels;
  std::vector<engine::Ref<LevelService>> _loopingLevels;
  Core::SessionProgressService* _sessionProgressService = nullptr;  // project service, outlives the scene
  std::shared_ptr<Core::TarvixData> _progressData;
  ITarvixProgressionRule* _progressionRule = nullptr;
  std::int32_t _replayPlace = 0;  // 0: no replay
  std::string _firstGroupName = "Levels";
  std::string _loopingGroupName = "Looping";
  engine::Ref<LevelService> _guestLevel;
  std::string _guestName;
};

}  // namespace Tarvix
