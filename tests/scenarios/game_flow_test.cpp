// The game around the levels, played headless on the shipped content through
// the play driver: named controls tapped and keys pressed from a script.

#include "tests/scenarios/shipped_game.h"

#include <gtest/gtest.h>

#include "core/persistence/save_load_service.h"
#include "engine/time/time.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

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

// Three shots at the ground beside the character: all miss on level 1.
constexpr const char* kMissAll = "2 down 100 660\n4 up 100 660\n10 down 100 660\n12 up 100 660\n"
                                 "18 down 100 660\n20 up 100 660\n";

TEST_F(GameFlow, PauseDuringTheGraceTimeHoldsTheResultUntilResume) {
  // Without a pause the level is lost 1.5 s after the last shot (frame 110).
  const std::vector<std::string> plain = PlayScript(1, kMissAll, 200, "plain");
  ASSERT_EQ(FrameOf(plain, "level_lost"), 110) << ::testing::PrintToString(plain);

  const std::vector<std::string> lines = PlayScript(1, std::string(kMissAll) + "40 key Escape\n240 key Escape\n", 600);
  EXPECT_EQ(FrameOf(lines, "paused"), 40);
  EXPECT_EQ(FrameOf(lines, "screen_shown", "SettingsScreen"), 40);
  const int resumed = FrameOf(lines, "resumed");
  EXPECT_GT(resumed, 240) << "the pause screen's closing animation plays first";
  EXPECT_EQ(FrameOf(lines, "screen_hidden", "SettingsScreen"), resumed);
  // The grace went on from where it stood: 70 of its 90 frames were left.
  EXPECT_EQ(FrameOf(lines, "level_lost"), resumed + 70) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "bullet_died"), resumed + 13) << "the bullets stood still too";
}

TEST_F(GameFlow, APausedGameTakesNoShotAndAResultWaitsForThePauseToClose) {
  // Paused by the gear: a press and release on the playfield fires nothing.
  const std::vector<std::string> held = PlayScript(1, "5 tap PauseButton\n20 down 459.42 574.74\n22 up 459.42 574.74\n", 60);
  EXPECT_EQ(FrameOf(held, "paused"), 5);
  EXPECT_EQ(FrameOf(held, "shot"), -1) << ::testing::PrintToString(held);

  // Level 1 won by its solution at frame 4; paused during the wait for the
  // win screen, which opens only after the pause has closed.
  const std::vector<std::string> lines = PlayScript(
      1, "2 down 459.42 574.74\n4 up 459.42 574.74\n60 key Escape\n400 key Escape\n", 700, "won");
  ASSERT_GE(FrameOf(lines, "level_won"), 4) << ::testing::PrintToString(lines);
  const int resumed = FrameOf(lines, "resumed");
  ASSERT_GT(resumed, 400);
  EXPECT_EQ(FrameOf(lines, "screen_shown", "WinScreen"), resumed) << ::testing::PrintToString(lines);
}

TEST_F(GameFlow, NoPauseOpensOverAnEndScreen) {
  // On the lose screen (from frame 266) Escape does nothing, and the gear is
  // hidden with the game's canvas, so a tap finds no control.
  const std::vector<std::string> lines = PlayScript(1, std::string(kMissAll) + "300 key Escape\n301 tap PauseButton\n", 320);
  ASSERT_EQ(FrameOf(lines, "screen_shown", "LoseScreen"), 266) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "paused"), -1) << ::testing::PrintToString(lines);
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
    return w.find("control named 'PauseButton'") != std::string::npos;
  })) << ::testing::PrintToString(warnings);
}

TEST_F(GameFlow, HomeFromTheWinScreenLoadsTheHubWithProgressAndCoinsKept) {
  const std::vector<std::string> lines =
      PlayScript(1, "2 down 459.42 574.74\n4 up 459.42 574.74\n200 tap HomeButton\n240 key Escape\n", 260);
  ASSERT_GT(FrameOf(lines, "screen_shown", "WinScreen"), 0) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "scene_loaded", "Reception"), 201) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "level_started", "", 5), -1) << "the win screen's continuation never ran";
  int balance = -1;
  for (const std::string& line : lines) {
    if (Is(line, "coins")) {
      ASSERT_EQ(std::sscanf(line.c_str(), R"({"frame":%*d,"event":"coins","balance":%d})", &balance), 1);
    }
  }
  ASSERT_GT(balance, 0);
  EXPECT_EQ(FrameOf(lines, "scene_loaded", "", 202), -1) << "Escape in the hub goes nowhere";
  const Core::SaveLoadService save;
  EXPECT_EQ(save.GameData->TarvixData->LevelsCompleted, 1);
  EXPECT_EQ(save.GameData->CoinsCount, balance);
}

TEST_F(GameFlow, HomeFromThePauseScreenAndTheLoseScreen) {
  // Paused: the hub loads and its clock runs (its loading view and animations go on).
  const std::vector<std::string> paused = PlayScript(1, "5 key Escape\n30 tap HomeButton\n", 40, "paused");
  EXPECT_EQ(FrameOf(paused, "scene_loaded", "Reception"), 31) << ::testing::PrintToString(paused);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
  const std::vector<std::string> lost = PlayScript(1, std::string(kMissAll) + "300 tap HomeButton\n", 320, "lost");
  EXPECT_EQ(FrameOf(lost, "scene_loaded", "Reception"), 301) << ::testing::PrintToString(lost);
}

