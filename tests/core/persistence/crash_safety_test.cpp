// A save killed at any moment leaves the old file or the new one, never a
// broken one: a child process saves in a loop and is killed many times.

#include "core/persistence/records.h"
#include "core/persistence/save_file.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
  constexpr int kKills = 50;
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

}  // namespace
