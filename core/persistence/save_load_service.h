#pragma once
// SaveLoadService owns the two live records (progress and settings), the two
// file paths and the cipher settings for the whole run. Its constructor loads
// both files, progress first; a file that does not load is replaced by the
// record's defaults, which are saved at once. Nothing reloads the records and
// nothing saves on exit: every change is saved by SessionProgressService when
// it is made.
//
// Lifecycle: one per run, created by the project-wide installer before any
// client; main thread only; file input and output block the caller.

#include "core/persistence/records.h"
#include "core/persistence/save_cipher_settings.h"
#include "core/persistence/save_load_serializer.h"

#include <memory>
#include <string>

namespace Core {

class SaveLoadService {
 public:
  // Loads both files from the data folder (engine::platform::DataFolder()).
  explicit SaveLoadService(SaveCipherSettings cipher = {});
  SaveLoadService(const SaveLoadService&) = delete;
  SaveLoadService& operator=(const SaveLoadService&) = delete;

  // The live records; never null after construction.
  std::shared_ptr<Core::GameData> GameData;
  std::shared_ptr<Core::SettingsData> SettingsData;

  void LoadGame();
  void LoadSettings();
  void ResetProgress();
  void ResetSettings();
  void SaveProgress();
  void SaveSettings();

  const std::string& ProgressPath() const { return _progressPath; }
  const std::string& SettingsPath() const { return _settingsPath; }

 private:
  static constexpr const char* _progressPartPath = "/Progress.gd";
  static constexpr const char* _settingsPartPath = "/Setting.gd";

  std::string _encryptKey;
  std::string _encryptIV;
  SaveLoadSerializer _saveLoadSerializer;
  std::string _progressPath;
  std::string _settingsPath;
};

}  // namespace Core
