// The real `tarvix` program over every state a data folder can be in. Each
// row plants files, plays level 1 to a win headless (the run writes the
// level counter at start and the reward at the win, so every save the game
// would make is attempted), and then compares the folder with what was
// planted: a file the rules keep is byte-identical (a link still the same
// link, its target untouched; a directory with what was inside it), a file
// moved aside has a copy byte-identical to what was there, and nothing is
// written where the rules say nothing.
//
// "Unreadable" is made real with a file of mode 000 read by another user:
// the suite runs as the super-user, who can read anything, so the game is
// started as the user nobody (uid 65534) when the test runs as root.

#include "core/persistence/records.h"
#include "core/persistence/save_cipher_settings.h"
#include "core/persistence/save_file.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace save_file = Core::save_file;
using Bytes = std::vector<std::uint8_t>;
using tarvix_test::ReadBytes;
using tarvix_test::TempDataFolder;
using tarvix_test::WriteBytes;

struct GameRun {
  int exitCode = -1;  // -1: stopped by a signal
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays level 1 from its shipped solution in `data`, headless, without a
// shell. `environment` entries are NAME=VALUE; `otherUser` drops to nobody
// when running as root. The streams go to files outside `data`.
GameRun PlayLevelOne(const std::string& data, const std::vector<std::string>& environment, bool otherUser) {
  const std::string streams = fs::temp_directory_path().string() + "/tarvix-save-states-" + std::to_string(::getpid());
  const std::string out = streams + ".out", err = streams + ".err";
  const std::string solution = std::string(TARVIX_SOURCE_DIR) + "/content/solutions/level01.input";
  const std::vector<std::string> args = {TARVIX_EXE, "--headless", "--data-dir", data, "--start-scene", "Tarvix",
                                         "--level", "1", "--input", solution, "--events", "--frames", "200"};
  const pid_t child = ::fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (o < 0 || e < 0) ::_exit(127);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::unsetenv("TARVIX_SAVE_KEY");
    ::unsetenv("TARVIX_SAVE_IV");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    if (otherUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    // A run that hangs (a FIFO opened for reading) ends here instead of
    // holding the suite; the test then fails on the signal.
    ::alarm(60);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TARVIX_EXE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  GameRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(out);
  run.err = Slurp(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// What is at one name in the folder: its kind, mode and bytes, or its link target.
struct Entry {
  fs::file_type type = fs::file_type::none;
  unsigned mode = 0;
  Bytes bytes;
  std::string target;
  bool operator==(const Entry&) const = default;
};

std::map<std::string, Entry> Snapshot(const std::string& folder) {
  std::map<std::string, Entry> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    Entry entry;
    entry.type = it->symlink_status().type();
    struct stat info {};
    ::lstat(it->path().c_str(), &info);
    entry.mode = info.st_mode & 07777;
    if (entry.type == fs::file_type::regular) entry.bytes = ReadBytes(it->path());
    if (entry.type == fs::file_type::symlink) entry.target = fs::read_symlink(it->path()).string();
    entries[it->path().lexically_relative(folder).string()] = std::move(entry);
  }
  return entries;
}

struct Row {
  const char* what;
  std::function<void(const TempDataFolder&)> plant;
  Core::SaveCipherSettings cipher;          // what the files are written with and read back under
  std::vector<std::string> written;         // names the run must write (each then loads)
  std::vector<std::string> movedAside;      // names whose old bytes must be found in "<name>.corrupt-*"
  const char* warning = nullptr;            // a text the log must hold
  std::vector<std::string> environment = {};
  bool otherUser = false;
};

const Core::SaveCipherSettings kOwnKey{"OWNKEYOWNKEYOWNKEYOWNKEYOWNKEY01", "OWN-IV-16-BYTES!"};
constexpr const char* kOwnKeyConfig =
    R"({"saveKey": "OWNKEYOWNKEYOWNKEYOWNKEYOWNKEY01", "saveIV": "OWN-IV-16-BYTES!"})";

void PutText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

// A rich progress file and non-default settings, under `cipher`.
void PlantSaves(const TempDataFolder& f, const Core::SaveCipherSettings& cipher = {}) {
  Core::GameData progress;
  progress.CoinsCount = 900;
  progress.TarvixData->LevelsCompleted = 8;
  ASSERT_TRUE(save_file::Write(progress, cipher, f.Progress()));
  Core::SettingsData settings;
  settings.IsMusic = false;
  ASSERT_TRUE(save_file::Write(settings, cipher, f.Settings()));
}

void MakeFifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

std::vector<Row> Rows() {
  const std::string progress = "Progress.gd", settings = "Setting.gd";
  const auto withSaves = [](std::function<void(const TempDataFolder&)> then) {
    return [then](const TempDataFolder& f) {
      PlantSaves(f);
      then(f);
    };
  };
  const auto staleTemp = [&](std::function<void(const std::string&)> make) {
    return withSaves([make](const TempDataFolder& f) { make(f.Progress() + ".tmp"); });
  };
  return {
      {"nothing there: both files are made", [](const TempDataFolder&) {}, {}, {progress, settings}, {}, "no such file"},
      {"good saves: progress is saved, settings kept", withSaves([](const TempDataFolder&) {}), {}, {progress}, {}},
      {"progress of mode 000 read by another user: left alone",
       withSaves([](const TempDataFolder& f) {
         ASSERT_EQ(::chmod(f.Progress().c_str(), 0), 0);
         ASSERT_EQ(::chmod(f.Settings().c_str(), 0666), 0);
         ASSERT_EQ(::chmod(f.Path().c_str(), 0777), 0);
       }),
       {}, {}, {}, "permission denied", {}, true},
      {"corrupt progress: moved aside, then saved",
       [](const TempDataFolder& f) {
         PlantSaves(f);
         WriteBytes(f.Progress(), Bytes(48, 0x5a));
       },
       {}, {}, {progress}, "moved aside"},
      {"corrupt settings: moved aside, then saved",
       [](const TempDataFolder& f) {
         PlantSaves(f);
         fs::resize_file(f.Settings(), 16);
       },
       {}, {progress}, {settings}, "moved aside"},
      {"progress is a FIFO: left alone, no hang", withSaves([](const TempDataFolder& f) { MakeFifo(f.Progress()); }),
       {}, {}, {}, "FIFO"},
      {"settings is a FIFO: left alone, no hang", withSaves([](const TempDataFolder& f) { MakeFifo(f.Settings()); }),
       {}, {progress}, {}, "FIFO"},
      {"progress is a link: neither it nor its target is written",
       withSaves([](const TempDataFolder& f) {
         fs::rename(f.Progress(), f.Path() + "/elsewhere.gd");
         fs::create_symlink("elsewhere.gd", f.Progress());
       }),
       {}, {}, {}, "symbolic link"},
      {"progress is a directory: left alone with what is inside",
       withSaves([](const TempDataFolder& f) {
         fs::remove(f.Progress());
         fs::create_directory(f.Progress());
         PutText(f.Progress() + "/inside", "kept");
       }),
       {}, {}, {}, "directory"},
      {"a stale temporary file does not block the save", staleTemp([](const std::string& p) { PutText(p, "stale"); }),
       {}, {progress}, {}},
      {"a stale temporary link is not written through",
       staleTemp([](const std::string& p) {
         PutText(p + "-target", "outside");
         fs::create_symlink(p + "-target", p);
       }),
       {}, {progress}, {}},
      {"a stale temporary directory does not block the save", staleTemp([](const std::string& p) { fs::create_directory(p); }),
       {}, {progress}, {}},
      {"a stale temporary FIFO does not hang the save", staleTemp([](const std::string& p) { MakeFifo(p); }), {},
       {progress}, {}},
      {"saves under the configured key are read and saved under it",
       [](const TempDataFolder& f) {
         PlantSaves(f, kOwnKey);
         PutText(f.Path() + "/config.json", kOwnKeyConfig);
       },
       kOwnKey, {progress}, {}},
      {"a trailing comma in config.json: both saves left alone",
       [](const TempDataFolder& f) {
         PlantSaves(f, kOwnKey);
         std::string config = kOwnKeyConfig;
         config.insert(config.size() - 1, ",");
         PutText(f.Path() + "/config.json", config);
       },
       kOwnKey, {}, {}, "not a JSON object"},
      {"config.json is a FIFO: both saves left alone, no hang",
       [](const TempDataFolder& f) {
         PlantSaves(f, kOwnKey);
         MakeFifo(f.Path() + "/config.json");
       },
       kOwnKey, {}, {}, "FIFO"},
      {"a key of the wrong length: both saves left alone",
       [](const TempDataFolder& f) {
         PlantSaves(f);
         PutText(f.Path() + "/config.json", R"({"saveKey": "TOO-SHORT"})");
       },
       {}, {}, {}, "16, 24 or 32"},
      {"TARVIX_SAVE_KEY set but empty: both saves left alone", withSaves([](const TempDataFolder&) {}), {}, {}, {},
       "TARVIX_SAVE_KEY is set but empty", {"TARVIX_SAVE_KEY="}},
  };
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(SaveStates, EveryDataFolderStateKeepsWhatTheGameCouldNotRead) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    TempDataFolder folder;
    row.plant(folder);
    const auto before = Snapshot(folder.Path());
    const GameRun run = PlayLevelOne(folder.Path(), row.environment, row.otherUser);
    ::chmod(folder.Path().c_str(), 0700);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"event\":\"level_won\""), std::string::npos) << "the game played on: " << run.err;
    if (row.warning != nullptr) {
      EXPECT_NE(run.err.find(row.warning), std::string::npos) << run.err;
    }

    auto after = Snapshot(folder.Path());
    for (const std::string& name : row.written) {
      ASSERT_TRUE(after.count(name)) << name << " was not written";
      EXPECT_EQ(after[name].type, fs::file_type::regular) << name;
      EXPECT_NE(save_file::Read(row.cipher, folder.Path() + "/" + name), nullptr) << name << " does not load";
      if (before.count(name)) {
        EXPECT_NE(after[name], before.at(name)) << name << " was not saved again";
      }
      after.erase(name);
    }
    for (const std::string& name : row.movedAside) {
      int copies = 0;
      for (auto it = after.begin(); it != after.end();) {
        if (it->first.rfind(name + ".corrupt-", 0) == 0) {
          ++copies;
          EXPECT_EQ(it->second.bytes, before.at(name).bytes) << "the copy is what was there";
          it = after.erase(it);
        } else {
          ++it;
        }
      }
      EXPECT_EQ(copies, 1) << name;
      ASSERT_TRUE(after.count(name)) << name << " was not written after the move";
      EXPECT_NE(save_file::Read(row.cipher, folder.Path() + "/" + name), nullptr) << name << " does not load";
      after.erase(name);
    }
    // Everything else is exactly as planted, and nothing else was made.
    for (const auto& [name, entry] : before) {
      if (Contains(row.written, name) || Contains(row.movedAside, name)) continue;
      ASSERT_TRUE(after.count(name)) << name << " is gone";
      EXPECT_TRUE(after[name] == entry) << name << " changed";
      after.erase(name);
    }
    // The win's stars go to a file of their own, whatever the saves' state.
    EXPECT_EQ(after.erase("best_stars.txt"), 1u);
    for (const auto& [name, entry] : after) ADD_FAILURE() << "a new file " << name;
  }
}

TEST(SaveStates, AWinAtTheLargestBalanceStillReachesTheWinScreen) {
  TempDataFolder folder;
  Core::GameData rich;
  rich.CoinsCount = 2147483647;
  ASSERT_TRUE(save_file::Write(rich, {}, folder.Progress()));
  const GameRun run = PlayLevelOne(folder.Path(), {}, false);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(R"("event":"screen_shown","screen":"WinScreen")"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("[warning] Can't add"), std::string::npos) << run.err;
  const auto stored = std::dynamic_pointer_cast<Core::GameData>(save_file::Read({}, folder.Progress()));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->CoinsCount, 2147483647);
  EXPECT_EQ(stored->TarvixData->LevelsCompleted, 1);
}

}  // namespace
