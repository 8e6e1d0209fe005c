// After a win, level 22's dead enemy and everything the shot knocked over come
// to rest and fall asleep as they would in a world of bare physics bodies: no
// pose the engine writes back itself, nor its rounding, keeps them awake (an
// awake ragdoll costs a full step every frame after each kill).

#include "app/application.h"
#include "app/driver.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene.h"
#include "game/level/level_switcher.h"
#include "tests/scenarios/shipped_game.h"

#include <box2d/b2_settings.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct RestingBodies : tarvix_test::ShippedGame {};

TEST_F(RestingBodies, EveryBodyOfAWonLevelFallsAsleepSoonAfterItComesToRest) {
  fs::create_directories(DataFolder());
  engine::platform::SetDataFolder(DataFolder().string());
  engine::random::Seed(1);
  engine::log::LogCapture quiet;
  std::ostringstream events;
  engine::Loop loop;
  loop.System<engine::RenderSystem>();  // as the game runs headless: poses are drawn
  loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
  app::Application application(loop);
  app::DriverOptions options;
  options.startScene = app::Application::kGameScene;
  options.level = 22;
  options.inputFile = (fs::path(TARVIX_CONTENT_DIR) / "solutions/level22.input").string();
  auto driver = std::make_unique<app::Driver>(application, options, events);
  std::string error;
  ASSERT_TRUE(driver->Prepare(error)) << error;
  ASSERT_TRUE(driver->StartScene(options.startScene));

  const auto switcher = [&] {
    engine::Scene* scene = application.CurrentScene();
    return scene != nullptr ? scene->FindObjectOfType<Tarvix::LevelSwitcher>() : nullptr;
  };
  int frame = 0;
  for (; frame < 1200 && (switcher() == nullptr || !switcher()->IsWin()); ++frame) loop.RunFrame(1.0 / 60.0);
  ASSERT_TRUE(switcher() != nullptr && switcher()->IsWin()) << events.str();

  std::vector<engine::Rigidbody2D*> bodies;
  const auto simulated = [&] {
    bodies.clear();
    application.CurrentScene()->FindObjectsOfType(bodies);
    std::erase_if(bodies, [](const engine::Rigidbody2D* b) {
      return !b->HasBody() || !b->Simulated() || b->BodyType() != engine::RigidbodyType2D::Dynamic;
    });
  };
  // At rest: slower than the speeds below which the physics lets a body sleep.
  const auto atRest = [&] {
    for (const engine::Rigidbody2D* b : bodies) {
      const engine::Vec2 v = b->LinearVelocity();
      if (!b->IsAwake()) continue;
      if (std::hypot(v.x, v.y) >= b2_linearSleepTolerance ||
          std::fabs(b->AngularVelocity()) * engine::kDegToRad >= b2_angularSleepTolerance) {
        return false;
      }
    }
    return true;
  };
  int rest = -1;
  for (int after = 0; after < 1800; ++after, ++frame) {
    loop.RunFrame(1.0 / 60.0);
    simulated();
    ASSERT_FALSE(bodies.empty());
    if (rest < 0 && atRest()) rest = frame;
    if (rest >= 0 && frame - rest > 120) break;
  }
  ASSERT_GE(rest, 0) << "the bodies never came to rest in 30 s after the win";
  std::ostringstream awake;
  for (const engine::Rigidbody2D* b : bodies) {
    if (b->IsAwake()) awake << b->GetGameObject().Name() << " ";
  }
  EXPECT_EQ(awake.str(), "") << "still awake 2 s after the bodies came to rest at frame " << rest;
  driver.reset();
}

}  // namespace
