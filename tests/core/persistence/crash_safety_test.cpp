// A save killed at any moment leaves the old file or the new one, never a
// broken one: a child process saves in a loop and is killed many times.
// A save that cannot be written (the disk full, the folder read-only) logs
// "Failed to save data!", keeps the previous file and lets the game run on:
// those run in a child too, as a file-size limit and a change of user last
// for the rest of a process.

#include "core/persistence/records.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "engine/core/log.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using Core::GameData;
namespace save_file = Core::save_file;

GameData Numbered(std::int32_t n) {
  GameData data;
  data.CoinsCount = n;
  data.TarvixData->LevelsCompleted = n;
  return data;
}

TEST(SaveCrashSafety, AKilledSaverLeavesTheOldOrTheNewRecord) {
  tarvix_test::TempDataFolder folder;
  const std::string path = folder.Progress();
  ASSERT_TRUE(save_file::Write(Numbered(0), {}, path));

  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> savesBeforeKill(1, 6);
  std::int32_t stored = 0;
  constexpr int kKills = 300;
  for (int kill = 0; kill < kKills; ++kill) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Save n, report n once it is renamed into place, go on with n + 1.
      ::close(pipeFds[0]);
      for (std::int32_t n = stored + 1;; ++n) {
        if (!save_file::Write(Numbered(n), {}, path)) ::_exit(3);
        if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(4);
      }
    }
    ::close(pipeFds[1]);

    // Wait for a few reports, then kill the child wherever it is in its next save.
    std::int32_t reported = stored;
    const int wanted = savesBeforeKill(random);
    for (int i = 0; i < wanted; ++i) ASSERT_EQ(::read(pipeFds[0], &reported, sizeof reported), 4);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself with " << WEXITSTATUS(status);
    // Reports already in the pipe are saves that completed.
    for (std::int32_t n = 0; ::read(pipeFds[0], &n, sizeof n) == 4;) reported = n;
    ::close(pipeFds[0]);

    std::string error;
    const auto record = std::dynamic_pointer_cast<GameData>(save_file::Read({}, path, &error));
    ASSERT_NE(record, nullptr) << "kill " << kill << ": " << error;
    // The last reported save, or the one after it if its rename beat the kill.
    EXPECT_TRUE(record->CoinsCount == reported || record->CoinsCount == reported + 1)
        << "kill " << kill << ": stored " << record->CoinsCount << ", last reported " << reported;
    EXPECT_EQ(record->TarvixData->LevelsCompleted, record->CoinsCount) << "a record mixed of two saves";
    stored = record->CoinsCount;
  }
  // A temporary file left by the last kill does not stop the next save.
  ASSERT_TRUE(save_file::Write(Numbered(-1), {}, path));
  EXPECT_EQ(std::dynamic_pointer_cast<GameData>(save_file::Read({}, path))->CoinsCount, -1);
}

// Runs `body` in a child process; its return value is the exit code.
// Returns the child's wait status.
int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// What the game does when its saves cannot be written: loads the existing
// files, earns coins and saves twice. Exit codes: 0 as expected; 1 the
// previous record did not load; 2 the failure was not logged once per save;
// 3 the live record lost the change.
int PlayWithFailingSaves() {
  engine::log::LogCapture log;
  Core::SaveLoadService service;
  if (service.GameData->CoinsCount != 7) return 1;
  service.GameData->CoinsCount = 8;
  service.SaveProgress();
  service.GameData->CoinsCount = 9;
  service.SaveProgress();
  const auto errors = log.Texts(engine::log::Level::Error);
  if (errors.size() != 2) return 2;
  for (const std::string& error : errors) {
    if (error.rfind("Failed to save data! " + service.ProgressPath() + ": ", 0) != 0) return 2;
  }
  if (service.GameData->CoinsCount != 9) return 3;
  return 0;
}

struct FailingSaves : ::testing::Test {
  FailingSaves() {
    EXPECT_TRUE(save_file::Write(Numbered(7), {}, folder.Progress()));
    EXPECT_TRUE(save_file::Write(Core::SettingsData(), {}, folder.Settings()));
  }
  void ExpectPreviousFileKept() {
    const auto record = std::dynamic_pointer_cast<GameData>(save_file::Read({}, folder.Progress()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->CoinsCount, 7);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Progress.gd", "Setting.gd"})) << "a failed save leaves no temporary file";
  }
  tarvix_test::TempDataFolder folder;
};

TEST_F(FailingSaves, DiskFullKeepsThePreviousFileAndTheGameRuns) {
  const int status = RunInChild([] {
    // Writes past 64 bytes fail with EFBIG instead of killing the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    return PlayWithFailingSaves();
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the game was stopped by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectPreviousFileKept();
}

TEST_F(FailingSaves, ReadOnlyFolderKeepsThePreviousFileAndTheGameRuns) {
  // Readable by anyone, writable by no one but the super-user, who becomes
  // an ordinary user in the child below.
  ::chmod(folder.Progress().c_str(), 0644);
  ::chmod(folder.Settings().c_str(), 0644);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
  const int status = RunInChild([] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    return PlayWithFailingSaves();
  });
  ::chmod(folder.Path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status)) << "the game was stopped by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectPreviousFileKept();
}

}  // namespace
