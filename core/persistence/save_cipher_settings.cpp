#include "core/persistence/save_cipher_settings.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace Core {
namespace {

// Replaces `target` with the string member `name` of `config`, if present.
// A member of another type is reported by name only: its value may be a key.
void TakeString(const nlohmann::json& config, const char* name, const std::string& file, std::string& target) {
  const auto it = config.find(name);
  if (it == config.end()) return;
  if (!it->is_string()) {
    engine::log::Warning("Config file {}: \"{}\" must be a string; it is ignored", file, name);
    return;
  }
  target = it->get<std::string>();
}

}  // namespace

void ApplySaveCipherEnvironment(SaveCipherSettings& settings) {
  if (const char* key = std::getenv("TARVIX_SAVE_KEY"); key != nullptr && *key != '\0') settings.encryptKey = key;
  if (const char* iv = std::getenv("TARVIX_SAVE_IV"); iv != nullptr && *iv != '\0') settings.encryptIV = iv;
}

SaveCipherSettings LoadSaveCipherSettings(const std::string& configFile) {
  SaveCipherSettings settings;
  if (!configFile.empty()) {
    std::ifstream in(configFile, std::ios::binary);
    if (in) {
      // Parse without exceptions so that a parse error message, which may
      // quote the file's text, never reaches the log.
      const nlohmann::json config = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
      if (config.is_discarded() || !config.is_object()) {
        engine::log::Warning("Config file {} is not a JSON object; the save settings keep their defaults",
                             configFile);
      } else {
        TakeString(config, "saveKey", configFile, settings.encryptKey);
        TakeString(config, "saveIV", configFile, settings.encryptIV);
      }
    }
  }
  ApplySaveCipherEnvironment(settings);
  return settings;
}

}  // namespace Core
