#pragma once
// PlayerSideFile: one small per-player file in the data folder that is not
// one of the two encrypted saves (best stars, options such as the aim guide),
// kept under the same rules as the saves so that those two records stay
// byte-compatible with the peers' while new data still never gets lost.
//
//   Core::PlayerSideFile file("best_stars.json");
//   const Core::LoadOutcome outcome = file.Load([&](std::string_view text) -> std::string {
//     return ParseStars(text, stars) ? "" : "not a stars record";   // "" means good
//   });
//   ...
//   file.Save(FormatStars(stars));   // refused when this run left the file alone
//
// Load reads the file once through engine::platform::ReadFile (no blocking,
// no links, type and size checked) and applies damaged_file.h: missing ->
// the caller keeps its defaults and Save may write; unreadable -> defaults
// in memory and every Save of this run is refused; corrupt (the parser gave
// a reason) -> the file is moved aside, then Save may write. A missing file
// logs nothing (every player starts without one); the other two log one
// warning that starts "Failed to load data!". Save writes the whole file
// atomically (engine::platform::WriteFileAtomically) and logs "Failed to save
// data! <path>: <reason>" at error level when that fails. Save before Load is
// refused: an unread file is never overwritten.
//
// Lifecycle: owned by whoever keeps the data; main thread only.

#include "core/persistence/damaged_file.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Core {

class PlayerSideFile {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 64 * 1024;

  // `fileName`: a plain name in the data folder (engine::platform::DataFolder()).
  explicit PlayerSideFile(const std::string& fileName, std::size_t maxBytes = kDefaultMaxBytes);

  // The parser answers "" when the text is good (and has taken what it
  // needs), or the reason it is not.
  using Parser = std::function<std::string(std::string_view text)>;
  LoadOutcome Load(const Parser& parse);

  // Replaces the file with `text`; false when refused or failed.
  bool Save(std::string_view text);

  // Whether Save may write during this run.
  bool Writable() const { return _writable; }
  LoadOutcome Outcome() const { return _outcome; }
  const std::string& Path() const { return _path; }

 private:
  std::string _path;
  std::size_t _maxBytes;
  LoadOutcome _outcome = LoadOutcome::Unreadable;
  bool _writable = false;
};

}  // namespace Core
