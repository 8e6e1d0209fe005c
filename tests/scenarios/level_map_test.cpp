// The level map in the shipped game: opened over the pause screen, and shown
// briefly on the way into the next level after a win.

#include "tests/scenarios/shipped_game.h"

#include <gtest/gtest.h>

namespace {

using tarvix_test::FrameOf;

struct LevelMap : tarvix_test::ShippedGame {};

constexpr const char* kWinLevel1 = "2 down 459.42 574.74\n4 up 459.42 574.74\n";

TEST_F(LevelMap, ThePauseScreenOpensItAndItClosesBackToThePauseScreen) {
  // Escape closes the map first; its close button too; the game stays
  // paused until the pause screen itself closes.
  const std::vector<std::string> lines = PlayScript(
      12, "5 key Escape\n40 tap LevelMapButton\n50 key Escape\n60 tap LevelMapButton\n70 tap LevelMapCloseButton\n90 key Escape\n",
      160);
  EXPECT_EQ(FrameOf(lines, "paused"), 5);
  EXPECT_EQ(FrameOf(lines, "screen_shown", "LevelMapScreen"), 40) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "screen_hidden", "LevelMapScreen"), 50);
  EXPECT_EQ(FrameOf(lines, "screen_shown", "LevelMapScreen", 51), 60);
  EXPECT_EQ(FrameOf(lines, "screen_hidden", "LevelMapScreen", 61), 70);
  EXPECT_EQ(FrameOf(lines, "screen_hidden", "SettingsScreen"), FrameOf(lines, "resumed"));
  EXPECT_GT(FrameOf(lines, "resumed"), 90) << ::testing::PrintToString(lines);
}

TEST_F(LevelMap, AfterAWinItShowsOnTheWayIntoTheNextLevelAndATapSkipsIt) {
  const std::vector<std::string> lines = PlayScript(1, std::string(kWinLevel1) + "200 tap ContinueButton\n", 400, "brief");
  const int closed = FrameOf(lines, "screen_hidden", "WinScreen");
  ASSERT_GT(closed, 200) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "screen_shown", "LevelMapScreen"), closed);
  const int next = FrameOf(lines, "level_started", "\"level\":2");
  EXPECT_EQ(FrameOf(lines, "screen_hidden", "LevelMapScreen"), next);
  EXPECT_EQ(next - closed, 97) << "1.6 s of map on the way in (its first frame, then 96)";

  const std::vector<std::string> skipped =
      PlayScript(1, std::string(kWinLevel1) + "200 tap ContinueButton\n240 tap LevelMapSkip\n", 300, "skip");
  EXPECT_EQ(FrameOf(skipped, "level_started", "\"level\":2"), 240) << ::testing::PrintToString(skipped);
}

}  // namespace
