// SaveLoadService and SessionProgressService over a temporary data folder:
// what loading, resetting and every write leave in memory, in the log and on disk.

#include "core/persistence/save_cipher_settings.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "engine/core/log.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Core::GameData;
using Core::SaveCipherSettings;
using Core::SaveLoadService;
using Core::SessionProgressService;
using Core::SettingsData;
using engine::log::Level;
using tarvix_test::ReadBytes;
using tarvix_test::TempDataFolder;
using tarvix_test::VectorFile;
using tarvix_test::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kLoadFailed = "Failed to load data!";
constexpr const char* kSaveFailed = "Failed to save data!";

std::shared_ptr<GameData> StoredProgress(const std::string& path, const SaveCipherSettings& cipher = {}) {
  return std::dynamic_pointer_cast<GameData>(Core::save_file::Read(cipher, path));
}
std::shared_ptr<SettingsData> StoredSettings(const std::string& path, const SaveCipherSettings& cipher = {}) {
  return std::dynamic_pointer_cast<SettingsData>(Core::save_file::Read(cipher, path));
}

std::uint64_t Inode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(SaveLoadService, FirstStartCreatesBothFilesWithTheDefaults) {
  TempDataFolder folder;
  engine::log::LogCapture log;
  SaveLoadService service;

  EXPECT_EQ(log.Texts(Level::Warning), (std::vector<std::string>{kLoadFailed, kLoadFailed}));
  EXPECT_TRUE(log.Texts(Level::Error).empty());
  EXPECT_EQ(service.ProgressPath(), folder.Path() + "/Progress.gd");
  EXPECT_EQ(service.SettingsPath(), folder.Path() + "/Setting.gd");
  // The defaults, written exactly as the reference files hold them.
  EXPECT_EQ(ReadBytes(folder.Progress()), ReadBytes(VectorFile("progress_0_0_0.gd")));
  EXPECT_EQ(ReadBytes(folder.Settings()), ReadBytes(VectorFile("settings_true_true_true.gd")));
  ASSERT_TRUE(service.GameData && service.GameData->TarvixData && service.SettingsData);
  EXPECT_EQ(service.GameData->CoinsCount, 0);
  EXPECT_TRUE(service.SettingsData->IsMusic && service.SettingsData->IsSound && service.SettingsData->IsVibration);
  EXPECT_FALSE(std::filesystem::exists(folder.Progress() + ".tmp"));

  // The next start loads what the first one wrote, without a warning.
  engine::log::LogCapture second;
  SaveLoadService again;
  EXPECT_TRUE(second.Entries().empty());
}

