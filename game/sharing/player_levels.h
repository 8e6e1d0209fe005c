#pragma once
// Levels the player made: kept in the data folder's "levels/" folder, one
// file "<NAME>.json" a level, never in the content folder the game was
// installed with. A level there is a level template like the shipped ones,
// and the templates it nests (enemies, planks, charges...) still come from
// the content folder.
//
//   Tarvix::PlayerLevelStore store;                     // <data folder>/levels
//   for (const std::string& name : store.List()) ...    // "castle", "ramp-2"
//   std::string text, error;
//   if (!store.Read("castle", text, error)) log(error);
//   store.Write("castle", text, error);                 // atomic, as the saves
//
// Names are 1 to 64 letters, digits, '-' and '_' (not starting with '-'),
// so that a name is a file name on every system and never a path. Files are
// read as the data folder's files are (engine/platform/file_access.h: no
// link at the last name, regular files only, at most kMaxPlayerLevelBytes)
// and replaced whole or not at all. The folder itself must be a folder, not
// a link to somewhere else.
//
// A level file comes from anywhere (a friend, a download): before a level is
// written into the store from outside or played from it, CheckPlayerLevel
// holds it to the rules every shipped level is held to by --check-content
// (the loader's field types and ranges, the level's services and character
// point, its enemy points' variants, the animation names of its templates),
// and to the rules of a file from outside:
//   - at most kMaxPlayerLevelBytes, objects nested at most kMaxPlayerLevelDepth;
//   - the templates it nests are the game's prefabs: "prefabs/....json",
//     relative, without "..", and inside the content folder once links are
//     followed;
//   - its components are the ones levels are built from (kLevelComponentTypes):
//     no screen, scene loader or link opener rides in on a level;
//   - every sprite it names is one of the game's sprite sheets.
// Messages read as --check-content's ("FILE: /json/pointer: what was
// expected"), with the file named as the player knows it.
//
// Main thread of its loop; the store holds no state but its folder.

#include "game/level/level_stars.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class TemplateLibrary;
}

namespace Tarvix {

class LevelService;

inline constexpr const char* kPlayerLevelsFolder = "levels";
inline constexpr std::size_t kMaxPlayerLevelBytes = 512 * 1024;  // the largest shipped level is 6 KiB
inline constexpr int kMaxPlayerLevelDepth = 64;
inline constexpr std::size_t kMaxListedPlayerLevels = 1000;

// The component types a player's level may hold on its own nodes.
const std::vector<std::string>& LevelComponentTypes();

class PlayerLevelStore {
 public:
  // The "levels" folder of the data folder of this thread's games.
  PlayerLevelStore();
  // The "levels" folder under `dataFolder`.
  explicit PlayerLevelStore(const std::string& dataFolder);

  const std::string& Folder() const { return folder_; }
  std::string PathOf(std::string_view name) const;

  // The names of the levels in the folder, sorted; files of other names or
  // kinds are passed over. At most kMaxListedPlayerLevels.
  std::vector<std::string> List() const;
  bool Contains(std::string_view name) const;
  // The level's text; false with the reason ("castle: no such level").
  bool Read(std::string_view name, std::string& text, std::string& error) const;
  // Replaces (or makes) the level's file with `text`, making the folder
  // when missing; false with the reason, and the old file as it was.
  bool Write(std::string_view name, std::string_view text, std::string& error) const;

 private:
  bool FolderIsSafe(std::string& error) const;
  std::string folder_;
};

// Makes `folder` (of the data folder) when missing; nothing to make while
// the data folder is kept in memory. False with the reason.
bool MakeDataFolder(const std::string& folder, std::string& error);

// The name a player level is loaded under in a template library: a key of
// its own, so it never stands for a shipped level of the same name.
std::string PlayerLevelKey(std::string_view name);

// Every error of a player level's `text` by the rules above, in the order
// found; empty when it may be listed and played. The level is loaded into
// `library` (on the game's content folder) under PlayerLevelKey(name),
// replacing an earlier load of it. `shownAs` names the file in messages.
std::vector<std::string> CheckPlayerLevel(engine::TemplateLibrary& library, std::string_view name,
                                          std::string_view text, std::string_view shownAs);

// A level that may not be played or listed, with every error found.
class PlayerLevelError : public std::runtime_error {
 public:
  explicit PlayerLevelError(std::vector<std::string> errors);
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::vector<std::string> errors_;
};

// CheckPlayerLevel, then the level's template in `library`. Throws
// PlayerLevelError (what(): the first error).
LevelService& LoadPlayerLevel(engine::TemplateLibrary& library, std::string_view name, std::string_view text,
                              std::string_view shownAs);

// Moving one level between players as one file.
//
// ImportPlayerLevel reads the level file at `path` (anywhere the player
// names; at most kMaxPlayerLevelBytes), checks it, and only then writes it
// into `store` under the file's name without ".json". A level of that name
// already in the store is never replaced: the same bytes again are a
// success, other bytes an error asking for another file name.
struct ImportedLevel {
  std::string name;
  std::vector<std::string> errors;
  bool Ok() const { return errors.empty(); }
};
ImportedLevel ImportPlayerLevel(engine::TemplateLibrary& library, const PlayerLevelStore& store,
                                const std::string& path);
// Writes the store's level `name` to `path` (replaced whole or not at all);
// false with the reason.
bool ExportPlayerLevel(const PlayerLevelStore& store, std::string_view name, const std::string& path,
                       std::string& error);

}  // namespace Tarvix
