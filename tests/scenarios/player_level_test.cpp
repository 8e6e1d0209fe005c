// A level from outside played through the game: imported into the player's
// levels, listed, played from there and won by a solution script.

#include "tests/scenarios/shipped_game.h"

#include "app/player_levels.h"
#include "core/persistence/save_load_service.h"
#include "game/level/level_stars.h"
#include "game/sharing/player_levels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tarvix_test::FrameOf;

struct PlayerLevel : tarvix_test::ShippedGame {};

TEST_F(PlayerLevel, AnImportedLevelIsListedUnderItsHeadingPlayedAndWonWithoutTouchingTheSavedCounter) {
  // Level 1 sent by a friend as "castle.json".
  std::filesystem::create_directories(DataFolder());
  const std::filesystem::path sent = temp / "castle.json";
  std::filesystem::copy_file(std::filesystem::path(TARVIX_CONTENT_DIR) / "levels/level01.json", sent);
  engine::platform::SetDataFolder(DataFolder().string());
  std::ostringstream out, errors;
  ASSERT_EQ(app::ImportLevelCommand(sent.string(), out, errors), 0) << errors.str();
  EXPECT_EQ(Tarvix::PlayerLevelStore().List(), std::vector<std::string>{"castle"});

  // The saved game stands at level 5. In the hub's level select the level
  // is under "Your levels", after the game's groups on the last page; tapped, it is played, won with level 1's
  // solution, and the game then goes on at the saved level 5.
  const std::string open =
      "5 tap LevelSelectButton\n6 tap NextPageButton\n7 tap NextPageButton\n10 tap YourLevel_castle\n";
  const std::vector<std::string> hub = PlayScript(5, open, 20, "data", "Reception");
  const int loaded = FrameOf(hub, "scene_loaded", "Tarvix");
  ASSERT_GT(loaded, 0) << ::testing::PrintToString(hub) << ::testing::PrintToString(warnings);
  const int shot = loaded + 2;
  const std::vector<std::string> lines =
      PlayScript(0,
                 open + std::to_string(shot) + " down 459.42 574.74\n" + std::to_string(shot + 2) +
                     " up 459.42 574.74\n" + std::to_string(shot + 300) + " tap ContinueButton\n",
                 shot + 400, "data", "Reception");
  EXPECT_EQ(FrameOf(lines, "level_started", "\"level\":0"), loaded) << ::testing::PrintToString(lines);
  EXPECT_GT(FrameOf(lines, "level_won"), shot) << ::testing::PrintToString(lines);
  EXPECT_GT(FrameOf(lines, "stars", "\"stars\":3"), shot);
  EXPECT_GT(FrameOf(lines, "level_started", "\"level\":5"), shot + 300) << "continued at the saved level: "
                                                                         << ::testing::PrintToString(lines);

  Core::SaveLoadService save(Core::LoadGameSaveCipherSettings());
  save.LoadGame();
  EXPECT_EQ(save.GameData->TarvixData->LevelsCompleted, 4);
  Tarvix::PlayerLevelStars stars;
  stars.Load();
  EXPECT_EQ(stars.Get("castle"), 3);
  Tarvix::BestStars places;
  places.Load();
  EXPECT_TRUE(places.All().empty()) << "no place of the set was won";
}

TEST_F(PlayerLevel, ALevelThatFailsItsChecksIsShownLockedAndNotPlayed) {
  std::filesystem::create_directories(DataFolder() / "levels");
  std::ofstream(DataFolder() / "levels/broken.json") << "{\"name\": \"Broken\", \"components\": [{\"type\": \"LinkOpen\"}]}";
  // Listed, but its button takes no tap.
  const std::vector<std::string> hub = PlayScript(2, "5 tap LevelSelectButton\n6 tap NextPageButton\n7 tap NextPageButton\n10 tap YourLevel_broken\n",
                 20, "data", "Reception");
  EXPECT_EQ(FrameOf(hub, "scene_loaded", "Tarvix"), -1) << ::testing::PrintToString(hub);
  auto warned = [this](const std::string& text) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(warned("control named 'YourLevel_broken'")) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(warned("a component levels are built from, not 'LinkOpen'")) << ::testing::PrintToString(warnings);
  // Asked for by name all the same, the game plays the saved level.
  playLevel = "broken";
  const std::vector<std::string> lines = PlayScript(2, "", 2);
  EXPECT_EQ(FrameOf(lines, "level_started", "\"level\":2"), 0) << ::testing::PrintToString(lines);
}

}  // namespace