TEST(SaveLoadService, AFileThatDoesNotLoadIsReplacedByDefaultsAndTheOtherIsKept) {
  const Bytes settingsVector = ReadBytes(VectorFile("settings_true_true_true.gd"));
  const Bytes progressVector = ReadBytes(VectorFile("progress_0_0_0.gd"));
  struct Case {
    const char* what;
    Bytes progress;
  };
  const std::vector<Case> cases = {
      {"a settings record in the progress file", settingsVector},
      {"an empty file", {}},
      {"a truncated file", Bytes(progressVector.begin(), progressVector.begin() + 48)},
      {"garbage", Bytes(100, 0xab)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataFolder folder;
    WriteBytes(folder.Progress(), c.progress);
    // The settings file holds non-default switches, which must survive.
    SettingsData kept;
    kept.IsSound = false;
    ASSERT_TRUE(Core::save_file::Write(kept, {}, folder.Settings()));

    engine::log::LogCapture log;
    SaveLoadService service;
    EXPECT_EQ(log.Texts(Level::Warning), std::vector<std::string>{kLoadFailed});
    EXPECT_EQ(ReadBytes(folder.Progress()), progressVector) << "the bad file is rewritten with the defaults";
    EXPECT_FALSE(service.SettingsData->IsSound);
  }
}

TEST(SaveLoadService, AFileWrittenWithAnotherKeyIsReplacedUnderTheConfiguredKey) {
  TempDataFolder folder;
  const SaveCipherSettings other{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "0123456789ABCDEF"};
  GameData rich;
  rich.CoinsCount = 500;
  ASSERT_TRUE(Core::save_file::Write(rich, other, folder.Progress()));

  engine::log::LogCapture log;
  SaveLoadService service;  // the default key
  EXPECT_EQ(log.Texts(Level::Warning), (std::vector<std::string>{kLoadFailed, kLoadFailed}));
  EXPECT_EQ(service.GameData->CoinsCount, 0);
  EXPECT_EQ(StoredProgress(folder.Progress())->CoinsCount, 0);
  EXPECT_EQ(StoredProgress(folder.Progress(), other), nullptr);

  // And with that key configured, its own files load.
  SaveLoadService keyed(other);
  EXPECT_EQ(keyed.GameData->CoinsCount, 0);
  SessionProgressService(keyed).SetCoinsCount(77);
  EXPECT_EQ(SaveLoadService(other).GameData->CoinsCount, 77);
}

TEST(SaveLoadService, AStoredNullTarvixDataLoadsAsAFreshRecord) {
  TempDataFolder folder;
  std::filesystem::copy_file(VectorFile("progress_42_nulltarvix.gd"), folder.Progress());
  engine::log::LogCapture log;
  SaveLoadService service;
  EXPECT_EQ(log.Texts(Level::Warning), std::vector<std::string>{kLoadFailed}) << "only the missing settings file";
  EXPECT_EQ(service.GameData->CoinsCount, 42);
  ASSERT_NE(service.GameData->TarvixData, nullptr);
  EXPECT_EQ(service.GameData->TarvixData->LevelsCompleted, 0);
  EXPECT_EQ(SessionProgressService(service).TarvixData()->LevelsCompleted, 0);
}

TEST(SaveLoadService, BadCipherSettingsFailEveryLoadAndSave) {
  TempDataFolder folder;
  engine::log::LogCapture log;
  SaveLoadService service({"short key", "WLXQZRPTYUJSKMNV"});
  EXPECT_EQ(log.Texts(Level::Warning), (std::vector<std::string>{kLoadFailed, kLoadFailed}));
  EXPECT_EQ(log.Texts(Level::Error), (std::vector<std::string>{kSaveFailed, kSaveFailed}));
  EXPECT_EQ(service.GameData->CoinsCount, 0) << "the defaults stand in memory";
  EXPECT_FALSE(std::filesystem::exists(folder.Progress()));
  for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find("short key"), std::string::npos);
}

TEST(SaveLoadService, AFailedSaveLogsAnErrorKeepsTheValueAndLeavesTheOldFileWhole) {
  TempDataFolder folder;
  SaveLoadService service;
  SessionProgressService progress(service);
  progress.SetCoinsCount(10);
  const Bytes before = ReadBytes(folder.Progress());

  // A folder where the temporary file must go makes the write fail at its start.
  std::filesystem::create_directory(folder.Progress() + ".tmp");
  engine::log::LogCapture log;
  progress.SetCoinsCount(11);
  EXPECT_EQ(log.Texts(Level::Error), std::vector<std::string>{kSaveFailed});
  EXPECT_EQ(progress.CoinsCount(), 11);
  EXPECT_EQ(ReadBytes(folder.Progress()), before);

  // No retry; the next change saves the whole record again.
  std::filesystem::remove(folder.Progress() + ".tmp");
  progress.SetCoinsCount(12);
  EXPECT_EQ(StoredProgress(folder.Progress())->CoinsCount, 12);
}

