// GameSettingsService: every switch sets, announces and saves, every time.

#include "core/persistence/records.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "core/settings/game_settings_service.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Core::GameSettingsService;
using Core::SettingsData;

// One row per on/off setting, held as member pointers so a single loop body can drive all of them.
// The first two are member functions and are called as (settings.*s.set)(true); the last two are
// data members and are reached as settings.*s.event and (*stored).*s.field.
struct Switch {
  const char* name;
  void (GameSettingsService::*set)(bool);
  bool (GameSettingsService::*get)() const;
  engine::Event<bool> GameSettingsService::*event;
  bool SettingsData::*field;
};

// The names serve twice: as the trace label of a failing round and as the first word of the
// entries in "heard". A new switch needs only a row here to run through the whole test, provided
// it starts on.
const std::vector<Switch> kSwitches = {
    {"music", &GameSettingsService::SwitchMusic, &GameSettingsService::MusicIsOn, &GameSettingsService::OnMusicSet,
     &SettingsData::IsMusic},
    {"sounds", &GameSettingsService::SwitchSounds, &GameSettingsService::SoundsAreOn,
     &GameSettingsService::OnSoundSet, &SettingsData::IsSound},
    {"vibration", &GameSettingsService::SwitchVibration, &GameSettingsService::VibrationIsOn,
     &GameSettingsService::OnVibrationSet, &SettingsData::IsVibration},
};

// Reads the file itself instead of asking a service, so the result is what is on disk and not a
// record held in memory. The cast gives null when the file holds another kind of record.
std::shared_ptr<SettingsData> Stored(const std::string& path) {
  return std::dynamic_pointer_cast<SettingsData>(Core::save_file::Read({}, path));
}

TEST(GameSettingsService, EverySwitchSetsAnnouncesAndSavesAlsoWhenUnchanged) {
  for (const Switch& s : kSwitches) {
    SCOPED_TRACE(s.name);
    // Declared before the services, so it is set up first and torn down last, and each switch gets
    // its own folder.
    tarvix_test::TempDataFolder folder;
    Core::SaveLoadService saveLoad;
    Core::SessionProgressService progress(saveLoad);
    GameSettingsService settings(progress);
    settings.Initialize();
    std::vector<std::string> heard;
    // All three events are subscribed, not only the one under test, so a setter that also raised a
    // neighbour's event would add an entry to "heard".
    for (const Switch& other : kSwitches) {
      (settings.*other.event).Add([&heard, &other](bool on) { heard.push_back(std::string(other.name) + (on ? " on" : " off")); });
    }
    // The next step sets the value to on again, which is an unchanged value only if the switch
    // starts on.
    ASSERT_TRUE((settings.*s.get)());

    // Already on: still announced and saved.
    std::filesystem::remove(folder.Settings());
    (settings.*s.set)(true);
    EXPECT_EQ(heard, std::vector<std::string>{std::string(s.name) + " on"});
    // The file was removed just before the call, so only that call can have brought it back.
    EXPECT_TRUE(std::filesystem::exists(folder.Settings()));

    (settings.*s.set)(false);
    EXPECT_FALSE((settings.*s.get)());
    EXPECT_EQ(heard.back(), std::string(s.name) + " off");
    EXPECT_EQ(heard.size(), 2u) << "only this switch's event";
    const auto stored = Stored(folder.Settings());
    // Rows are told apart by address. In the music round IsMusic must be false while IsSound and
    // IsVibration stay true.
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
  // This shared pointer keeps the old record alive after the service has put another in its place,
  // so it can still be inspected below.
  const auto liveBefore = saveLoad.SettingsData;

  settings.SwitchSounds(false);
  // Compares the pointers, not the contents: the first save swaps in another object.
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

namespace {

// Binary mode keeps the bytes as they are on disk, with no newline translation. A file that can't
// be opened gives an empty string.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The aim guide is off until turned on, lives in its own options file (the
// encrypted settings record is not touched, so it stays byte-compatible),
// comes back at the next start, and a damaged file is set aside, not lost.
TEST(GameSettingsService, AimGuideKeepsItsOwnFileAndTheSettingsRecordUntouched) {
  tarvix_test::TempDataFolder folder;
  const std::filesystem::path options = std::filesystem::path(folder.Path()) / GameSettingsService::kOptionsFile;
  {
    // Each block stands for one run of the program: its services end at the closing brace, and the
    // next block knows only what the files hold.
    Core::SaveLoadService saveLoad;
    Core::SessionProgressService progress(saveLoad);
    GameSettingsService settings(progress);
    settings.Initialize();
    EXPECT_FALSE(settings.AimGuideIsOn());
    settings.SwitchMusic(false);  // a settings record on disk to compare
    const std::string record = Slurp(folder.Settings());
    std::vector<bool> heard;
    settings.OnAimGuideSet.Add([&](bool on) { heard.push_back(on); });
    settings.SwitchAimGuide(true);
    EXPECT_EQ(heard, std::vector<bool>{true});
    // The whole text is compared, so the spacing and the final newline are part of the format.
    EXPECT_EQ(Slurp(options), "{\"aimGuide\": true}\n");
    EXPECT_EQ(Slurp(folder.Settings()), record) << "the encrypted record is not rewritten";
  }
  {
    Core::SaveLoadService saveLoad;
    Core::SessionProgressService progress(saveLoad);
    GameSettingsService settings(progress);
    settings.Initialize();
    EXPECT_TRUE(settings.AimGuideIsOn()) << "kept across runs";
  }
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next services read it.
  std::ofstream(options, std::ios::trunc) << "{\"aimGuide\": maybe}";
  {
    Core::SaveLoadService saveLoad;
    Core::SessionProgressService progress(saveLoad);
    GameSettingsService settings(progress);
    settings.Initialize();
    EXPECT_FALSE(settings.AimGuideIsOn()) << "a damaged file gives the default";
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      // Accepts a name that begins with "options.json" but isn't the options file itself, so the
      // test doesn't depend on which suffix is added.
      setAside = setAside || (name != GameSettingsService::kOptionsFile && name.rfind("options.json", 0) == 0);
    }
    EXPECT_TRUE(setAside) << "the damaged file is moved aside next to itself";
    // The guide is already off here, yet the switch must still write a new file.
    settings.SwitchAimGuide(false);
    EXPECT_EQ(Slurp(options), "{\"aimGuide\": false}\n");
  }
}

TEST(GameSettingsService, AimGuideOptionText) {
  struct Row {
    const char* text;
    bool parses;
    bool on;
  };
  const Row rows[] = {
      {"{\"aimGuide\": true}\n", true, true},  {" { \"aimGuide\" :false } ", true, false},
      {"{\"aimGuide\": 1}", false, false},     {"{\"aimGuide\": true", false, false},
      {"{\"aimGuide\": true} x", false, false}, {"", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Starts false, so the rows that don't parse also check that a failed parse doesn't turn the
    // value on.
    bool on = false;
    EXPECT_EQ(Core::ParseAimGuideOption(row.text, on), row.parses);
    EXPECT_EQ(on, row.on);
  }
}

}  // namespace
