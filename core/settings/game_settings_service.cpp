#include "core/settings/game_settings_service.h"

namespace Core {

void GameSettingsService::Initialize() { _settingsData = _sessionProgressService.SettingsLocalData(); }

void GameSettingsService::SwitchMusic(bool isMusic) { Switch(&SettingsData::IsMusic, OnMusicSet, isMusic); }
void GameSettingsService::SwitchSounds(bool isSound) { Switch(&SettingsData::IsSound, OnSoundSet, isSound); }
void GameSettingsService::SwitchVibration(bool isVibration) {
  Switch(&SettingsData::IsVibration, OnVibrationSet, isVibration);
}

void GameSettingsService::Switch(bool SettingsData::*field, const engine::Event<bool>& event, bool value) {
  (*_settingsData).*field = value;
  if (!event.Empty()) event.Raise(value);
  SaveSettings();
}

void GameSettingsService::SaveSettings() { _sessionProgressService.SetSettingsLocalData(_settingsData); }

}  // namespace Core
