// GameSettingsService: every switch sets, announces and saves, every time.

#include "core/persistence/records.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "core/settings/game_settings_service.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Core::GameSettingsService;
using Core::SettingsData;

struct Switch {
  const char* name;
  void (GameSettingsService::*set)(bool);
  bool (GameSettingsService::*get)() const;
  engine::Event<bool> GameSettingsService::*event;
  bool SettingsData::*field;
};

const std::vector<Switch> kSwitches = {
    {"music", &GameSettingsService::SwitchMusic, &GameSettingsService::MusicIsOn, &GameSettingsService::OnMusicSet,
     &SettingsData::IsMusic},
    {"sounds", &GameSettingsService::SwitchSounds, &GameSettingsService::SoundsAreOn,
     &GameSettingsService::OnSoundSet, &SettingsData::IsSound},
    {"vibration", &GameSettingsService::SwitchVibration, &GameSettingsService::VibrationIsOn,
     &GameSettingsService::OnVibrationSet, &SettingsData::IsVibration},
};

std::shared_ptr<SettingsData> Stored(const std::string& path) {
  return std::dynamic_pointer_cast<SettingsData>(Core::save_file::Read({}, path));
}

TEST(GameSettingsService, EverySwitchSetsAnnouncesAndSavesAlsoWhenUnchanged) {
  for (const Switch& s : kSwitches) {
    SCOPED_TRACE(s.name);
    tarvix_test::TempDataFolder folder;
    Core::SaveLoadService saveLoad;
    Core::SessionProgressService progress(saveLoad);
    GameSettingsService settings(progress);
    settings.Initialize();
    std::vector<std::string> heard;
    for (const Switch& other : kSwitches) {
      (settings.*other.event).Add([&heard, &other](bool on) { heard.push_back(std::string(other.name) + (on ? " on" : " off")); });
    }
    ASSERT_TRUE((settings.*s.get)());

    // Already on: still announced and saved.
    std::filesystem::remove(folder.Settings());
    (settings.*s.set)(true);
    EXPECT_EQ(heard, std::vector<std::string>{std::string(s.name) + " on"});
    EXPECT_TRUE(std::filesystem::exists(folder.Settings()));

    (settings.*s.set)(false);
    EXPECT_FALSE((settings.*s.get)());
    EXPECT_EQ(heard.back(), std::string(s.name) + " off");
    EXPECT_EQ(heard.size(), 2u) << "only this switch's event";
    const auto stored = Stored(folder.Settings());
    for (const Switch& other : kSwitches) EXPECT_EQ((*stored).*other.field, &other == &s ? false : true) << other.name;

    // Off stays off after a restart.
    Core::SaveLoadService restarted;
    Core::SessionProgressService restartedProgress(restarted);
    GameSettingsService again(restartedProgress);
    again.Initialize();
    EXPECT_FALSE((again.*s.get)());
  }
}

TEST(GameSettingsService, StartsFromACopyAndAfterSavingItsRecordIsTheLiveOne) {
  tarvix_test::TempDataFolder folder;
  Core::SaveLoadService saveLoad;
  Core::SessionProgressService progress(saveLoad);
  GameSettingsService settings(progress);
  settings.Initialize();
  const auto liveBefore = saveLoad.SettingsData;

  settings.SwitchSounds(false);
  EXPECT_NE(saveLoad.SettingsData, liveBefore);
  EXPECT_TRUE(liveBefore->IsSound) << "the record read at Initialize was a copy";
  EXPECT_FALSE(saveLoad.SettingsData->IsSound);

  // The service keeps handing over its own object: a later switch changes the live record too.
  const auto live = saveLoad.SettingsData;
  settings.SwitchMusic(false);
  EXPECT_EQ(saveLoad.SettingsData, live);
  EXPECT_FALSE(live->IsMusic);
}

}  // namespace
