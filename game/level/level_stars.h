#pragma once
// Stars for a won level, by skill, and the best stars the player has earned
// on each level of the set.
//
// A level's par is the fewest shots the level checker found for it
// (`_par` of its LevelService, written by `tarvix-levels check`). A win in
// at most par shots earns 3 stars, in par + 1 shots 2, in more 1. A level
// with no par yet (0) earns 3 for any win.
//
// BestStars keeps the best per place in the level set (1 for the first of
// the first levels; the looping levels follow them, so a looping level
// played again later counts on the same place) in "best_stars.txt" in the
// data folder, a small file of its own beside the encrypted saves, under
// their rules (Core::PlayerSideFile: atomic writes; an unreadable file is
// never overwritten during the run, a corrupt one is moved aside). Its text:
//
//   # best stars: PLACE STARS
//   1 3
//   4 2
//
// one place a line in rising order, places from 1 to 100000, stars 1 to 3;
// anything else is a corrupt file.
//
// PlayerLevelStars keeps the best of each level the player made (which has
// a name, not a place) the same way in a file of its own,
// "player_level_stars.txt", so best_stars.txt stays as older builds read it:
//
//   # best stars of your levels: NAME STARS
//   castle 3
//
// one level a line in rising name order, names as PlayerLevelNameError
// allows them. Main thread only.

#include "core/persistence/player_side_file.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Tarvix {

inline constexpr std::size_t kMaxPlayerLevelNameLength = 64;

// "" when `name` may name a level the player made (1 to 64 letters, digits,
// '-' and '_', not starting with '-': a file name everywhere, never a
// path), else why not.
std::string PlayerLevelNameError(std::string_view name);

std::int32_t StarsForWin(std::int32_t par, std::int32_t shots);

class BestStars {
 public:
  static constexpr const char* kFileName = "best_stars.txt";
  static constexpr std::int32_t kMaxPlace = 100000;

  BestStars();
  // Reads the file of the data folder; what it held, or nothing.
  void Load();
  // The best stars on `place`; 0 when never won.
  std::int32_t Get(std::int32_t place) const;
  // Keeps `stars` for `place` when better than the best so far, and saves;
  // true when it is the new best (whether or not the file could be written).
  bool Record(std::int32_t place, std::int32_t stars);

  // The text of a record, and its reader ("" when good, else the reason).
  static std::string Format(const std::map<std::int32_t, std::int32_t>& best);
  static std::string Parse(std::string_view text, std::map<std::int32_t, std::int32_t>& best);

  const std::map<std::int32_t, std::int32_t>& All() const { return best_; }

 private:
  Core::PlayerSideFile file_;
  std::map<std::int32_t, std::int32_t> best_;
  bool loaded_ = false;
};

class PlayerLevelStars {
 public:
  static constexpr const char* kFileName = "player_level_stars.txt";

  PlayerLevelStars();
  void Load();
  // The best stars on the level `name`; 0 when never won.
  std::int32_t Get(std::string_view name) const;
  // As BestStars::Record.
  bool Record(std::string_view name, std::int32_t stars);

  static std::string Format(const std::map<std::string, std::int32_t, std::less<>>& best);
  static std::string Parse(std::string_view text, std::map<std::string, std::int32_t, std::less<>>& best);

 private:
  Core::PlayerSideFile file_;
  std::map<std::string, std::int32_t, std::less<>> best_;
  bool loaded_ = false;
};

}  // namespace Tarvix
