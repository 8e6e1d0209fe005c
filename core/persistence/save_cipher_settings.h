#pragma once
// The AES key and IV of the save files are settings, not constants: their
// defaults below are overridden by the game's config file, then by the
// environment (TARVIX_SAVE_KEY, TARVIX_SAVE_IV). One key and one IV serve both
// files and every write. Neither value is ever written to the log.

#include <string>

namespace Core {

struct SaveCipherSettings {
  // ASCII text; its bytes are the AES key (16, 24 or 32 bytes; 32 gives AES-256).
  std::string encryptKey = "TQZWLRKPNMXVJSUYRZQTWKLPXMNVYJSU";
  // ASCII text; its bytes are the 16-byte CBC initialisation vector.
  std::string encryptIV = "WLXQZRPTYUJSKMNV";
};

// The defaults, then the config file (a JSON object whose optional string
// members "saveKey" and "saveIV" replace them; a missing file is fine, an
// unreadable one is logged without its contents and changes nothing), then the
// environment variables TARVIX_SAVE_KEY and TARVIX_SAVE_IV when set and not empty.
// An empty `configFile` skips the file.
SaveCipherSettings LoadSaveCipherSettings(const std::string& configFile = {});

// The environment step alone, applied over `settings`.
void ApplySaveCipherEnvironment(SaveCipherSettings& settings);

}  // namespace Core
