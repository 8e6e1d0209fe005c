#pragma once
// The game's level set as the game scene lists it: the template files under
// the "LevelSwitcher" object's "First" holder, then those under "Looping".
// A place of the set (one-based, as `tarvix --level N` counts) is an index
// into that list.

#include <filesystem>
#include <string>
#include <vector>

namespace editor {

inline constexpr const char* kGameSceneFile = "scenes/Tarvix.json";

struct LevelSet {
  std::vector<std::string> first;    // "levels/level01.json", ...
  std::vector<std::string> looping;  // "levels/loop01.json", ...
  int Count() const { return static_cast<int>(first.size() + looping.size()); }
  // The file at a one-based place; empty outside 1..Count().
  std::string FileAt(int place) const;
  // The one-based place of `file`, 0 when the set does not list it.
  int PlaceOf(const std::string& file) const;
};

// Reads the game scene under `contentRoot`. False with `error` when the
// file is missing or is not a game scene with the two holders.
bool ReadLevelSet(const std::filesystem::path& contentRoot, LevelSet& set, std::string& error);

}  // namespace editor
