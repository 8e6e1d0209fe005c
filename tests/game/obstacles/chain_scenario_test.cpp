// One shot into a row of five dynamite charges (the shipped template) with a
// group of enemies at the end of the row: the blasts follow each other at the
// distances over the blast speed and clear the group. Drawn headless; with
// TARVIX_SHOT_DIR set, the frames of the chain are written there as
// chain_<n>.png to look at.

#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/registration.h"
#include "engine/render/camera.h"
#include "engine/render/registration.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "game/obstacles/registration.h"
#include "obstacle_fixture.h"

#include <glm/geometric.hpp>

#include <cstdlib>
#include <string>

namespace obstacles_test {
namespace {

// An enemy as obstacles see it: any strike or collapse kills it, once.
class Enemy final : public Component, public Tarvix::IHittable, public Tarvix::IPlankRider {
 public:
  int DurabilityDecreaseCount() const override { return 1; }
  bool IsRicocheting() const override { return false; }
  void GetHit(Vec2) override { Die(); }
  void DelayHit(float delay, Vec2) override { StartRoutine(Strike(delay)); }
  void FallWithPlank() override { Die(); }
  bool dead = false;

 private:
  Routine Strike(float delay) {
    co_await Wait(delay);
    Die();
  }
  void Die() {
    if (dead) return;
    dead = true;
    if (auto* sprite = GetGameObject().GetComponent<SpriteRenderer>()) sprite->SetColor({0.35f, 0.35f, 0.35f, 1});
    GetTransform().SetLocalRotation(90);  // lies down
  }
};

TEST(ChainScenario, OneShotClearsTheGroupAtTheEndOfTheRow) {
  Registry registry;
  RegisterPhysicsComponents(registry);
  RegisterRenderComponents(registry);
  Tarvix::RegisterObstacleComponents(registry);
  ObstacleWorld w;
  TemplateLibrary library(registry, w.loop);
  auto& render = w.loop.System<RenderSystem>();
  render.SetBackend(CreateHeadlessRenderer(640, 240));
  GameObject& cameraObject = w.scene.CreateObject("Camera");
  cameraObject.GetTransform().SetPosition({6, 1.5f, -10});
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.SetOrthographicSize(3.0f);
  camera.SetBackgroundColor({0.62f, 0.8f, 0.95f, 1});

  GameObject& ground = w.scene.CreateObject("Ground");
  ground.GetTransform().SetPosition({6, -0.5f, 1});
  ground.AddComponent<BoxCollider2D>().SetSize({20, 1});
  ground.AddComponent<SpriteRenderer>().SetSpriteName("Ground");
  ground.GetComponent<SpriteRenderer>()->SetSize({20, 1});

  // Dynamite: radius 4, blast front 20 m/s; the row is 2 m apart.
  std::vector<GameObject*> charges;
  for (int i = 0; i < 5; ++i) {
    GameObject& c = Instantiate(registry, library.Load("prefabs/obstacle_dynamite.json"), *w.obstacles);
    c.GetTransform().SetPosition({2.0f * static_cast<float>(i), 0.28f, 0});
    charges.push_back(&c);
  }
  std::vector<Enemy*> enemies;
  for (float x : {9.0f, 9.8f, 10.6f, 11.2f}) {
    GameObject& e = w.scene.CreateObject("Enemy");
    e.GetTransform().SetPosition({x, 0.6f, 0});
    e.AddComponent<BoxCollider2D>().SetSize({0.5f, 1.2f});
    auto& sprite = e.AddComponent<SpriteRenderer>();
    sprite.SetSpriteName("Square");
    sprite.SetSize({0.5f, 1.2f});
    sprite.SetColor({0.85f, 0.15f, 0.15f, 1});
    enemies.push_back(&e.AddComponent<Enemy>());
  }
  struct Blast {
    Vec2 at;
    double time;
  };
  std::vector<Blast> blasts;
  w.obstacleService->Exploded.Add([&](const std::string& kind, Vec2 at) {
    EXPECT_EQ(kind, "dynamite");
    blasts.push_back({at, Time::TimeSinceStart()});
  });
  w.Start();
  w.RunSeconds(0.3);

  const char* shotDir = std::getenv("TARVIX_SHOT_DIR");
  int shot = 0;
  auto snap = [&] {
    render.DrawFrame();
    if (shotDir != nullptr) {
      EXPECT_TRUE(render.Backend()->SaveScreenshot(std::string(shotDir) + "/chain_" + std::to_string(shot) + ".png"));
    }
    ++shot;
  };
  snap();
  charges[0]->GetComponent<Tarvix::DynamiteLogic>()->GetHit({40, 0});  // the shot
  for (int frame = 1; frame <= 45; ++frame) {
    w.loop.RunFrames(1);
    if (frame % 6 == 0) snap();
  }

  ASSERT_EQ(blasts.size(), 5u) << "every charge went off once";
  for (std::size_t i = 1; i < blasts.size(); ++i) {
    // Nearest first; each no later than the blast front from the first, and
    // at most one frame late per hop of the chain.
    const double expected = glm::length(blasts[i].at - blasts[0].at) / 20.0;
    EXPECT_GE(blasts[i].time - blasts[0].time, expected - 1e-6) << i;
    EXPECT_LE(blasts[i].time - blasts[0].time, expected + static_cast<double>(i) / 60.0 + 1e-6) << i;
    EXPECT_GT(blasts[i].time, blasts[i - 1].time);
  }
  for (const Enemy* e : enemies) EXPECT_TRUE(e->dead) << e->GetTransform().Position().x;
  for (const GameObject* c : charges) EXPECT_FALSE(c->ActiveSelf());
  EXPECT_EQ(w.PlayedCount("DynamiteBoxExp"), 5);
}

}  // namespace
}  // namespace obstacles_test
