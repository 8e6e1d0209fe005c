// tarvix-save, run as a player or support would run it.

#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the save tool through the shell, one command line at a time, and compares its exit code and
// standard output with a table of expectations. The entries run in order and build on each other:
// a show entry reads what an earlier write entry left in the temporary folder. Output is compared
// whole, so the final newline counts too, and the entries that expect a failure also expect
// nothing on standard output.
struct ToolRun {
  // Stays -1 when the pipe cannot be opened, which matches none of the expected codes 0, 1 and 2.
  int exit = -1;
  std::string out;  // stdout only
};

ToolRun Tool(const std::string& args) {
  ToolRun run;
  std::string command = TARVIX_SAVE_TOOL;
  // The shell splits args into words, so one string carries a whole command line.
  command.append(" ").append(args).append(" 2>/dev/null");
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  // pclose waits for the child and returns a wait status, not the exit code, so an exit with 2 has
  // to be unpacked with WEXITSTATUS first.
  const int status = ::pclose(pipe);
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(SaveInspector, ShowsFilesAsOneJsonLineAndWritesThemAsTheGameDoes) {
  tarvix_test::TempDataFolder folder;
  const std::string progress = folder.Progress(), settings = folder.Settings();
  struct Case {
    std::string args;
    int exit;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"show " + tarvix_test::VectorFile("progress_0_0_0.gd"), 0,
       R"({"type":"Core.GameData","CoinsCount":0,"TarvixData":{"LevelsCompleted":0,"PrePaywallLevelsCompleted":0}})"
       "\n"},
      {"show " + tarvix_test::VectorFile("progress_42_nulltarvix.gd"), 0,
       R"({"type":"Core.GameData","CoinsCount":42,"TarvixData":null})"
       "\n"},
      {"show " + tarvix_test::VectorFile("settings_true_true_true.gd"), 0,
       R"({"type":"Core.SettingsData","IsMusic":true,"IsSound":true,"IsVibration":true})"
       "\n"},
      {"write-progress " + progress + " --coins 5 --levels 2", 0, ""},
      {"show " + progress, 0,
       R"({"type":"Core.GameData","CoinsCount":5,"TarvixData":{"LevelsCompleted":2,"PrePaywallLevelsCompleted":0}})"
       "\n"},
      {"write-settings " + settings + " --music on --sound off --vibration on", 0, ""},
      {"show " + settings, 0,
       R"({"type":"Core.SettingsData","IsMusic":true,"IsSound":false,"IsVibration":true})"
       "\n"},
      // Another key: written and read back with it, refused without it.
      {"write-progress " + progress + " --coins 7 --levels 1 --prepaywall 3 --key 0123456789abcdef --iv IV34567890123456",
       0, ""},
      {"show " + progress + " --key 0123456789abcdef --iv IV34567890123456", 0,
       R"({"type":"Core.GameData","CoinsCount":7,"TarvixData":{"LevelsCompleted":1,"PrePaywallLevelsCompleted":3}})"
       "\n"},
      {"show " + progress, 1, ""},
      {"show " + folder.Path() + "/missing.gd", 1, ""},
      {"write-progress " + folder.Path() + "/no/such/folder.gd --coins 1 --levels 1", 1, ""},
      {"write-settings " + settings + " --music maybe --sound on --vibration on", 2, ""},
      {"write-progress " + progress + " --coins 99999999999 --levels 1", 2, ""},
      {"frobnicate", 2, ""},
  };
  for (const Case& c : cases) {
    // All entries share one loop, so the trace tells which command line failed.
    SCOPED_TRACE(c.args);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit, c.exit);
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace
