#pragma once
// What the game does with a player's file that did not load. One rule holds
// for the two saves and for every small per-player file: no path through the
// game deletes, overwrites or makes unreadable a file it could not read.
//
// - Missing (nothing at the path): fresh defaults; the file may be written.
// - Unreadable (there, but not read: permission, an I/O error, not a regular
//   file, a link, too large, or settings the game cannot trust, such as a
//   save key that is malformed or a config.json that does not parse): the
//   game plays on defaults in memory and never writes that file this run.
// - Corrupt (read whole, but it does not decrypt or decode): the file is
//   first moved aside next to itself, "<path>.corrupt-YYYYMMDD-HHMMSS" (UTC,
//   so the names sort by age wherever the player is), keeping the newest
//   five; then it may be written. A file that cannot be moved aside is
//   treated as unreadable: left alone for the run.
//
// Every warning starts "Failed to load data!" and names the file, the reason
// and, for a corrupt file, where the copy went. Reasons never hold the file's
// contents or the save key.

#include "engine/platform/file_access.h"

#include <optional>
#include <string>

namespace Core {

enum class LoadOutcome { Loaded, Missing, Unreadable, Corrupt };

// How many moved-aside copies of one file are kept; older ones are removed.
inline constexpr int kKeptDamagedCopies = 5;

// The outcome a failed file read stands for (Missing or Unreadable).
inline LoadOutcome OutcomeOf(const engine::platform::FileRead& read) {
  if (read.Ok()) return LoadOutcome::Loaded;
  return read.Missing() ? LoadOutcome::Missing : LoadOutcome::Unreadable;
}

// Applies the rule above to a load of `path` that gave no record: logs the
// warning (a missing file only when `warnIfMissing`), moves a corrupt file
// aside, and answers whether the file may be written during this run.
bool SettleFailedLoad(const std::string& path, LoadOutcome outcome, const std::string& reason, bool warnIfMissing);

}  // namespace Core
