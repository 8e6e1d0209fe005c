#pragma once
// GameSettingsService: the music, sound and vibration switches. It starts
// from a copy of the stored settings (Initialize); every Switch* call sets the
// switch, announces the new value to its event and saves the settings file,
// also when the value did not change. After its first save the live settings
// record is this service's own object.
//
// Lifecycle: one per run, created by the project-wide installer over the
// run's SessionProgressService (which must outlive it); Initialize once
// before any client reads a switch. Main thread only.

#include "core/persistence/records.h"
#include "core/persistence/session_progress_service.h"
#include "core/runtime/initializable.h"
#include "engine/core/event.h"

#include <memory>

namespace Core {

class GameSettingsService final : public IInitializable {
 public:
  explicit GameSettingsService(SessionProgressService& sessionProgressService)
      : _sessionProgressService(sessionProgressService) {}
  GameSettingsService(const GameSettingsService&) = delete;
  GameSettingsService& operator=(const GameSettingsService&) = delete;

  engine::Event<bool> OnMusicSet;
  engine::Event<bool> OnSoundSet;
  engine::Event<bool> OnVibrationSet;

  // _settingsData := a copy of the stored settings.
  void Initialize() override;

  bool MusicIsOn() const { return _settingsData->IsMusic; }
  bool SoundsAreOn() const { return _settingsData->IsSound; }
  bool VibrationIsOn() const { return _settingsData->IsVibration; }

  void SwitchMusic(bool isMusic);
  void SwitchSounds(bool isSound);
  void SwitchVibration(bool isVibration);
  // Makes this service's record the live settings and saves the settings file.
  void SaveSettings();

 private:
  void Switch(bool SettingsData::*field, const engine::Event<bool>& event, bool value);

  SessionProgressService& _sessionProgressService;
  // The defaults until Initialize, so that an early read is defined.
  std::shared_ptr<SettingsData> _settingsData = std::make_shared<SettingsData>();
};

}  // namespace Core
