#pragma once
// GameSettingsService: the music, sound and vibration switches. It starts
// from a copy of the stored settings (Initialize); every Switch* call sets the
// switch, announces the new value to its event and saves the settings file,
// also when the value did not change. After its first save the live settings
// record is this service's own object.
//
// The aim guide (the first reflection of the aim drawn as a dashed stub) is
// a per-player option the encrypted settings record has no field for: it
// lives in "options.json" in the data folder ({"aimGuide": true}), read at
// Initialize and rewritten whole on every switch, under the save files'
// rules (PlayerSideFile: atomic writes; an unreadable file is left alone
// for the run, a corrupt one moved aside). Off until the player turns it on.
//
// Lifecycle: one per run, created by the project-wide installer over the
// run's SessionProgressService (which must outlive it); Initialize once
// before any client reads a switch. Main thread only.

#include "core/persistence/player_side_file.h"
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
  engine::Event<bool> OnAimGuideSet;

  static constexpr const char* kOptionsFile = "options.json";

  // _settingsData := a copy of the stored settings.
  void Initialize() override;

  bool MusicIsOn() const { return _settingsData->IsMusic; }
  bool SoundsAreOn() const { return _settingsData->IsSound; }
  bool VibrationIsOn() const { return _settingsData->IsVibration; }
  bool AimGuideIsOn() const { return _aimGuide; }

  void SwitchMusic(bool isMusic);
  void SwitchSounds(bool isSound);
  void SwitchVibration(bool isVibration);
  // Sets the aim guide, announces it and writes the options file.
  void SwitchAimGuide(bool isOn);
  // Makes this service's record the live settings and saves the settings file.
  void SaveSettings();

 private:
  void Switch(bool SettingsData::*field, const engine::Event<bool>& event, bool value);

  SessionProgressService& _sessionProgressService;
  // The defaults until Initialize, so that an early read is defined.
  std::shared_ptr<SettingsData> _settingsData = std::make_shared<SettingsData>();
  std::unique_ptr<PlayerSideFile> _options;  // made at Initialize, in the data folder of that moment
  bool _aimGuide = false;
};

// The aim guide of an options file's text; false with nothing taken when
// the text is no options record. (Exposed for tests.)
bool ParseAimGuideOption(std::string_view text, bool& aimGuide);

}  // namespace Core
