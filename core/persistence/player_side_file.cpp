/*
 * Reads one data-folder file, passes its text to the caller's parser and remembers whether later
 * saves may replace it.
 */
#include "core/persistence/player_side_file.h"

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"

namespace Core {

PlayerSideFile::PlayerSideFile(const std::string& fileName, std::size_t maxBytes)
    : _path(engine::platform::DataFolder() + "/" + fileName), _maxBytes(maxBytes) {}

LoadOutcome PlayerSideFile::Load(const Parser& parse) {
  const engine::platform::FileRead read = engine::platform::ReadFile(_path, _maxBytes);
  std::string reason = read.reason;
  _outcome = OutcomeOf(read);
  // The parser runs only after a good read; a non-empty answer from it turns the outcome into
  // Corrupt.
  if (read.Ok()) {
    reason = parse(read.Text());
    if (!reason.empty()) _outcome = LoadOutcome::Corrupt;
  }
  // Called after a good load too, because nothing else sets the flag Save checks.
  _writable = SettleFailedLoad(_path, _outcome, reason, /*warnIfMissing=*/false);
  return _outcome;
}

bool PlayerSideFile::Save(std::string_view text) {
  if (!_writable) return false;
  std::string why;
  if (!engine::platform::WriteFileAtomically(_path, text, &why)) {
    engine::log::Error("Failed to save data! {}: {}", _path, why);
    return false;
  }
  return true;
}

}  // namespace Core
