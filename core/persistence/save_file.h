#pragma once
// One save file from end to end: a record, its binary object stream, the AES
// cipher and the file on disk. SaveLoadSerializer wraps these with the game's
// fixed log messages; the save inspector uses them directly for their reasons.
//
// - A file is the AES-CBC (PKCS#7) ciphertext of one stream; no header.
// - Writing is atomic: the bytes go to "<path>.tmp" in the same folder, which
//   is flushed to disk and renamed over the old file, and then the folder is
//   synced. A failed or interrupted write leaves the previous file whole.
// - Reading treats the file as hostile: its size is capped, and every fault
//   (missing file, wrong key, bad padding, malformed stream, unknown class)
//   is an error text, never an exception or a crash.
// Errors never contain the key or the IV.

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

// Writes `bytes` to `path` atomically (see above).
bool WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// The whole file, if it is a regular file of at most kMaxFileBytes.
std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path, std::string* error = nullptr);

bool Write(const SaveRecord& record, const SaveCipherSettings& cipher, const std::string& path,
           std::string* error = nullptr);
std::shared_ptr<SaveRecord> Read(const SaveCipherSettings& cipher, const std::string& path,
                                 std::string* error = nullptr, bool* nullTarvixData = nullptr);

}  // namespace Core::save_file
