/*
 * Keeps progress and settings in memory and on disk by the same steps for each: load, settle a
 * failed load, fall back to defaults. A load sets the path and the write flag that later saves
 * depend on. A reset swaps in a new default record and goes through the save method, so the flag
 * governs that write too.
 */
#include "core/persistence/save_load_service.h"

#include "engine/platform/data_folder.h"

namespace Core {

SaveLoadService::SaveLoadService(SaveCipherSettings cipher)
    : _encryptKey(std::move(cipher.encryptKey)),
      _encryptIV(std::move(cipher.encryptIV)),
      _cipherProblem(std::move(cipher.problem)) {
  LoadGame();
  LoadSettings();
}

SaveCipherSettings SaveLoadService::Cipher() const { return {_encryptKey, _encryptIV, _cipherProblem}; }

void SaveLoadService::LoadGame() {
  _progressPath = engine::platform::DataFolder() + _progressPartPath;
  auto loaded = _saveLoadSerializer.LoadWithOutcome<Core::GameData>(Cipher(), _progressPath);
  GameData = std::move(loaded.record);
  // This must come before ResetProgress, which saves at once: SaveProgress checks this flag, and
  // with its initial false the defaults would not reach the disk.
  _progressWritable = SettleFailedLoad(_progressPath, loaded.outcome, loaded.reason, /*warnIfMissing=*/true);
  if (!GameData) ResetProgress();
}

void SaveLoadService::LoadSettings() {
  _settingsPath = engine::platform::DataFolder() + _settingsPartPath;
  auto loaded = _saveLoadSerializer.LoadWithOutcome<Core::SettingsData>(Cipher(), _settingsPath);
  SettingsData = std::move(loaded.record);
  _settingsWritable = SettleFailedLoad(_settingsPath, loaded.outcome, loaded.reason, /*warnIfMissing=*/true);
  if (!SettingsData) ResetSettings();
}

void SaveLoadService::ResetProgress() {
  GameData = std::make_shared<Core::GameData>();
  SaveProgress();
}

void SaveLoadService::ResetSettings() {
  SettingsData = std::make_shared<Core::SettingsData>();
  SaveSettings();
}

void SaveLoadService::SaveProgress() {
  if (_progressWritable) _saveLoadSerializer.Save(*GameData, Cipher(), _progressPath);
}

void SaveLoadService::SaveSettings() {
  if (_settingsWritable) _saveLoadSerializer.Save(*SettingsData, Cipher(), _settingsPath);
}

}  // namespace Core
