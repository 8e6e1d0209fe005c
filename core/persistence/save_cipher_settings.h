#pragma once
// The AES key and IV of the save files are settings, not constants: their
// defaults below are overridden by the game's config file, then by the
// environment (TARVIX_SAVE_KEY, TARVIX_SAVE_IV). One key and one IV serve both
// files and every write. Neither value is ever written to the log.
//
// Settings the game cannot trust carry a `problem`: a config file that is
// there but cannot be read or does not parse (its key may be the one the
// saves were written with), a "saveKey" or "saveIV" that is not a string or
// is empty, or an environment variable that is set but empty. With a
// problem, both saves count as unreadable: the game plays on defaults and
// writes neither file this run, so that a typo in the config never turns
// into saves rewritten under the wrong key. A key or IV of the wrong length
// is refused the same way, by the cipher (save_file.h).

#include <cstddef>
#include <string>

namespace Core {

struct SaveCipherSettings {
  // ASCII text; its bytes are the AES key (16, 24 or 32 bytes; 32 gives AES-256).
  std::string encryptKey = "TQZWLRKPNMXVJSUYRZQTWKLPXMNVYJSU";
  // ASCII text; its bytes are the 16-byte CBC initialisation vector.
  std::string encryptIV = "WLXQZRPTYUJSKMNV";
  // Empty when the key and IV can be trusted; else why not, for the log
  // (never holding the key, the IV or the config file's text).
  std::string problem = {};
};

// The largest config file read; a larger one is a problem (above).
inline constexpr std::size_t kMaxConfigFileBytes = 64 * 1024;

// The defaults, then the config file (a JSON object whose optional string
// members "saveKey" and "saveIV" replace them; a missing file is fine), then
// the environment variables TARVIX_SAVE_KEY and TARVIX_SAVE_IV when set.
// An empty `configFile` skips the file. Each problem is logged once, as a
// warning, and the first is kept in `problem`.
SaveCipherSettings LoadSaveCipherSettings(const std::string& configFile = {});

// The game's own settings: LoadSaveCipherSettings of "<data folder>/config.json".
// Everything that opens the saves of a run uses this, so that no part of the
// game reads them under another key than the rest.
SaveCipherSettings LoadGameSaveCipherSettings();

}  // namespace Core
