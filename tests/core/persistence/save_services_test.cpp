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

#include <algorithm>
#include <cstdlib>
#include <fstream>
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

// Runs the services against real files and compares three views of the result: the records in
// memory, the captured log, and the files on disk. A temporary folder has to exist before a
// service is made, because constructing a SaveLoadService already loads both files or replaces
// them with defaults. SessionProgressService then changes the records through that service and
// saves them. The last test covers where the key and IV come from and how a bad source is
// reported.
constexpr const char* kLoadFailed = "Failed to load data!";

// Reads the file afresh, past anything a service holds in memory. The cast gives null when the
// file holds another kind of record.
std::shared_ptr<GameData> StoredProgress(const std::string& path, const SaveCipherSettings& cipher = {}) {
  return std::dynamic_pointer_cast<GameData>(Core::save_file::Read(cipher, path));
}
std::shared_ptr<SettingsData> StoredSettings(const std::string& path, const SaveCipherSettings& cipher = {}) {
  return std::dynamic_pointer_cast<SettingsData>(Core::save_file::Read(cipher, path));
}

// Tells one file from another at the same path: a rename puts a different inode there, while
// rewriting in place keeps the old one. Gives 0 when stat fails.
std::uint64_t Inode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The warnings of a run, each checked to start with the fixed text and to
// name the file it is about.
std::vector<std::string> LoadWarnings(const engine::log::LogCapture& log) {
  std::vector<std::string> warnings = log.Texts(Level::Warning);
  // Searching backwards from position 0 can only match at the start, so this is a starts-with
  // test. The slash after the fixed text demands an absolute path.
  for (const std::string& w : warnings) EXPECT_EQ(w.rfind(std::string(kLoadFailed) + " /", 0), 0u) << w;
  return warnings;
}

// The names in `folder` that start with `prefix`.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Compares the bare name, not the path. An empty prefix matches each entry, directories
    // included.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  // A directory is listed in no fixed order. Sorting makes two listings comparable and puts names
  // that end in a date and time oldest first.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveLoadService, FirstStartCreatesBothFilesWithTheDefaults) {
  TempDataFolder folder;
  // Made before the service, since the constructor does the loading that logs the warnings.
  engine::log::LogCapture log;
  SaveLoadService service;

  const auto warnings = LoadWarnings(log);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find(folder.Progress()), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find(folder.Settings()), std::string::npos) << warnings[1];
  EXPECT_TRUE(log.Texts(Level::Error).empty());
  EXPECT_EQ(service.ProgressPath(), folder.Path() + "/Progress.gd");
  EXPECT_EQ(service.SettingsPath(), folder.Path() + "/Setting.gd");
  // The defaults, written exactly as the reference files hold them.
  EXPECT_EQ(ReadBytes(folder.Progress()), ReadBytes(VectorFile("progress_0_0_0.gd")));
  // Whole files can be compared because key and IV are fixed, so the same record encrypts to the
  // same bytes.
  EXPECT_EQ(ReadBytes(folder.Settings()), ReadBytes(VectorFile("settings_true_true_true.gd")));
  ASSERT_TRUE(service.GameData && service.GameData->TarvixData && service.SettingsData);
  EXPECT_EQ(service.GameData->CoinsCount, 0);
  EXPECT_TRUE(service.SettingsData->IsMusic && service.SettingsData->IsSound && service.SettingsData->IsVibration);
  EXPECT_EQ(NamesStartingWith(folder.Path(), "").size(), 2u) << "no temporary file is left";

  // The next start loads what the first one wrote, without a warning.
  engine::log::LogCapture second;
  SaveLoadService again;
  // Entries of all levels count here, not only warnings.
  EXPECT_TRUE(second.Entries().empty());
}

