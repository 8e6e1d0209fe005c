// After a win, the dead enemies and everything the shot knocked over come to
// rest and fall asleep as they would in a world of bare physics bodies: no
// pose the engine writes back itself, nor its rounding, keeps them awake (an
// awake ragdoll costs a full step every frame after each kill). Level 22 is a
// ragdoll's fall; level 12 drops a rope with its weight, whose links must not
// fight their own hinges by touching one another.

#include "app/application.h"
#include "app/driver.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/render_system.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "game/level/level_switcher.h"
#include "game/obstacles/moving_obstacles.h"
#include "tests/scenarios/shipped_game.h"

#include <box2d/b2_settings.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The game scene started on `level`, with the level's solution as its input.
struct LevelRun {
  LevelRun(const fs::path& data, int level) {
    fs::create_directories(data);
    engine::platform::SetDataFolder(data.string());
    engine::random::Seed(1);
    loop.System<engine::RenderSystem>();  // as the game runs headless: poses are drawn
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    options.startScene = app::Application::kGameScene;
    options.level = level;
    char solution[32];
    std::snprintf(solution, sizeof solution, "solutions/level%02d.input", level);
    options.inputFile = (fs::path(TARVIX_CONTENT_DIR) / solution).string();
    driver = std::make_unique<app::Driver>(application, options, events);
  }
  ~LevelRun() { driver.reset(); }
  bool Start(std::string& error) { return driver->Prepare(error) && driver->StartScene(options.startScene); }

  engine::log::LogCapture quiet;
  std::ostringstream events;
  engine::Loop loop;
  app::Application application{loop};
  app::DriverOptions options;
  std::unique_ptr<app::Driver> driver;
};

struct RestingBodies : tarvix_test::ShippedGame, ::testing::WithParamInterface<int> {};

TEST_P(RestingBodies, EveryBodyOfAWonLevelFallsAsleepSoonAfterItComesToRest) {
  LevelRun run(DataFolder(), GetParam());
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  engine::Loop& loop = run.loop;
  app::Application& application = run.application;
  std::ostringstream& events = run.events;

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
}

INSTANTIATE_TEST_SUITE_P(Shipped, RestingBodies, ::testing::Values(22, 12),
                         [](const ::testing::TestParamInfo<int>& info) { return "level" + std::to_string(info.param); });

// A rope's links ignore one another (touching, they fight the hinges that
// hold them and never come to rest) and meet everything else as a body on the
// default layer does: bullets, the ground, the walls, the character.
TEST_F(RestingBodies, RopeLinksIgnoreOneAnotherAndMeetAllElse) {
  LevelRun run(DataFolder(), 12);
  std::string error;
  ASSERT_TRUE(run.Start(error)) << error;
  run.loop.RunFrame(1.0 / 60.0);
  std::vector<Tarvix::Rope*> ropes;
  run.application.CurrentScene()->FindObjectsOfType(ropes);
  ASSERT_FALSE(ropes.empty());
  for (const Tarvix::Rope* rope : ropes) {
    std::vector<engine::Collider2D*> links;
    rope->GetGameObject().GetComponentsInChildren(links);
    ASSERT_FALSE(links.empty());
    for (const engine::Collider2D* link : links) {
      const int own = link->GetGameObject().Layer();
      SCOPED_TRACE(link->GetGameObject().Path());
      EXPECT_NE(own, engine::Layers::kDefault);
      EXPECT_FALSE(engine::CollisionMatrix::ShouldCollide(own, own));
      for (int layer = 0; layer < engine::Layers::kCount; ++layer) {
        if (layer == own || engine::Layers::LayerToName(layer).empty()) continue;
        EXPECT_EQ(engine::CollisionMatrix::ShouldCollide(layer, own),
                  engine::CollisionMatrix::ShouldCollide(layer, engine::Layers::kDefault))
            << engine::Layers::LayerToName(layer);
      }
    }
  }
}

}  // namespace