TEST(SessionProgressService, ReadsGiveCopiesAndWritesHandOverTheObjectAndSave) {
  TempDataFolder folder;
  SaveLoadService service;
  SessionProgressService progress(service);

  // Two reads, two distinct copies; changing one touches neither the live record nor the file.
  const auto first = progress.TarvixData();
  const auto second = progress.TarvixData();
  EXPECT_NE(first, second);
  EXPECT_NE(first, service.GameData->TarvixData);
  first->LevelsCompleted = 5;
  EXPECT_EQ(service.GameData->TarvixData->LevelsCompleted, 0);
  EXPECT_EQ(StoredProgress(folder.Progress())->TarvixData->LevelsCompleted, 0);
  EXPECT_EQ(second->LevelsCompleted, 0);

  // Writing it back makes that very object live and saves.
  progress.SetTarvixData(first);
  EXPECT_EQ(service.GameData->TarvixData, first);
  EXPECT_EQ(StoredProgress(folder.Progress())->TarvixData->LevelsCompleted, 5);

  const auto settings = progress.SettingsLocalData();
  EXPECT_NE(settings, service.SettingsData);
  settings->IsMusic = false;
  EXPECT_TRUE(StoredSettings(folder.Settings())->IsMusic);
  progress.SetSettingsLocalData(settings);
  EXPECT_EQ(service.SettingsData, settings);
  EXPECT_FALSE(StoredSettings(folder.Settings())->IsMusic);

  // A null write is refused: the live records are never null.
  engine::log::LogCapture log;
  progress.SetTarvixData(nullptr);
  progress.SetSettingsLocalData(nullptr);
  EXPECT_EQ(log.Texts(Level::Error).size(), 2u);
  EXPECT_EQ(service.GameData->TarvixData, first);
  EXPECT_EQ(service.SettingsData, settings);
}

TEST(SessionProgressService, EveryWriteRewritesTheFileEvenWhenNothingChanged) {
  TempDataFolder folder;
  SaveLoadService service;
  SessionProgressService progress(service);
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"CoinsCount", [&] { progress.SetCoinsCount(progress.CoinsCount()); }},
      {"TarvixData", [&] { progress.SetTarvixData(progress.TarvixData()); }},
      {"SettingsLocalData", [&] { progress.SetSettingsLocalData(progress.SettingsLocalData()); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    const std::string path = std::string(what) == "SettingsLocalData" ? folder.Settings() : folder.Progress();
    const Bytes before = ReadBytes(path);
    const std::uint64_t inode = Inode(path);
    write();
    EXPECT_NE(Inode(path), inode) << "a new file was renamed into place";
    EXPECT_EQ(ReadBytes(path), before);
  }
}

TEST(SaveCipherSettings, DefaultsThenConfigFileThenEnvironment) {
  TempDataFolder folder;
  const std::string config = folder.Path() + "/config.json";
  ::unsetenv("TARVIX_SAVE_KEY");
  ::unsetenv("TARVIX_SAVE_IV");

  EXPECT_EQ(Core::LoadSaveCipherSettings().encryptKey, "TQZWLRKPNMXVJSUYRZQTWKLPXMNVYJSU");
  EXPECT_EQ(Core::LoadSaveCipherSettings(config).encryptIV, "WLXQZRPTYUJSKMNV") << "a missing file is fine";

  {
    std::ofstream(config) << R"({"saveKey": "K0123456789012345678901234567890", "other": 1})";
  }
  auto fromFile = Core::LoadSaveCipherSettings(config);
  EXPECT_EQ(fromFile.encryptKey, "K0123456789012345678901234567890");
  EXPECT_EQ(fromFile.encryptIV, "WLXQZRPTYUJSKMNV");

  ::setenv("TARVIX_SAVE_IV", "IV34567890123456", 1);
  ::setenv("TARVIX_SAVE_KEY", "", 1);  // empty: not set
  auto fromEnv = Core::LoadSaveCipherSettings(config);
  EXPECT_EQ(fromEnv.encryptKey, "K0123456789012345678901234567890");
  EXPECT_EQ(fromEnv.encryptIV, "IV34567890123456");
  ::unsetenv("TARVIX_SAVE_IV");
  ::unsetenv("TARVIX_SAVE_KEY");

  // A broken file or a wrongly typed value is reported without its contents.
  for (const char* text : {R"({"saveKey": "SECRETSECRETSECRET)", R"({"saveKey": ["SECRETSECRETSECRET"]})"}) {
    std::ofstream(config, std::ios::trunc) << text;
    engine::log::LogCapture log;
    EXPECT_EQ(Core::LoadSaveCipherSettings(config).encryptKey, "TQZWLRKPNMXVJSUYRZQTWKLPXMNVYJSU");
    ASSERT_EQ(log.Texts(Level::Warning).size(), 1u);
    EXPECT_EQ(log.Texts(Level::Warning)[0].find("SECRET"), std::string::npos) << log.Texts(Level::Warning)[0];
  }
}

}  // namespace
