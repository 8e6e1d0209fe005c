// A level from outside played through the game: imported into the player's
// levels, listed, played from there and won by a solution script.

#include "tests/scenarios/shipped_game.h"

#include "app/player_levels.h"
#include "core/persistence/save_load_service.h"
#include "game/level/level_stars.h"
#include "game/sharing/player_levels.h"

#include <gtest/gtest.h>

namespace {

using tarvix_test::FrameOf;

struct PlayerLevel : tarvix_test::ShippedGame {};

TEST_F(PlayerLevel, AnImportedLevelIsListedPlayedAndWonWithoutTouchingTheSavedCounter) {
  // Level 1 sent by a friend as "castle.json".
  std::filesystem::create_directories(DataFolder());
  const std::filesystem::path sent = temp / "castle.json";
  std::filesystem::copy_file(std::filesystem::path(TARVIX_CONTENT_DIR) / "levels/level01.json", sent);
  engine::platform::SetDataFolder(DataFolder().string());
  std::ostringstream out, errors;
  ASSERT_EQ(app::ImportLevelCommand(sent.string(), out, errors), 0) << errors.str();
  EXPECT_EQ(Tarvix::PlayerLevelStore().List(), std::vector<std::string>{"castle"});

  // The saved game stands at level 5; the player's level is played and won
  // with level 1's solution, and the saved game goes on at level 5.
  ASSERT_EQ(PlayScript(5, "", 1).size() > 0, true);
  playLevel = "castle";
  const std::vector<std::string> lines =
      PlayScript(0, "2 down 459.42 574.74\n4 up 459.42 574.74\n300 tap ContinueButton\n", 400);
  EXPECT_EQ(FrameOf(lines, "level_started", "\"level\":0"), 0) << ::testing::PrintToString(lines);
  EXPECT_GE(FrameOf(lines, "level_won"), 4) << ::testing::PrintToString(lines);
  EXPECT_GE(FrameOf(lines, "stars", "\"stars\":3"), 4);
  EXPECT_GT(FrameOf(lines, "level_started", "\"level\":5"), 300) << "continued at the saved level: " << ::testing::PrintToString(lines);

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

TEST_F(PlayerLevel, ALevelThatFailsItsChecksIsNotPlayedAndTheSavedOneIs) {
  std::filesystem::create_directories(DataFolder() / "levels");
  std::ofstream(DataFolder() / "levels/broken.json") << "{\"name\": \"Broken\", \"components\": [{\"type\": \"LinkOpen\"}]}";
  playLevel = "broken";
  const std::vector<std::string> lines = PlayScript(2, "", 2);
  EXPECT_EQ(FrameOf(lines, "level_started", "\"level\":2"), 0) << ::testing::PrintToString(lines);
}

}  // namespace
