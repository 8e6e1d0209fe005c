#pragma once
// SaveLoadService owns the two live records (progress and settings), the two
// file paths and the cipher settings for the whole run. Its constructor loads
// both files, progress first. A file that does not load leaves the record at
// its defaults, and what happens to the file follows damaged_file.h: a
// missing one is written at once; a corrupt one is moved aside first and
// then written; an unreadable one (or both, when the cipher settings carry a
// problem) is never written during this run, so every save of it is skipped
// and the change stays in memory. Each failed load logs one warning that
// starts "Failed to load data!" and names the file and the reason. Nothing
// reloads the records and nothing saves on exit: every change is saved by
// SessionProgressService when it is made.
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
  // Whether this run may write each file (false after an unreadable load).
  bool ProgressWritable() const { return _progressWritable; }
  bool SettingsWritable() const { return _settingsWritable; }

 private:
  static constexpr const char* _progressPartPath = "/Progress.gd";
  static constexpr const char* _settingsPartPath = "/Setting.gd";

  std::string _encryptKey;
  std::string _encryptIV;
  std::string _cipherProblem;
  SaveLoadSerializer _saveLoadSerializer;
  std::string _progressPath;
  std::string _settingsPath;
  bool _progressWritable = false;
  bool _settingsWritable = false;

  SaveCipherSettings Cipher() const;
};

}  // namespace Core
