#include "core/persistence/save_cipher_settings.h"

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_access.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace Core {
namespace {

void Distrust(SaveCipherSettings& settings, std::string why) {
  engine::log::Warning("{}; the saves are left alone this run", why);
  if (settings.problem.empty()) settings.problem = std::move(why);
}

// Replaces `target` with the string member `name` of `config`, if present.
// A member of another type is reported by name only: its value may be a key.
void TakeString(const nlohmann::json& config, const char* name, const std::string& file, std::string& target,
                SaveCipherSettings& settings) {
  const auto it = config.find(name);
  if (it == config.end()) return;
  if (!it->is_string()) return Distrust(settings, "Config file " + file + ": \"" + name + "\" must be a string");
  if (it->get_ref<const std::string&>().empty()) {
    return Distrust(settings, "Config file " + file + ": \"" + name + "\" is empty");
  }
  target = it->get<std::string>();
}

void TakeEnvironment(const char* name, std::string& target, SaveCipherSettings& settings) {
  const char* value = std::getenv(name);
  if (value == nullptr) return;
  if (*value == '\0') return Distrust(settings, std::string(name) + " is set but empty");
  target = value;
}

}  // namespace

namespace {

// The environment step alone, applied over `settings`.
void ApplySaveCipherEnvironment(SaveCipherSettings& settings) {
  TakeEnvironment("TARVIX_SAVE_KEY", settings.encryptKey, settings);
  TakeEnvironment("TARVIX_SAVE_IV", settings.encryptIV, settings);
}

}  // namespace

SaveCipherSettings LoadSaveCipherSettings(const std::string& configFile) {
  SaveCipherSettings settings;
  if (!configFile.empty()) {
    const engine::platform::FileRead file = engine::platform::ReadFile(configFile, kMaxConfigFileBytes);
    if (file.Unreadable()) {
      Distrust(settings, "Config file " + configFile + " cannot be read (" + file.reason + ")");
    } else if (file.Ok()) {
      // Parse without exceptions so that a parse error message, which may
      // quote the file's text, never reaches the log.
      const nlohmann::json config = nlohmann::json::parse(file.Text(), nullptr, /*allow_exceptions=*/false);
      if (config.is_discarded() || !config.is_object()) {
        Distrust(settings, "Config file " + configFile + " is not a JSON object");
      } else {
        TakeString(config, "saveKey", configFile, settings.encryptKey, settings);
        TakeString(config, "saveIV", configFile, settings.encryptIV, settings);
      }
    }
  }
  ApplySaveCipherEnvironment(settings);
  return settings;
}

SaveCipherSettings LoadGameSaveCipherSettings() {
  return LoadSaveCipherSettings(engine::platform::DataFolder() + "/config.json");
}

}  // namespace Core
