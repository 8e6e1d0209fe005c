// The feel of a hit on the shipped level 4, whose solution sets off a barrel
// that kills both enemies: the blast shakes the picture and only the
// picture, and the winning kill plays in slow motion for a moment.

#include "tests/scenarios/shipped_game.h"

#include "engine/render/camera.h"
#include "engine/time/time.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

struct HitFeel : tarvix_test::ShippedGame {};

TEST_F(HitFeel, ABlastShakesOnlyThePictureAndTheWinningKillIsSlow) {
  std::filesystem::create_directories(DataFolder());
  engine::platform::SetDataFolder(DataFolder().string());
  engine::random::Seed(1);
  engine::log::LogCapture quiet;
  engine::Loop loop;
  loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
  app::Application application(loop);
  app::DriverOptions options;
  options.startScene = app::Application::kGameScene;
  options.level = 4;
  options.inputFile = std::string(TARVIX_CONTENT_DIR) + "/solutions/level04.input";
  options.events = true;
  std::ostringstream events;
  {
    app::Driver driver(application, options, events);
    std::string error;
    ASSERT_TRUE(driver.Prepare(error)) << error;
    ASSERT_TRUE(driver.StartScene(options.startScene));
    auto frameOf = [&](const std::string& event) { return tarvix_test::FrameOf([&] {
      std::vector<std::string> lines;
      std::istringstream in(events.str());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    }(), event); };

    // Until the barrel goes off the picture is still.
    while (driver.Frame() < 200) {
      loop.RunFrames(1);
      if (frameOf("explosion") >= 0) break;
      ASSERT_NE(engine::Camera::Main(), nullptr);
      ASSERT_EQ(engine::Camera::Main()->PictureOffset(), (engine::Vec2{0, 0})) << "frame " << driver.Frame();
    }
    ASSERT_GE(frameOf("explosion"), 0) << events.str();
    loop.RunFrames(1);
    const engine::Camera& camera = *engine::Camera::Main();
    EXPECT_GT(glm::length(camera.PictureOffset()), 0.005f) << "the blast shakes the picture";
    const engine::Vec3 world = camera.ScreenToWorldPoint({640, 360, 0});
    const engine::Vec3 centre = camera.GetTransform().Position();
    EXPECT_NEAR(world.x, centre.x, 1e-4f) << "the pointer still lands where the camera is, shaken or not";
    EXPECT_NEAR(world.y, centre.y, 1e-4f);

    while (driver.Frame() < 300 && frameOf("level_won") < 0) loop.RunFrames(1);
    ASSERT_GE(frameOf("level_won"), 0) << events.str();
    EXPECT_LT(engine::Time::TimeScale(), 0.5f) << "the winning kill in slow motion";
    loop.RunFrames(60);  // a second of real time
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << "and back to full speed";
    EXPECT_EQ(camera.PictureOffset(), (engine::Vec2{0, 0})) << "the shake ended where it started";
  }
}

}  // namespace