TEST(SaveLoadService, ACorruptFileIsMovedAsideThenReplacedByDefaultsAndTheOtherIsKept) {
  const Bytes settingsVector = ReadBytes(VectorFile("settings_true_true_true.gd"));
  const Bytes progressVector = ReadBytes(VectorFile("progress_0_0_0.gd"));
  struct Case {
    const char* what;
    Bytes progress;
    const char* reason;
  };
  // The files fail at different stages. The cipher works on blocks of 16 bytes: 100 bytes of
  // garbage are six blocks and 4 bytes over, so the length alone rules them out, as it does for
  // the empty file. The truncated file has 48 bytes, three whole blocks, and gets as far as
  // decryption. The settings record decrypts well but is of the wrong type.
  const std::vector<Case> cases = {
      {"a settings record in the progress file", settingsVector, "another kind of record"},
      {"an empty file", {}, "cipher blocks"},
      {"a truncated file", Bytes(progressVector.begin(), progressVector.begin() + 48), "decrypt"},
      {"garbage", Bytes(100, 0xab), "cipher blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataFolder folder;
    WriteBytes(folder.Progress(), c.progress);
    // The settings file holds non-default switches, which must survive.
    SettingsData kept;
    kept.IsSound = false;
    // Written with the default key, which the service below uses too, so this file loads without a
    // warning and the count stays at one.
    ASSERT_TRUE(Core::save_file::Write(kept, {}, folder.Settings()));

    engine::log::LogCapture log;
    SaveLoadService service;
    const auto warnings = LoadWarnings(log);
    ASSERT_EQ(warnings.size(), 1u);
    const auto copies = NamesStartingWith(folder.Path(), "Progress.gd.corrupt-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(folder.Path() + "/" + copies[0]), c.progress) << "the copy is the file as it was";
    // The one warning has to name the damaged file, the reason and the place the copy went.
    for (const std::string& part : {folder.Progress(), std::string(c.reason), folder.Path() + "/" + copies[0]}) {
      EXPECT_NE(warnings[0].find(part), std::string::npos) << "no '" << part << "' in: " << warnings[0];
    }
    EXPECT_EQ(ReadBytes(folder.Progress()), progressVector) << "then the defaults are written";
    // The default is true, so false can only come from the settings file written above.
    EXPECT_FALSE(service.SettingsData->IsSound);
  }
}

TEST(SaveLoadService, OnlyTheNewestFiveDamagedCopiesAreKept) {
  TempDataFolder folder;
  // Older copies than any this run can make, and one that is not a file.
  for (int i = 0; i < 6; ++i) WriteBytes(folder.Progress() + ".corrupt-2001010" + std::to_string(i) + "-000000", {1});
  std::filesystem::create_directory(folder.Progress() + ".corrupt-20000101-000000");
  // Each run adds one copy, and the oldest files beyond five go. After the first run 20010102 to
  // 20010105 and the new copy are left; after the second, 20010103 to 20010105 and both new ones.
  for (int run = 0; run < 2; ++run) {
    // The damage is written again each time because loading replaces the file with good defaults.
    // The fill byte, 0 and then 1, tells the two copies apart.
    WriteBytes(folder.Progress(), Bytes(32, static_cast<std::uint8_t>(run)));
    SaveLoadService service;
  }
  const auto copies = NamesStartingWith(folder.Path(), "Progress.gd.corrupt-");
  ASSERT_EQ(copies.size(), 6u) << "five files and the directory, which is not ours to remove";
  // The directory has the oldest date and so sorts first, yet it does not count towards the five.
  EXPECT_EQ(copies[0], "Progress.gd.corrupt-20000101-000000");
  EXPECT_EQ(copies[1], "Progress.gd.corrupt-20010103-000000");
  EXPECT_EQ(ReadBytes(folder.Path() + "/" + copies[4]), Bytes(32, 0));
  // Both runs can fall within the same second, so the names of the copies must still sort in the
  // order they were made.
  EXPECT_EQ(ReadBytes(folder.Path() + "/" + copies[5]), Bytes(32, 1)) << "the newest last";
}

TEST(SaveLoadService, AFileWrittenWithAnotherKeyIsKeptAsideAndStillOpensWithItsKey) {
  TempDataFolder folder;
  // The key has 32 characters and the IV 16, lengths the cipher accepts, so the file is well
  // formed and only the key differs.
  const SaveCipherSettings other{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "0123456789ABCDEF"};
  GameData rich;
  rich.CoinsCount = 500;
  ASSERT_TRUE(Core::save_file::Write(rich, other, folder.Progress()));

  // Under the default key the file cannot be told from a damaged one: it is moved aside and a
  // record with 0 coins takes its place.
  SaveLoadService service;  // the default key
  EXPECT_EQ(service.GameData->CoinsCount, 0);
  EXPECT_EQ(StoredProgress(folder.Progress())->CoinsCount, 0);
  const auto copies = NamesStartingWith(folder.Path(), "Progress.gd.corrupt-");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(StoredProgress(folder.Path() + "/" + copies[0], other)->CoinsCount, 500) << "restorable";

  // With that key configured, its own files load and save.
  SaveLoadService keyed(other);
  // Progress.gd held defaults under the default key when keyed was made, so it was set aside in
  // its turn and started over under the other key. The 77 coins are saved with that key, and a
  // further service reads them back from disk.
  SessionProgressService(keyed).SetCoinsCount(77);
  EXPECT_EQ(SaveLoadService(other).GameData->CoinsCount, 77);
}

TEST(SaveLoadService, AStoredNullTarvixDataLoadsAsAFreshRecord) {
  TempDataFolder folder;
  std::filesystem::copy_file(VectorFile("progress_42_nulltarvix.gd"), folder.Progress());
  engine::log::LogCapture log;
  SaveLoadService service;
  // A null TarvixData is no load failure: the gap is filled with a fresh record, the 42 coins are
  // kept and no warning names the progress file.
  EXPECT_EQ(LoadWarnings(log).size(), 1u) << "only the missing settings file";
  EXPECT_EQ(service.GameData->CoinsCount, 42);
  ASSERT_NE(service.GameData->TarvixData, nullptr);
  EXPECT_EQ(service.GameData->TarvixData->LevelsCompleted, 0);
  EXPECT_EQ(SessionProgressService(service).TarvixData()->LevelsCompleted, 0);
}

// Settings that cannot be trusted, and files that are there but cannot be
// read, are left alone for the run: the game plays on defaults in memory and
// every later save of them is skipped.
TEST(SaveLoadService, UnreadableFilesAndUntrustedSettingsAreNeverWritten) {
  const Bytes progress = ReadBytes(VectorFile("progress_0_0_0.gd"));
  const Bytes settings = ReadBytes(VectorFile("settings_true_true_true.gd"));
  struct Case {
    const char* what;
    SaveCipherSettings cipher;
    std::function<void(const TempDataFolder&)> make;  // after both files are in place
    // What the service must report per file. Refused cipher settings block both files, while a bad
    // path blocks only its own.
    bool progressWritable, settingsWritable;
    const char* reason;
  };
  // The second case keeps the default key and IV, which are valid by themselves, so the problem
  // text alone must be enough to block both files.
  const std::vector<Case> cases = {
      {"a key of the wrong length", {"short key", "WLXQZRPTYUJSKMNV"}, {}, false, false, "16, 24 or 32"},
      {"a settings problem", {SaveCipherSettings{}.encryptKey, SaveCipherSettings{}.encryptIV, "the config is bad"},
       {}, false, false, "the config is bad"},
      {"a FIFO for the progress file",
       {},
       [](const TempDataFolder& f) {
         // mkfifo fails if the path exists, so the real file goes first. A plain open of a FIFO
         // for reading waits for a writer, so a loader that did not check the kind of file would
         // hang here.
         std::filesystem::remove(f.Progress());
         ASSERT_EQ(::mkfifo(f.Progress().c_str(), 0600), 0);
       },
       false, true, "FIFO"},
      {"a link for the settings file",
       {},
       [](const TempDataFolder& f) {
         // The link leads to a valid settings file, so it is refused for being a link and not for
         // its contents.
         std::filesystem::rename(f.Settings(), f.Path() + "/elsewhere");
         std::filesystem::create_symlink(f.Path() + "/elsewhere", f.Settings());
       },
       true, false, "link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataFolder folder;
    WriteBytes(folder.Progress(), progress);
    WriteBytes(folder.Settings(), settings);
    // An empty function leaves the files as written; calling it would throw.
    if (c.make) c.make(folder);
    // Listed after make, so the FIFO, or the link and its target, belong to the expected state. A
    // temporary file, a copy or a new default file would show up as a difference.
    const auto before = NamesStartingWith(folder.Path(), "");

    engine::log::LogCapture log;
    SaveLoadService service(c.cipher);
    SessionProgressService session(service);
    // One change for each file, so that both saves are really tried and not just never asked for.
    session.SetCoinsCount(5);
    auto switches = session.SettingsLocalData();
    switches->IsMusic = false;
    session.SetSettingsLocalData(switches);

    EXPECT_EQ(service.ProgressWritable(), c.progressWritable);
    EXPECT_EQ(service.SettingsWritable(), c.settingsWritable);
    const auto warnings = LoadWarnings(log);
    // One warning per blocked file: 1 + 1 = 2 for the two cipher cases, 1 for the FIFO or the
    // link. The capture also spans the skipped saves, so these must not add warnings of their own.
    ASSERT_EQ(warnings.size(), (c.progressWritable ? 0u : 1u) + (c.settingsWritable ? 0u : 1u));
    EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
    EXPECT_TRUE(log.Texts(Level::Error).empty());
    EXPECT_EQ(session.CoinsCount(), 5) << "the change stays in memory";
    EXPECT_EQ(NamesStartingWith(folder.Path(), ""), before) << "nothing made, nothing moved";
    // Reading the FIFO would wait for a writer, so only a regular file is compared.
    if (!c.progressWritable && std::filesystem::is_regular_file(folder.Progress())) {
      EXPECT_EQ(ReadBytes(folder.Progress()), progress);
    }
    if (!c.settingsWritable) {
      EXPECT_EQ(ReadBytes(folder.Settings()), settings) << "a link's target too";
    }
    // This is the key of the first case: a rejected key must not appear in the log at any level.
    for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find("short key"), std::string::npos);
  }
}

TEST(SaveLoadService, AStaleTemporaryFileOfAnyKindNeverBlocksASave) {
  TempDataFolder folder;
  SaveLoadService service;
  SessionProgressService progress(service);
  const std::string stale = folder.Progress() + ".tmp";
  // The three obstacles need different handling: a file can be overwritten, a directory cannot be
  // opened for writing, and a dangling link would send the write to a folder that does not exist.
  const std::vector<std::function<void()>> plants = {
      [&] { WriteBytes(stale, {1, 2, 3}); },
      [&] { std::filesystem::create_directory(stale); },
      [&] { std::filesystem::create_symlink("/nonexistent/target", stale); },
  };
  std::int32_t coins = 10;
  for (const auto& plant : plants) {
    std::error_code ignored;
    // Does nothing when the path is already free, and removes a link itself rather than its
    // target.
    std::filesystem::remove_all(stale, ignored);
    plant();
    engine::log::LogCapture log;
    // Each round saves a new value, 11, 12 and 13, so the file of an earlier round cannot pass for
    // a fresh save.
    progress.SetCoinsCount(++coins);
    EXPECT_TRUE(log.Texts(Level::Error).empty());
    EXPECT_EQ(StoredProgress(folder.Progress())->CoinsCount, coins);
  }
}

TEST(SessionProgressService, ReadsGiveCopiesAndWritesHandOverTheObjectAndSave) {
  TempDataFolder folder;
  SaveLoadService service;
  SessionProgressService progress(service);

  // Two reads, two distinct copies; changing one touches neither the live record nor the file.
  const auto first = progress.TarvixData();
  const auto second = progress.TarvixData();
  // Shared pointers compare by address, so two copies with equal values still count as different.
  EXPECT_NE(first, second);
  EXPECT_NE(first, service.GameData->TarvixData);
  first->LevelsCompleted = 5;
  EXPECT_EQ(service.GameData->TarvixData->LevelsCompleted, 0);
  EXPECT_EQ(StoredProgress(folder.Progress())->TarvixData->LevelsCompleted, 0);
  EXPECT_EQ(second->LevelsCompleted, 0);

  // Writing it back makes that very object live and saves.
  progress.SetTarvixData(first);
  // The service keeps the caller's object and makes no copy, so a later change through first
  // reaches the live record at once but is not on disk until the next save.
  EXPECT_EQ(service.GameData->TarvixData, first);
  EXPECT_EQ(StoredProgress(folder.Progress())->TarvixData->LevelsCompleted, 5);

  const auto settings = progress.SettingsLocalData();
  EXPECT_NE(settings, service.SettingsData);
  settings->IsMusic = false;
  // Still true on disk: a changed copy has no effect until it is handed back.
  EXPECT_TRUE(StoredSettings(folder.Settings())->IsMusic);
  progress.SetSettingsLocalData(settings);
  EXPECT_EQ(service.SettingsData, settings);
  EXPECT_FALSE(StoredSettings(folder.Settings())->IsMusic);

  // A null write is refused: the live records are never null.
  engine::log::LogCapture log;
  progress.SetTarvixData(nullptr);
  progress.SetSettingsLocalData(nullptr);
  // One error for each refused call. The objects set earlier stay live, as the next two checks
  // show.
  EXPECT_EQ(log.Texts(Level::Error).size(), 2u);
  EXPECT_EQ(service.GameData->TarvixData, first);
  EXPECT_EQ(service.SettingsData, settings);
}

TEST(SessionProgressService, EveryWriteRewritesTheFileEvenWhenNothingChanged) {
  TempDataFolder folder;
  SaveLoadService service;
  SessionProgressService progress(service);
  // Each entry writes back the value it has just read, so the contents cannot show whether a save
  // took place; only the inode can.
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"CoinsCount", [&] { progress.SetCoinsCount(progress.CoinsCount()); }},
      {"TarvixData", [&] { progress.SetTarvixData(progress.TarvixData()); }},
      {"SettingsLocalData", [&] { progress.SetSettingsLocalData(progress.SettingsLocalData()); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    // CoinsCount and TarvixData share the progress file.
    const std::string path = std::string(what) == "SettingsLocalData" ? folder.Settings() : folder.Progress();
    const Bytes before = ReadBytes(path);
    // Must be taken before the write. The old file still holds this inode while the new one is
    // created, so the new one has to get another number.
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

  // The environment wins over the other sources and belongs to the whole process, so leftover
  // variables are cleared before this check.
  EXPECT_EQ(Core::LoadSaveCipherSettings().encryptKey, "TQZWLRKPNMXVJSUYRZQTWKLPXMNVYJSU");
  EXPECT_EQ(Core::LoadSaveCipherSettings(config).encryptIV, "WLXQZRPTYUJSKMNV") << "a missing file is fine";

  {
    // The unnamed stream is closed at the end of the statement, so the text is on disk before it
    // is read. The file gives no IV, which then keeps its default, and the unknown entry is
    // ignored.
    std::ofstream(config) << R"({"saveKey": "K0123456789012345678901234567890", "other": 1})";
  }
  auto fromFile = Core::LoadSaveCipherSettings(config);
  EXPECT_EQ(fromFile.encryptKey, "K0123456789012345678901234567890");
  EXPECT_EQ(fromFile.encryptIV, "WLXQZRPTYUJSKMNV");

  ::setenv("TARVIX_SAVE_IV", "IV34567890123456", 1);
  // The sources are merged value by value: the IV now comes from the environment, the key still
  // from the file.
  auto fromEnv = Core::LoadSaveCipherSettings(config);
  EXPECT_EQ(fromEnv.encryptKey, "K0123456789012345678901234567890");
  EXPECT_EQ(fromEnv.encryptIV, "IV34567890123456");
  ::unsetenv("TARVIX_SAVE_IV");
  ::unsetenv("TARVIX_SAVE_KEY");

  // What cannot be trusted is a problem (both saves are then left alone),
  // reported without the file's contents.
  struct Bad {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Bad> bad = {
      {"a trailing comma", [&] { std::ofstream(config, std::ios::trunc) << R"({"saveKey": "SECRETSECRETSECRET",})"; }},
      {"an unclosed string", [&] { std::ofstream(config, std::ios::trunc) << R"({"saveKey": "SECRETSECRETSECRET)"; }},
      {"a key that is not a string",
       [&] { std::ofstream(config, std::ios::trunc) << R"({"saveKey": ["SECRETSECRETSECRET"]})"; }},
      {"an empty key", [&] { std::ofstream(config, std::ios::trunc) << R"({"saveKey": ""})"; }},
      {"a FIFO",
       [&] {
         std::filesystem::remove(config);
         ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
       }},
      {"a directory",
       [&] {
         std::filesystem::remove(config);
         std::filesystem::create_directory(config);
       }},
      {"an empty TARVIX_SAVE_KEY", [&] { ::setenv("TARVIX_SAVE_KEY", "", 1); }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::error_code ignored;
    // Clears whatever the case before left at this path, be it a file, a FIFO or a directory.
    std::filesystem::remove_all(config, ignored);
    // Starts from a valid config, so the last case can fail only by its empty variable: set but
    // empty is a problem, not the same as unset.
    std::ofstream(config) << "{}";
    b.make();
    engine::log::LogCapture log;
    // Has to run while the variable is still set; it is cleared right after, so that no later
    // check inherits it.
    const SaveCipherSettings settings = Core::LoadSaveCipherSettings(config);
    ::unsetenv("TARVIX_SAVE_KEY");
    EXPECT_FALSE(settings.problem.empty());
    ASSERT_EQ(log.Texts(Level::Warning).size(), 1u);
    // The key texts planted above contain SECRET, so finding it in the warning or in the problem
    // text would mean that part of a key got out.
    EXPECT_EQ(log.Texts(Level::Warning)[0].find("SECRET"), std::string::npos) << log.Texts(Level::Warning)[0];
    EXPECT_EQ(settings.problem.find("SECRET"), std::string::npos) << settings.problem;
  }
  std::filesystem::remove_all(config);
  EXPECT_TRUE(Core::LoadSaveCipherSettings(config).problem.empty()) << "a missing file is fine";
}

}  // namespace
