#include "core/persistence/save_load_service.h"

#include "engine/platform/data_folder.h"

namespace Core {

SaveLoadService::SaveLoadService(SaveCipherSettings cipher)
    : _encryptKey(std::move(cipher.encryptKey)), _encryptIV(std::move(cipher.encryptIV)) {
  LoadGame();
  LoadSettings();
}

void SaveLoadService::LoadGame() {
  _progressPath = engine::platform::DataFolder() + _progressPartPath;
  GameData = _saveLoadSerializer.Load<Core::GameData>(_encryptKey, _encryptIV, _progressPath);
  if (!GameData) ResetProgress();
}

void SaveLoadService::LoadSettings() {
  _settingsPath = engine::platform::DataFolder() + _settingsPartPath;
  SettingsData = _saveLoadSerializer.Load<Core::SettingsData>(_encryptKey, _encryptIV, _settingsPath);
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

void SaveLoadService::SaveProgress() { _saveLoadSerializer.Save(*GameData, _encryptKey, _encryptIV, _progressPath); }

void SaveLoadService::SaveSettings() {
  _saveLoadSerializer.Save(*SettingsData, _encryptKey, _encryptIV, _settingsPath);
}

}  // namespace Core
