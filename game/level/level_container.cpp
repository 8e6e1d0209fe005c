/*
 * Maps a level counter that only grows in play onto a fixed set of templates, and lets a replay or
 * a guest level stand in for it. Initialize must come first: it fetches the progress record and
 * fills the two template lists that indexes, places and titles are worked out from. Questions
 * about the current level are settled in the order guest, replay, counter. AdvanceLevel is the
 * step that raises the counter, and it saves at once.
 */
#include "game/level/level_container.h"

#include "core/persistence/session_progress_service.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "game/level/extensions_and_utils.h"
#include "game/level/level_service.h"

#include <cctype>
#include <limits>

namespace Tarvix {

void LevelContainer::Describe(engine::TypeBuilder<LevelContainer>& t) {
  t.Field("_firstLevelsContainer", &LevelContainer::_firstLevelsContainer)
      .Field("_loopingLevelsContainer", &LevelContainer::_loopingLevelsContainer)
      .Field("_firstGroupName", &LevelContainer::_firstGroupName)
      .Field("_loopingGroupName", &LevelContainer::_loopingGroupName)
      .Construct(&LevelContainer::Construct);
}

void LevelContainer::Initialize() {
  _progressData = _sessionProgressService != nullptr ? _sessionProgressService->TarvixData() : nullptr;
  // With no service or no stored record the game plays on with a new one; without a service,
  // SaveData then does nothing.
  if (_progressData == nullptr) _progressData = std::make_shared<Core::TarvixData>();
  if (_progressData->LevelsCompleted < 0) {
    // A damaged or hand-edited save must not index before the first level.
    engine::log::Warning("Saved level counter {} is negative; playing from the first level",
                         _progressData->LevelsCompleted);
    _progressData->LevelsCompleted = 0;
    // Saved at once, so that the file says what the game plays.
    SaveData();
  }
  FetchLevels();
}

void LevelContainer::FetchLevels() {
  auto collect = [](const engine::Ref<engine::GameObject>& holder, std::vector<engine::Ref<LevelService>>& out) {
    // Emptied first, so fetching again does not double the entries; a missing holder leaves its
    // list empty.
    out.clear();
    if (!holder) return;
    for (LevelService* level : ExtensionsAndUtils::GetComponentsInFirstGenChildren<LevelService>(*holder)) {
      out.emplace_back(level);
    }
  };
  collect(_firstLevelsContainer, _firstLevels);
  collect(_loopingLevelsContainer, _loopingLevels);
}

LevelService* LevelContainer::GetLevel(std::int32_t levelIndex) const {
  const std::size_t index = levelIndex < 0 ? 0 : static_cast<std::size_t>(levelIndex);
  if (index < _firstLevels.size()) return _firstLevels[index].Get();
  if (_loopingLevels.empty()) {
    engine::log::Error("LevelContainer on '{}': no level for index {} (the looping levels holder is empty)",
                       GetGameObject().Path(), levelIndex);
    return nullptr;
  }
  // With 3 first and 2 looping levels, index 4 gives (4 - 3) % 2 = 1, the second looping level,
  // and index 7 gives 4 % 2 = 0, the first one again.
  return _loopingLevels[(index - _firstLevels.size()) % _loopingLevels.size()].Get();
}

LevelService* LevelContainer::GetCurrentLevel() const {
  // The guest must be asked first: IsReplaying is true for it too, but its replay place is 0, and
  // GetLevel(-1) would hand back the set's first level.
  if (IsGuest()) return _guestLevel.Get();
  return IsReplaying() ? GetLevel(_replayPlace - 1) : GetLevel(GetLevelsCompleted());
}

// Folds the index as GetLevel does, so place and template agree: with 3 first and 2 looping
// levels, index 7 is place 3 + 0 + 1 = 4. Without looping levels the place runs on past
// PlaceCount, and PlaceTitle answers that with an empty title.
std::int32_t LevelContainer::PlaceOf(std::int32_t levelIndex) const {
  const std::size_t index = levelIndex < 0 ? 0 : static_cast<std::size_t>(levelIndex);
  if (index < _firstLevels.size() || _loopingLevels.empty()) return static_cast<std::int32_t>(index) + 1;
  return static_cast<std::int32_t>(_firstLevels.size() + (index - _firstLevels.size()) % _loopingLevels.size()) + 1;
}

std::string LevelContainer::PlaceTitle(std::int32_t place) const {
  if (place < 1 || place > PlaceCount()) return {};
  const auto first = static_cast<std::int32_t>(_firstLevels.size());
  if (place <= first) return "LEVEL " + std::to_string(place);
  std::string name = _loopingGroupName;
  // std::toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + " " + std::to_string(NumberInGroup(place, first));
}

std::string LevelContainer::TitleOf(std::int32_t levelNumber) const {
  if (!IsGuest()) return PlaceTitle(PlaceOf(levelNumber));
  std::string title = _guestName;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return title;
}

std::string LevelContainer::CurrentTitle() const {
  // PlaceOf turns a replayed place - 1 back into the same place. For a guest this passes -1, which
  // TitleOf does not look at.
  return TitleOf(IsReplaying() ? _replayPlace - 1 : GetLevelsCompleted());
}

bool LevelContainer::StartReplay(std::int32_t place) {
  // Refused before EndReplay, so a bad place leaves a running replay or guest level as it was.
  if (place < 1 || place > PlaceCount()) return false;
  // Drops a guest level, which would otherwise still win over the new place in GetCurrentLevel.
  EndReplay();
  _replayPlace = place;
  return true;
}

void LevelContainer::StartGuest(LevelService& level, std::string name) {
  EndReplay();
  _guestLevel = &level;
  _guestName = std::move(name);
}

std::int32_t LevelContainer::CurrentPlace() const {
  if (IsGuest()) return 0;
  return IsReplaying() ? _replayPlace : PlaceOf(GetLevelsCompleted());
}

void LevelContainer::AdvanceLevel() {
  if (IsReplaying()) return;
  if (_progressData == nullptr) _progressData = std::make_shared<Core::TarvixData>();
  // The counter is never capped, but it must not wrap into negative numbers.
  if (_progressData->LevelsCompleted < std::numeric_limits<std::int32_t>::max()) ++_progressData->LevelsCompleted;
  SaveData();
}

void LevelContainer::SaveData() {
  if (_sessionProgressService != nullptr && _progressData != nullptr) _sessionProgressService->SetTarvixData(_progressData);
}

void LevelContainer::DeactivateLevels() {
  for (const auto& level : _firstLevels) {
    if (level) level->Deactivate();
  }
  for (const auto& level : _loopingLevels) {
    if (level) level->Deactivate();
  }
}

std::int32_t LevelContainer::GetLevelsCompleted() const {
  return _progressData != nullptr ? _progressData->LevelsCompleted : 0;
}

std::int32_t LevelContainer::GetCurrentLevelNumber() const {
  if (IsReplaying()) return _replayPlace;  // 0 for a guest level
  const std::int32_t completed = GetLevelsCompleted();
  // At the largest counter value the number stays there, since adding 1 would overflow.
  return completed < std::numeric_limits<std::int32_t>::max() ? completed + 1 : completed;
}

}  // namespace Tarvix
