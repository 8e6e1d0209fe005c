// The feel of a hit on the shipped level 4, whose solution sets off a barrel
// that kills both enemies: the blast shakes the picture and only the
// picture, and the winning kill is followed by a moment of slow motion once
// nothing reported can still move; on level 1 the slow motion waits for the
// bullet that flies on after the kill.

#include "tests/scenarios/shipped_game.h"

#include "engine/render/camera.h"
#include "engine/time/time.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A level's shipped solution played frame by frame in this thread's loop,
// so a test can look at the game between frames.
struct SolutionSession {
  explicit SolutionSession(int level) {
    options.startScene = app::Application::kGameScene;
    options.level = level;
    char name[32];
    std::snprintf(name, sizeof name, "/solutions/level%02d.input", level);
    options.inputFile = std::string(TARVIX_CONTENT_DIR) + name;
    options.events = true;
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    driver = std::make_unique<app::Driver>(application, options, events);
  }
  bool Start() {
    std::string error;
    return driver->Prepare(error) && driver->StartScene(options.startScene);
  }
  int Frame() const { return driver->Frame(); }
  bool Seen(const std::string& event) const { return tarvix_test::FrameOf(Lines(), event) >= 0; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(events.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Runs frames until `event` is seen or the frame is `last`.
  void RunUntil(const std::string& event, int last) {
    while (Frame() < last && !Seen(event)) loop.RunFrames(1);
  }

  engine::log::LogCapture quiet;
  engine::Loop loop;
  app::Application application{loop};
  app::DriverOptions options;
  std::ostringstream events;
  std::unique_ptr<app::Driver> driver;
};

struct HitFeel : tarvix_test::ShippedGame {
  void SetUp() override {
    tarvix_test::ShippedGame::SetUp();
    std::filesystem::create_directories(DataFolder());
    engine::platform::SetDataFolder(DataFolder().string());
    engine::random::Seed(1);
  }
};

TEST_F(HitFeel, ABlastShakesOnlyThePictureAndTheWinningKillIsSlow) {
  SolutionSession game(4);
  ASSERT_TRUE(game.Start());

  // Until the barrel goes off the picture is still.
  while (game.Frame() < 200) {
    game.loop.RunFrames(1);
    if (game.Seen("explosion")) break;
    ASSERT_NE(engine::Camera::Main(), nullptr);
    ASSERT_EQ(engine::Camera::Main()->PictureOffset(), (engine::Vec2{0, 0})) << "frame " << game.Frame();
  }
  ASSERT_TRUE(game.Seen("explosion")) << game.events.str();
  game.loop.RunFrames(1);
  const engine::Camera& camera = *engine::Camera::Main();
  EXPECT_GT(glm::length(camera.PictureOffset()), 0.005f) << "the blast shakes the picture";
  const engine::Vec3 world = camera.ScreenToWorldPoint({640, 360, 0});
  const engine::Vec3 centre = camera.GetTransform().Position();
  EXPECT_NEAR(world.x, centre.x, 1e-4f) << "the pointer still lands where the camera is, shaken or not";
  EXPECT_NEAR(world.y, centre.y, 1e-4f);

  game.RunUntil("level_won", 300);
  ASSERT_TRUE(game.Seen("level_won")) << game.events.str();
  // The slow motion waits for the blast's strikes still on their way, so
  // that nothing the game reports moves; then the clock slows.
  const int won = game.Frame();
  while (game.Frame() < won + 40 && engine::Time::TimeScale() == 1.0f) game.loop.RunFrames(1);
  EXPECT_LT(engine::Time::TimeScale(), 0.5f) << "the winning kill in slow motion";
  game.loop.RunFrames(60);  // a second of real time
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << "and back to full speed";
  EXPECT_EQ(camera.PictureOffset(), (engine::Vec2{0, 0})) << "the shake ended where it started";
}

TEST_F(HitFeel, TheSlowMotionWaitsForTheBulletStillInFlight) {
  SolutionSession game(1);
  ASSERT_TRUE(game.Start());
  game.RunUntil("level_won", 200);
  ASSERT_TRUE(game.Seen("level_won")) << game.events.str();
  ASSERT_FALSE(game.Seen("bullet_died")) << "the solution's bullet flies on past the kill: " << game.events.str();
  while (game.Frame() < 200 && !game.Seen("bullet_died")) {
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << "full speed while the bullet flies, frame " << game.Frame();
    game.loop.RunFrames(1);
  }
  ASSERT_TRUE(game.Seen("bullet_died")) << game.events.str();
  EXPECT_LT(engine::Time::TimeScale(), 0.5f) << "slow from the frame its flight ended";
}

}  // namespace
