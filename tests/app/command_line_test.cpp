// The play driver's command line, through the real `tarvix` program: event
// lines alone on standard output (the log goes to standard error), --level
// writing the saved counter before the app composes, and a malformed --input
// script stopping the run with its line number and exit 2.

#include "core/persistence/records.h"
#include "core/persistence/save_load_service.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs tarvix with `args`, without a shell; its two streams go to files in `folder`.
Outcome RunGame(const std::vector<std::string>& args, const std::string& folder) {
  const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) ::_exit(127);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(TARVIX_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::execv(TARVIX_EXE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = Slurp(out);
  outcome.err = Slurp(err);
  return outcome;
}

TEST(CommandLine, EventsAloneOnStandardOutputAndTheLevelCounterWrittenFirst) {
  tarvix_test::TempDataFolder data;
  const Outcome run = RunGame(
      {"--headless", "--start-scene", "Reception", "--level", "4", "--events", "--frames", "3", "--data-dir", data.Path()},
      data.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"frame\":0,\"event\":\"scene_loaded\",\"scene\":\"Reception\"}\n") << run.err;
  EXPECT_EQ(Core::SaveLoadService().GameData->TarvixData->LevelsCompleted, 3);
}

TEST(CommandLine, AMalformedInputScriptStopsTheRunWithItsLine) {
  tarvix_test::TempDataFolder data;
  const std::string script = data.Path() + "/shots.txt";
  std::ofstream(script) << "# aim and fire\n10 down 700 300\n12 drag 760\n";
  const Outcome run = RunGame({"--headless", "--input", script, "--events", "--data-dir", data.Path()}, data.Path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("shots.txt:3: 3 fields"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
