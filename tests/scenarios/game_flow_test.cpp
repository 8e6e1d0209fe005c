// The game around the levels, played headless on the shipped content through
// the play driver: named controls tapped and keys pressed from a script.

#include "tests/scenarios/shipped_game.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tarvix_test::FrameOf;
using tarvix_test::Is;

struct GameFlow : tarvix_test::ShippedGame {};

TEST_F(GameFlow, ScriptTapsNamedControlsAndPressesKeys) {
  // The replay button restarts the level, a name that no live control has
  // is a warning, and F5 reads the level's file again and restarts it.
  const std::vector<std::string> lines = PlayScript(1, "5 tap ReplayButton\n6 tap NoSuchButton\n8 key F5\n", 12);
  std::vector<int> starts;
  for (const std::string& line : lines) {
    if (Is(line, "level_started")) starts.push_back(FrameOf({line}, "level_started"));
  }
  EXPECT_EQ(starts, (std::vector<int>{0, 5, 8})) << ::testing::PrintToString(lines);
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
    return w.find("no active, interactable control named 'NoSuchButton'") != std::string::npos;
  })) << ::testing::PrintToString(warnings);
}

}  // namespace
