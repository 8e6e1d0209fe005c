// Bad input wherever a player or a designer can reach it: the command line,
// the data folder, the save files, content files and scene names (the
// --input script reader has its own fuzz target). Each row gets a clear
// message and a defined outcome, and none crashes. The command-line rows run
// the real `tarvix` program; the save rows run the save service in this
// process, as the game composes it.

#include "core/persistence/records.h"
#include "core/persistence/save_cipher_settings.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "engine/core/log.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using engine::log::Level;

struct Outcome {
  int status = -1;     // the wait status
  std::string output;  // standard output and error, interleaved
};

// Runs tarvix with `args`, without a shell, its output captured in a file.
// `fileSizeLimit` (bytes, 0 for none) caps every file the game writes, as a
// disk that fills up would; the signal the cap raises is ignored, so a write
// past it fails with EFBIG.
Outcome RunGame(const std::vector<std::string>& args, const std::string& outputFile, rlim_t fileSizeLimit = 0) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(127);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv{const_cast<char*>(TARVIX_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::execv(TARVIX_EXE, argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  ::waitpid(child, &outcome.status, 0);
  std::ifstream in(outputFile);
  outcome.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return outcome;
}

struct Row {
  const char* what;
  std::vector<std::string> args;  // "@" is replaced by the row's scratch folder
  int exitCode;
  std::vector<std::string> said;  // texts the output must hold
  std::vector<std::string> notSaid = {};  // texts it must not
};

TEST(BadInput, CommandLineRowsExitWithTheirCodeAndSayWhy) {
  tarvix_test::TempDataFolder scratch;
  {
    std::ofstream(scratch.Path() + "/a_file") << "not a folder\n";
  }
  // Scripts that are no script: a FIFO nobody writes (an open would wait for
  // ever) and a file past the bound (sparse: it costs no disk).
  ASSERT_EQ(::mkfifo((scratch.Path() + "/fifo").c_str(), 0600), 0);
  std::ofstream(scratch.Path() + "/huge.txt").close();
  std::filesystem::resize_file(scratch.Path() + "/huge.txt", (16u << 20) + 1);
  // The data tests' broken files (one of every kind of error) in a content
  // folder with the game's own project settings: each file must be named.
  const std::filesystem::path broken = TARVIX_DATA_FIXTURES "/broken";
  const std::string content = scratch.Path() + "/content";
  std::filesystem::copy(broken, content, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(TARVIX_CONTENT_DIR "/project.json", content + "/project.json");
  std::vector<std::string> everyBrokenFile;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(broken)) {
    if (entry.is_regular_file()) everyBrokenFile.push_back("\n" + entry.path().lexically_relative(broken).generic_string() + ": ");
  }
  const Row rows[] = {
      {"unknown option", {"--fly"}, 2, {"tarvix: The following argument was not expected: --fly", "Usage:"}},
      {"option without its value", {"--frames"}, 2, {"--frames", "Usage:"}},
      {"negative frame count", {"--frames", "-3"}, 2, {"--frames", "Usage:"}},
      {"malformed screen size", {"--screen", "big"}, 2, {"expected WxH", "Usage:"}},
      {"unknown platform", {"--platform", "toaster"}, 2, {"--platform", "Usage:"}},
      {"stray argument", {"level7"}, 2, {"level7", "Usage:"}},
      {"scene name with a path", {"--headless", "--data-dir", "@", "--start-scene", "../../prefabs/x"}, 1,
       {"Scene not found: ../../prefabs/x"}},
      {"scene that does not exist", {"--headless", "--data-dir", "@", "--start-scene", "Nowhere"}, 1,
       {"Scene not found: Nowhere"}},
      {"content with every kind of error", {"--check-content", "--content-dir", content}, 1, everyBrokenFile},
      {"data folder that is a file", {"--headless", "--frames", "2", "--data-dir", "@/a_file"}, 0,
       {"Failed to load data!", "Failed to save data!"}},
      // Numbers and paths: a short reason in plain digits, never a silent fallback.
      {"empty data folder", {"--headless", "--frames", "2", "--data-dir", ""}, 2,
       {"\ntarvix: --data-dir: expected a path or a name, found nothing\n"}, {"Failed to load data!"}},
      {"negative seed", {"--seed", "-1"}, 2,
       {"\ntarvix: --seed: expected a whole number from 0 to 18446744073709551615, found '-1'\n"}},
      {"seed past 64 bits", {"--seed", "99999999999999999999999"}, 2,
       {"\ntarvix: --seed: expected a whole number from 0 to 18446744073709551615, found '99999999999999999999999'\n"}},
      {"frame count that is no number", {"--frames", "abc"}, 2,
       {"\ntarvix: --frames: expected a whole number from 0 to 2147483647, found 'abc'\n"}, {"e+308"}},
      // Files the game reads or writes at a path it is given.
      {"input script that is a folder", {"--headless", "--data-dir", "@", "--input", "@"}, 2,
       {": cannot read the input script: a directory, not a regular file"}},
      {"input script that never ends", {"--headless", "--data-dir", "@", "--input", "/dev/zero"}, 2,
       {"/dev/zero: cannot read the input script: a character device, not a regular file"}},
      {"input script that is a FIFO", {"--headless", "--data-dir", "@", "--input", "@/fifo"}, 2,
       {"/fifo: cannot read the input script: a FIFO, not a regular file"}},
      {"input script past the bound", {"--headless", "--data-dir", "@", "--input", "@/huge.txt"}, 2,
       {"/huge.txt: cannot read the input script: too large (more than 16777216 bytes)"}},
      {"screenshot on a full disk", {"--headless", "--frames", "2", "--data-dir", "@", "--screenshot", "/dev/full"}, 1,
       {"Cannot save the screenshot /dev/full: cannot write: No space left on device"}, {"Screenshot written"}},
      {"screenshot into a missing folder", {"--headless", "--frames", "2", "--data-dir", "@", "--screenshot", "@/no/a.png"},
       1, {"/no/a.png: cannot create the file: No such file or directory"}, {"Screenshot written"}},
      {"input record on a full disk", {"--headless", "--frames", "2", "--data-dir", "@", "--record", "/dev/full"}, 2,
       {"tarvix: cannot record the input: /dev/full: cannot write: No space left on device"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> args;
    for (std::string a : row.args) {
      if (const auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, scratch.Path());
      args.push_back(a);
    }
    Outcome outcome = RunGame(args, scratch.Path() + "/output.txt");
    outcome.output.insert(0, "\n");  // every line, the first too, starts after a newline
    ASSERT_TRUE(WIFEXITED(outcome.status)) << "stopped by signal " << WTERMSIG(outcome.status) << "\n" << outcome.output;
    EXPECT_EQ(WEXITSTATUS(outcome.status), row.exitCode) << outcome.output;
    for (const std::string& text : row.said) EXPECT_NE(outcome.output.find(text), std::string::npos) << text << "\n" << outcome.output;
    for (const std::string& text : row.notSaid) EXPECT_EQ(outcome.output.find(text), std::string::npos) << text << "\n" << outcome.output;
  }
  std::ifstream kept(scratch.Path() + "/a_file");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a folder\n") << "the file in the way is untouched";
}

// A record whose disk fills up part way: the game says so when it happens
// and ends the run with exit 1 naming the file and the reason, and what was
// written before stays.
TEST(BadInput, ARecordThatFailsPartWayEndsTheRunWithItsReason) {
  tarvix_test::TempDataFolder scratch;
  std::string script;
  for (int frame = 1; frame <= 600; ++frame) script += std::to_string(frame) + " drag 640 " + std::to_string(200 + frame % 300) + "\n";
  std::ofstream(scratch.Path() + "/moves.txt") << "1 down 640 200\n" << script;
  const std::string record = scratch.Path() + "/record.txt";
  const Outcome outcome = RunGame({"--headless", "--frames", "620", "--data-dir", scratch.Path(), "--input",
                                   scratch.Path() + "/moves.txt", "--record", record},
                                  scratch.Path() + "/output.txt", 4000);
  ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.output;
  EXPECT_EQ(WEXITSTATUS(outcome.status), 1) << outcome.output;
  const std::string reason = record + ": cannot write: File too large";
  EXPECT_NE(outcome.output.find("The input is no longer recorded: " + reason), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("tarvix: cannot record the input: " + reason), std::string::npos) << outcome.output;
  std::ifstream kept(record);
  std::string first;
  std::getline(kept, first);
  EXPECT_EQ(first.rfind("# FRAME", 0), 0u) << "the lines written before stay";
}

// A save the game cannot use is reported with its file and reason, and the
// game runs on with defaults.
TEST(BadInput, UnusableSavesFallBackToDefaultsWithAWarning) {
  Core::GameData rich;
  rich.CoinsCount = 500;
  rich.TarvixData->LevelsCompleted = 12;
  Core::SaveCipherSettings otherKey;
  otherKey.encryptKey = "ANOTHERKEYANOTHERKEYANOTHERKEY00";
  otherKey.encryptIV = "ANOTHER-IV-16BYT";

  struct SaveRow {
    const char* what;
    std::function<void(const tarvix_test::TempDataFolder&)> plant;
  };
  const SaveRow rows[] = {
      {"a save from another key",
       [&](const auto& f) { ASSERT_TRUE(Core::save_file::Write(rich, otherKey, f.Progress())); }},
      {"a settings file in the progress file's place",
       [&](const auto& f) { ASSERT_TRUE(Core::save_file::Write(Core::SettingsData(), {}, f.Progress())); }},
      {"a file cut short",
       [&](const auto& f) {
         ASSERT_TRUE(Core::save_file::Write(rich, {}, f.Progress()));
         std::filesystem::resize_file(f.Progress(), 32);
       }},
      {"a folder in the file's place", [](const auto& f) { std::filesystem::create_directory(f.Progress()); }},
  };
  for (const SaveRow& row : rows) {
    SCOPED_TRACE(row.what);
    tarvix_test::TempDataFolder folder;
    ASSERT_TRUE(Core::save_file::Write(Core::SettingsData(), {}, folder.Settings()));
    row.plant(folder);
    engine::log::LogCapture log;
    Core::SaveLoadService service;
    const auto warnings = log.Texts(Level::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Failed to load data! " + folder.Progress() + ": ", 0), 0u) << warnings[0];
    EXPECT_EQ(service.GameData->CoinsCount, 0);
    EXPECT_EQ(service.GameData->TarvixData->LevelsCompleted, 0);
    for (const auto& entry : log.Entries()) {
      EXPECT_EQ(entry.text.find(otherKey.encryptKey), std::string::npos) << "a key in the log";
      EXPECT_EQ(entry.text.find(Core::SaveCipherSettings().encryptKey), std::string::npos) << "a key in the log";
    }
  }
}

}  // namespace
