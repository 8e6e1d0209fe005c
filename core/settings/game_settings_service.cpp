/*
 * Keeps the player's switches in two stores: music, sound and vibration go through Switch into the
 * settings record, while the aim guide goes to its own small text file. Both paths change the
 * value first, raise the event next and save last, so listeners run before the save. Until
 * Initialize has run, _options is null and an aim guide switch is not written.
 */
#include "core/settings/game_settings_service.h"

#include <cctype>
#include <string>
#include <string_view>

namespace Core {

bool ParseAimGuideOption(std::string_view text, bool& aimGuide) {
  // The one record this file holds: {"aimGuide": true|false}, spaces anywhere.
  auto skip = [&](std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
    return at;
  };
  // Steps over spaces, then consumes word if it comes next. On a mismatch only the spaces are
  // consumed, so "true" can fail and "false" be tried from the same place.
  auto take = [&](std::size_t& at, std::string_view word) {
    at = skip(at);
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  };
  std::size_t at = 0;
  if (!take(at, "{") || !take(at, "\"aimGuide\"") || !take(at, ":")) return false;
  bool value = false;
  if (take(at, "true")) {
    value = true;
  } else if (!take(at, "false")) {
    return false;
  }
  if (!take(at, "}") || skip(at) != text.size()) return false;
  // Written only after the closing brace and the end of the text are confirmed, so a refused
  // record leaves the caller's value alone.
  aimGuide = value;
  return true;
}

void GameSettingsService::Initialize() {
  _settingsData = _sessionProgressService.SettingsLocalData();
  _options = std::make_unique<PlayerSideFile>(kOptionsFile, 1024);
  _aimGuide = false;
  _options->Load([this](std::string_view text) -> std::string {
    return ParseAimGuideOption(text, _aimGuide) ? "" : "not an options record ({\"aimGuide\": true or false})";
  });
}

void GameSettingsService::SwitchAimGuide(bool isOn) {
  _aimGuide = isOn;
  if (!OnAimGuideSet.Empty()) OnAimGuideSet.Raise(isOn);
  if (_options) _options->Save(isOn ? "{\"aimGuide\": true}\n" : "{\"aimGuide\": false}\n");
}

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
