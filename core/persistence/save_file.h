#pragma once
// One save file from end to end: a record, its binary object stream, the AES
// cipher and the file on disk. SaveLoadSerializer wraps these with the game's
// fixed log messages; the save inspector uses them directly for their reasons.
//
// - A file is the AES-CBC (PKCS#7) ciphertext of one stream; no header.
// - Writing is atomic (engine::platform::WriteFileAtomically: a temporary
//   file of a unique name in the same folder, flushed, renamed over the old
//   file, the folder synced). A failed or interrupted write leaves the
//   previous file whole.
// - Reading treats the file as hostile (engine::platform::ReadFile: no
//   blocking, no links, a regular file of at most kMaxFileBytes), and every
//   fault is an outcome with a reason, never an exception or a crash:
//   Missing (nothing there), Unreadable (there but not read, or cipher
//   settings that cannot be trusted: the caller must leave the file alone),
//   Corrupt (read whole, but it does not decrypt or decode under the
//   configured key: wrong key, bad padding, malformed stream, unknown class).
// Errors never contain the key or the IV.

#include "core/persistence/damaged_file.h"
#include "core/persistence/records.h"
#include "core/persistence/save_cipher_settings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Core::save_file {

// Larger files are refused unread: a save is a few hundred bytes.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The stream of `record` (GameData, TarvixData or SettingsData), as the
// standard serializer writes it; nothing for another record type.
std::optional<std::vector<std::uint8_t>> Encode(const SaveRecord& record, std::string* error = nullptr);
// The record a stream holds: created, SetDefault, then the stored members
// assigned by name. Null, with a reason, if the stream is not one of ours.
// A GameData whose stored TarvixData is null gets a fresh default one;
// `nullTarvixData`, if given, tells whether that happened (the inspector shows it).
std::shared_ptr<SaveRecord> Decode(std::span<const std::uint8_t> stream, std::string* error = nullptr,
                                   bool* nullTarvixData = nullptr);

std::optional<std::vector<std::uint8_t>> Encrypt(std::span<const std::uint8_t> plain, const SaveCipherSettings& cipher,
                                                 std::string* error = nullptr);
std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> encrypted,
                                                 const SaveCipherSettings& cipher, std::string* error = nullptr);

// Refused, with the settings' problem as the error, when `cipher` has one.
bool Write(const SaveRecord& record, const SaveCipherSettings& cipher, const std::string& path,
           std::string* error = nullptr);

struct LoadResult {
  std::shared_ptr<SaveRecord> record;  // set exactly when outcome is Loaded
  LoadOutcome outcome = LoadOutcome::Unreadable;
  std::string reason;  // why not, for the log
  bool nullTarvixData = false;
};
LoadResult Load(const SaveCipherSettings& cipher, const std::string& path);
// Load's record, or null with its reason in `error`.
std::shared_ptr<SaveRecord> Read(const SaveCipherSettings& cipher, const std::string& path,
                                 std::string* error = nullptr, bool* nullTarvixData = nullptr);

}  // namespace Core::save_file
