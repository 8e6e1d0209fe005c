// Taking an aim back on the shipped level 1: a release on the character, or
// over a HUD button, fires nothing; the level's solution then wins with the
// events it always gave (the sound lines aside), coin reward included.

#include "tests/scenarios/shipped_game.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tarvix_test::FrameOf;
using tarvix_test::Is;

struct AimCancel : tarvix_test::ShippedGame {};

// Level 1's winning aim (content/solutions/level01.input) and, on the
// 1280 x 720 screen, the character's body and the replay button.
constexpr const char* kAim = "459.42 574.74";
constexpr const char* kOnCharacter = "220 575";
constexpr const char* kOnReplayButton = "70 70";

std::vector<std::string> WithoutSounds(std::vector<std::string> lines) {
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return Is(l, "sound"); }),
              lines.end());
  return lines;
}

TEST_F(AimCancel, AReleaseOnTheCharacterOrAButtonFiresNothingAndTheSolutionStillWins) {
  const std::string script = std::string("2 down ") + kAim + "\n6 drag " + kOnCharacter + "\n8 up " + kOnCharacter +
                             "\n" + "12 down " + kOnCharacter + "\n14 up " + kOnCharacter + "\n" +  // a tap on it
                             "20 down " + kAim + "\n22 drag " + kOnReplayButton + "\n24 up " + kOnReplayButton + "\n" +
                             "40 down " + kAim + "\n42 up " + kAim + "\n";
  const std::vector<std::string> lines = PlayScript(1, script, 120, "cancel");
  EXPECT_EQ(FrameOf(lines, "shot"), 42) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "level_started", "", 1), -1) << "the button under the release was not pressed";
  EXPECT_GE(FrameOf(lines, "level_won"), 42) << ::testing::PrintToString(lines);

  // The solution alone: the same events as ever, frame for frame (the slow
  // motion of the winning kill waits for the bullet's flight to end), and
  // the sounds of the shot.
  const std::vector<std::string> solution =
      PlayScript(1, std::string("2 down ") + kAim + "\n4 up " + kAim + "\n", 200, "solution");
  EXPECT_EQ(WithoutSounds(solution), (std::vector<std::string>{
                                         R"({"frame":0,"event":"scene_loaded","scene":"Tarvix"})",
                                         R"({"frame":0,"event":"tutorial_shown","level":1})",
                                         R"({"frame":0,"event":"level_started","level":1})",
                                         R"({"frame":4,"event":"shot","bullets_left":2})",
                                         R"({"frame":36,"event":"enemy_died","alive":0,"cause":"bullet"})",
                                         R"({"frame":36,"event":"level_won"})",
                                         R"({"frame":36,"event":"stars","level":1,"stars":3,"par":1,"shots":1})",
                                         R"({"frame":37,"event":"bullet_died","reason":"budget"})",
                                         R"({"frame":192,"event":"coins","balance":32})",
                                         R"({"frame":192,"event":"screen_shown","screen":"WinScreen"})",
                                     }));
  EXPECT_EQ(FrameOf(solution, "sound", "\"Shot\""), 4) << ::testing::PrintToString(solution);
}

}  // namespace