TEST_F(GameFlow, StarsGoBySkillAgainstThePar) {
  // Level 1 (par 1, three bullets): its solution alone, then after one and
  // after two misses at the ground.
  const std::string hit = "down 459.42 574.74\n";
  struct Case {
    std::string script;
    const char* stars;
  };
  const Case cases[] = {
      {"2 " + hit + "4 up 459.42 574.74\n", R"("level":1,"stars":3,"par":1,"shots":1)"},
      {"2 down 100 660\n4 up 100 660\n10 " + hit + "12 up 459.42 574.74\n", R"("level":1,"stars":2,"par":1,"shots":2)"},
      {std::string("2 down 100 660\n4 up 100 660\n10 down 100 660\n12 up 100 660\n18 ") + hit +
           "20 up 459.42 574.74\n",
       R"("level":1,"stars":1,"par":1,"shots":3)"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::vector<std::string> lines = PlayScript(1, c.script, 200, "stars" + std::to_string(++run));
    const int won = FrameOf(lines, "level_won");
    ASSERT_GE(won, 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(FrameOf(lines, "stars", c.stars), won) << ::testing::PrintToString(lines);
  }
  // The best of a place is kept in its own file; a worse win later keeps it.
  PlayScript(1, cases[2].script, 200, "best");
  PlayScript(1, cases[0].script, 200, "best");
  PlayScript(1, cases[1].script, 200, "best");
  std::ifstream in(DataFolder("best") / "best_stars.txt");
  std::string header, line;
  std::getline(in, header);
  std::getline(in, line);
  EXPECT_EQ(line, "1 3");
}

TEST_F(GameFlow, AReplayFromLevelSelectLeavesTheSavedCounterAsItWas) {
  // Two levels won (counter 2). From the hub's level select, level 1 is
  // replayed and won again; the counter stays 2 and the win continues at
  // the saved level 3.
  const std::string solution = "down 459.42 574.74\n";
  std::vector<std::string> hub = PlayScript(3, "5 tap LevelSelectButton\n10 tap Level1\n", 20, "replay", "Reception");
  const int loaded = FrameOf(hub, "scene_loaded", "Tarvix");
  ASSERT_GT(loaded, 0) << ::testing::PrintToString(hub) << ::testing::PrintToString(warnings);
  EXPECT_EQ(FrameOf(hub, "level_started", "\"level\":1", loaded), loaded) << ::testing::PrintToString(hub);
  const int shot = loaded + 2;
  const std::string script = "5 tap LevelSelectButton\n10 tap Level1\n" + std::to_string(shot) + " " + solution +
                             std::to_string(shot + 2) + " up 459.42 574.74\n" + std::to_string(shot + 260) +
                             " tap ContinueButton\n";
  const std::vector<std::string> lines = PlayScript(3, script, shot + 320, "replay2", "Reception");
  ASSERT_GT(FrameOf(lines, "stars", "\"level\":1"), 0) << ::testing::PrintToString(lines);
  EXPECT_GT(FrameOf(lines, "level_started", "\"level\":3"), shot + 260) << ::testing::PrintToString(lines);
  EXPECT_EQ(Core::SaveLoadService().GameData->TarvixData->LevelsCompleted, 2);
}

TEST_F(GameFlow, ALossSaysWhyAndARestartForgetsTheLastReason) {
  // Level 8 (one bullet): a shot at the panda before the enemy loses it
  // at once; restarted, a shot into the ground loses it when the grace ends.
  const std::vector<std::string> lines =
      PlayScript(8, "2 down 790 590\n4 up 790 590\n230 tap RestartButton\n262 down 100 660\n264 up 100 660\n", 480);
  const int struck = FrameOf(lines, "hostage_struck");
  ASSERT_GT(struck, 0) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "level_lost", R"("reason":"hostage")"), struck);
  const int restarted = FrameOf(lines, "level_started", "", 1);
  ASSERT_GT(restarted, 230) << ::testing::PrintToString(lines);
  EXPECT_GT(FrameOf(lines, "level_lost", R"("reason":"bullets")", restarted), restarted) << ::testing::PrintToString(lines);
}

TEST_F(GameFlow, TheLevelSelectOpensOnThePageOfTheNextLevelAndItsArrowsReachEveryPlace) {
  // 44 levels won: level 45 (the looping group's fifth) is played next, on
  // the second page; level 12 is on the first, 46 is locked.
  auto warned = [this](const std::string& name) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
      return w.find("control named '" + name + "'") != std::string::npos;
    });
  };
  const std::string open = "5 tap LevelSelectButton\n";
  std::vector<std::string> lines = PlayScript(45, open + "6 tap Level12\n7 tap Level46\n8 tap NextPageButton\n", 12,
                                              "pages", "Reception");
  EXPECT_TRUE(warned("Level12")) << "level 12 is not on the page shown first";
  EXPECT_TRUE(warned("Level46")) << "a locked place takes no tap";
  EXPECT_TRUE(warned("NextPageButton")) << "the last page has no next one";
  EXPECT_EQ(FrameOf(lines, "scene_loaded", "Tarvix"), -1);

  lines = PlayScript(0, open + "6 tap PrevPageButton\n7 tap Level12\n", 20, "pages", "Reception");
  EXPECT_FALSE(warned("PrevPageButton")) << ::testing::PrintToString(warnings);
  const int loaded = FrameOf(lines, "scene_loaded", "Tarvix");
  ASSERT_GT(loaded, 0) << ::testing::PrintToString(lines);
  EXPECT_EQ(FrameOf(lines, "level_started", "\"level\":12"), loaded) << ::testing::PrintToString(lines);
}

}  // namespace
