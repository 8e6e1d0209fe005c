// The save reader under hostile bytes, from the file to the record.
//
// The first byte picks the road; the rest is the payload:
//   even: the payload is a save file as found on disk. It is written to a
//         file and loaded through SaveLoadSerializer as both record types,
//         the way the game loads it (wrong padding, wrong key, short blocks).
//   odd:  the payload is a plain object stream. It is encrypted under the
//         default key first, so that the fuzzer reaches the stream decoder
//         through the real file, and it is also decoded directly.
// Any record that decodes must survive encoding and decoding unchanged: a
// record the game can read but not write back the same would corrupt a save.

#include "core/persistence/records.h"
#include "core/persistence/save_cipher_settings.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_serializer.h"
#include "engine/core/log.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

namespace {

using namespace Core;

const std::string& SavePath() {
  static const std::string path = [] {
    // Memory-backed when there is one: a file rewritten per input on a disk
    // costs more than everything else the target does.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = base + "/tarvix-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    // Failed loads are expected by the thousand: keep the console for real faults.
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    static std::string made = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return folder + "/Progress.gd";
  }();
  return path;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool SameRecord(const SaveRecord& a, const SaveRecord& b) {
  if (const auto* x = dynamic_cast<const GameData*>(&a)) {
    const auto* y = dynamic_cast<const GameData*>(&b);
    return y != nullptr && x->CoinsCount == y->CoinsCount && x->TarvixData && y->TarvixData &&
           x->TarvixData->LevelsCompleted == y->TarvixData->LevelsCompleted &&
           x->TarvixData->PrePaywallLevelsCompleted == y->TarvixData->PrePaywallLevelsCompleted;
  }
  if (const auto* x = dynamic_cast<const TarvixData*>(&a)) {
    const auto* y = dynamic_cast<const TarvixData*>(&b);
    return y != nullptr && x->LevelsCompleted == y->LevelsCompleted &&
           x->PrePaywallLevelsCompleted == y->PrePaywallLevelsCompleted;
  }
  if (const auto* x = dynamic_cast<const SettingsData*>(&a)) {
    const auto* y = dynamic_cast<const SettingsData*>(&b);
    return y != nullptr && x->IsMusic == y->IsMusic && x->IsSound == y->IsSound && x->IsVibration == y->IsVibration;
  }
  return false;
}

void CheckRoundTrip(std::span<const std::uint8_t> stream) {
  const std::shared_ptr<SaveRecord> record = save_file::Decode(stream);
  if (!record) return;
  if (const auto* game = dynamic_cast<const GameData*>(record.get()); game != nullptr && !game->TarvixData)
    __builtin_trap();  // a loaded progress record always has its TarvixData
  const auto encoded = save_file::Encode(*record);
  if (!encoded) __builtin_trap();
  const std::shared_ptr<SaveRecord> again = save_file::Decode(*encoded);
  if (!again || !SameRecord(*record, *again)) __builtin_trap();
}

void LoadAsTheGameDoes(const SaveCipherSettings& cipher, std::span<const std::uint8_t> file) {
  WriteFile(SavePath(), file);
  const SaveLoadSerializer serializer;
  const auto game = serializer.Load<GameData>(cipher.encryptKey, cipher.encryptIV, SavePath());
  if (game && !game->TarvixData) __builtin_trap();
  serializer.Load<SettingsData>(cipher.encryptKey, cipher.encryptIV, SavePath());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const SaveCipherSettings cipher;
  const std::span<const std::uint8_t> payload(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    LoadAsTheGameDoes(cipher, payload);
    if (const auto plain = save_file::Decrypt(payload, cipher)) CheckRoundTrip(*plain);
  } else {
    CheckRoundTrip(payload);
    const auto encrypted = save_file::Encrypt(payload, cipher);
    if (!encrypted) __builtin_trap();
    LoadAsTheGameDoes(cipher, *encrypted);
  }
  return 0;
}
