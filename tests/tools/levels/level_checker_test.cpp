// The level checker on the shipped first level: it finds a one-bullet win,
// its ease is a share of the sweep, and what it writes is a script the play
// driver reads back shot for shot and that wins a fresh run of the game.

#include "tools/levels/level_checker.h"

#include "app/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct LevelChecker : ::testing::Test {
  fs::path temp = fs::temp_directory_path() / ("tarvix_level_checker_" + std::to_string(::getpid()));
  void SetUp() override { fs::remove_all(temp); }
  void TearDown() override { fs::remove_all(temp); }
};

TEST(LevelScript, TheDriverReadsBackEveryShot) {
  levels::LevelInfo level;
  level.number = 3;
  level.name = "Level03";
  level.bullets = 2;
  const std::vector<levels::Shot> shots = {{912.25f, 333.5f, 14, 12.0f}, {100.0f, 700.75f, 130, -170.5f}};
  std::istringstream in(levels::FormatScript(level, shots));
  std::vector<app::ScriptedPointer> read;
  std::string error;
  ASSERT_TRUE(app::ParseInputScript(in, "level03.input", read, error)) << error;
  const std::vector<app::ScriptedPointer> expected = {
      {12, app::PointerKind::Down, 912.25f, 333.5f},
      {14, app::PointerKind::Up, 912.25f, 333.5f},
      {128, app::PointerKind::Down, 100.0f, 700.75f},
      {130, app::PointerKind::Up, 100.0f, 700.75f},
  };
  EXPECT_EQ(read, expected);
  EXPECT_EQ(levels::SolutionFileName(3), "level03.input");
  EXPECT_EQ(levels::SolutionFileName(12), "level12.input");
}

TEST_F(LevelChecker, FindsAndWritesAOneShotWinForTheFirstLevel) {
  levels::CheckOptions options;
  options.contentDir = TARVIX_CONTENT_DIR;
  options.solutionsDir = temp / "solutions";
  options.onlyLevel = 1;
  options.sweepStep = 4.0f;  // a coarse sweep still finds the straight shot
  std::ostringstream progress;
  const levels::CheckReport report = levels::Check(options, progress);
  ASSERT_TRUE(report.failure.empty()) << report.failure;
  ASSERT_EQ(report.levels.size(), 1u);
  const levels::LevelReport& level = report.levels[0];
  EXPECT_TRUE(level.winnable) << level.note;
  EXPECT_EQ(level.bulletsUsed, 1);
  EXPECT_GT(level.ease, 0.0);
  EXPECT_LT(level.ease, 1.0);
  EXPECT_TRUE(report.AllWinnable());

  const fs::path file = options.solutionsDir / "level01.input";
  ASSERT_TRUE(fs::is_regular_file(file));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), level.solution);
  // Another seed than the checker's own ones.
  const levels::ReplayResult replay =
      levels::Replay(TARVIX_CONTENT_DIR, temp / "replay", 1, text.str(), 7, 400);
  EXPECT_EQ(replay.exitCode, 0) << replay.errors;
  EXPECT_TRUE(replay.won) << replay.events;
}

TEST_F(LevelChecker, ALevelTheSetLacksIsAFailureNotACrash) {
  levels::CheckOptions options;
  options.contentDir = TARVIX_CONTENT_DIR;
  options.onlyLevel = 999;
  std::ostringstream progress;
  const levels::CheckReport report = levels::Check(options, progress);
  EXPECT_NE(report.failure.find("there is no level 999"), std::string::npos) << report.failure;
  EXPECT_FALSE(report.AllWinnable());
}

}  // namespace
