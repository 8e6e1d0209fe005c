// The spawned enemies sound alive on the shipped level 1: a taunt now and
// then while they stand, fear as a shot passes close, the death cry as they
// die; with sounds switched off they still play, silently.

#include "tests/scenarios/shipped_game.h"

#include "core/persistence/save_load_service.h"

#include <gtest/gtest.h>

namespace {

using tarvix_test::FrameOf;

struct EnemyVoices : tarvix_test::ShippedGame {};

constexpr const char* kSolution = "2 down 459.42 574.74\n4 up 459.42 574.74\n";  // content/solutions/level01.input

TEST_F(EnemyVoices, TauntFearAndDeathCryFollowTheSoundSwitch) {
  // Left alone, the enemy taunts first between 4 and 9 s in (a laugh or a
  // claw gesture: the red enemy's), and not before.
  const std::vector<std::string> idle = PlayScript(1, "# no input\n", 9 * 60 + 5, "idle");
  const int laugh = FrameOf(idle, "sound", "EnemySmallLaugh"), claws = FrameOf(idle, "sound", "EnemySmallClaws");
  const int taunt = laugh < 0 ? claws : claws < 0 ? laugh : std::min(laugh, claws);
  EXPECT_GE(taunt, 4 * 60) << ::testing::PrintToString(idle);
  EXPECT_LE(taunt, 9 * 60 + 1) << ::testing::PrintToString(idle);

  // Shot: fear as the bullet comes close, then the cry in the frame of death.
  const std::vector<std::string> shot = PlayScript(1, kSolution, 60, "shot");
  const int died = FrameOf(shot, "enemy_died");
  ASSERT_GT(died, 4) << ::testing::PrintToString(shot);
  const int fear = FrameOf(shot, "sound", "Fear\"");
  EXPECT_GT(fear, 4);
  EXPECT_LE(fear, died);
  EXPECT_EQ(FrameOf(shot, "sound", "\"EnemyDeath\"}"), died) << ::testing::PrintToString(shot);

  // Sounds off in the settings: the same cry, played muted.
  std::filesystem::create_directories(DataFolder("muted"));
  engine::platform::SetDataFolder(DataFolder("muted").string());
  {
    Core::SaveLoadService save;
    save.SettingsData->IsSound = false;
    save.SaveSettings();
  }
  const std::vector<std::string> muted = PlayScript(1, kSolution, 60, "muted");
  EXPECT_EQ(FrameOf(muted, "sound", "\"EnemyDeath\",\"muted\":true"), died) << ::testing::PrintToString(muted);
}

}  // namespace
