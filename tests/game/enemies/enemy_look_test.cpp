// What a player sees, written headless to PNG strips in the working folder
// (one picture per moment): a standing Red and Green pair facing the
// character, then one real bullet through both heads and both bodies
// collapsing (enemy_collapse_strip.png); the skeleton-animated enemy idling, released
// as a ragdoll and its ghost rising (enemy_rigged_strip.png).

#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "game/bullets/bullet.h"
#include "game/enemies/enemy_animation.h"
#include "game/enemies/enemy_body.h"
#include "tests/game/enemies/enemy_world.h"

#include <functional>
#include <string>
#include <vector>

namespace enemies_test {
namespace {

// Renders scripted enemy scenes into a headless backend, copies each captured picture into one
// wide pixel buffer and saves that buffer as a PNG. Both tests set up the backend, camera and
// level first, then alternate between stepping the loop and reading pixels, so a picture shows the
// state after the frames leading up to its moment. The pictures are for the eye; the assertions
// cover picture sizes, saving, the Red enemy's death and fall, and where the ghost ends up.
class EnemyLook : public EnemyWorld {};

// Draws `moments` (seconds from now) of the scene into one strip; `at` runs before a moment's frames.
void Strip(engine::Loop& loop, const std::vector<float>& moments, const std::string& file,
           const std::function<void(int)>& at) {
  // Must equal the size of the backend the caller installed, since the pixel count is checked
  // against it. A failed ASSERT returns from Strip alone; the calling test goes on to its later
  // checks.
  constexpr int kW = 240, kH = 200;
  auto& render = loop.System<engine::RenderSystem>();
  const int count = static_cast<int>(moments.size());
  std::vector<std::uint32_t> strip(static_cast<std::size_t>(kW * count * kH));
  float elapsed = 0;
  for (int f = 0; f < count; ++f) {
    at(f);
    // Turns the gap since the previous moment into 60 Hz frames, rounded to nearest: 0.5 to 1.2
    // gives 42. The next line runs at least one frame even for a zero gap, so there is a picture
    // to read.
    const int frames = static_cast<int>((moments[static_cast<std::size_t>(f)] - elapsed) * 60.0f + 0.5f);
    loop.RunFrames(std::max(frames, 1));
    elapsed = moments[static_cast<std::size_t>(f)];
    const std::vector<std::uint32_t> pixels = render.Backend()->ReadPixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kW * kH));
    // Pictures sit side by side, so their rows interleave in the buffer. With six pictures a strip
    // row is 1440 pixels, and row 1 of picture 2 starts at 1440 + 480 = 1920.
    for (int y = 0; y < kH; ++y)
      std::copy_n(pixels.begin() + y * kW, kW, strip.begin() + (y * kW * count + f * kW));
  }
  auto out = engine::CreateHeadlessRenderer(kW * count, kH);
  auto texture = out->CreateTexture(kW * count, kH, strip);
  out->BeginFrame(engine::Color::White());
  out->DrawTextureQuad(*texture, {0, 0}, {static_cast<float>(kW * count), 0}, {0, static_cast<float>(kH)});
  out->EndFrame();
  EXPECT_TRUE(out->SaveScreenshot(file));
}

TEST_F(EnemyLook, CollapseStrip) {
  constexpr int kW = 240, kH = 200;
  const float moments[] = {0.0f, 0.07f, 0.25f, 0.45f, 0.8f, 1.5f};
  constexpr int kFrames = static_cast<int>(std::size(moments));
  auto& render = loop->System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(kW, kH));
  auto& cam = scene->CreateObject("Camera");
  cam.GetTransform().SetPosition({2.6f, 0.9f, -10});
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.SetOrthographicSize(1.25f);
  camera.SetBackgroundColor({0.86f, 0.92f, 0.98f, 1});

  // The character stands left of both enemies: both are left-sided, looking left.
  StartLevel(LevelJson({{2, 0, "Red"}, {3.4f, 0, "Green"}}, -3));
  // The level's ground is only a collider. The sprite repeats its 40 by 1 size so that the drawn
  // surface matches the one bodies land on.
  auto& ground = *level->GetGameObject().FindChild("Ground");
  auto& groundView = ground.AddComponent<engine::SpriteRenderer>();
  groundView.SetSpriteName("Square");
  groundView.SetSize({40, 1});
  groundView.SetColor({0.45f, 0.36f, 0.28f, 1});
  loop->RunFrames(20);

  Tarvix::RagdollEnemy& red = *Spawned().at(0);
  // Taken after the 20 settling frames and before the shot, as the baseline for the fall check at
  // the end.
  const float standing = MeanHeight(red);
  std::vector<std::uint32_t> strip(static_cast<std::size_t>(kW * kFrames * kH));
  float elapsed = 0;
  for (int f = 0; f < kFrames; ++f) {
    if (f == 1) {  // a real bullet from the left, at head height
      engine::GameObject& head = *red.GetGameObject().FindChild("Head");
      // Reading the height from the settled head keeps the shot on target if the pose or template
      // shifts.
      const float y = head.GetTransform().TransformPoint({0, 0.22f, 0}).y;
      auto& bullet = context->Instantiate(*library->Load("prefabs/bullet.json").GetComponent<Tarvix::Bullet>(),
                                          &level->GetGameObject());
      bullet.Initialize();
      bullet.Activate();
      bullet.SetPosition({0.9f, y, 0});
      bullet.SetUpDirection({1, 0});
      bullet.Initialize();
      bullet.Shoot({1, 0, 0});
    }
    const int frames = static_cast<int>((moments[f] - elapsed) * 60.0f + 0.5f);
    loop->RunFrames(std::max(frames, 1));
    elapsed = moments[f];
    const std::vector<std::uint32_t> pixels = render.Backend()->ReadPixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
      std::copy_n(pixels.begin() + y * kW, kW, strip.begin() + (y * kW * kFrames + f * kW));
  }
  EXPECT_TRUE(red.IsDead());
  // Averaging over the collider centres makes a dead enemy that stays upright fail here.
  EXPECT_LT(MeanHeight(red), standing - 0.3f);
  auto out = engine::CreateHeadlessRenderer(kW * kFrames, kH);
  auto texture = out->CreateTexture(kW * kFrames, kH, strip);
  out->BeginFrame(engine::Color::White());
  out->DrawTextureQuad(*texture, {0, 0}, {static_cast<float>(kW * kFrames), 0}, {0, static_cast<float>(kH)});
  out->EndFrame();
  EXPECT_TRUE(out->SaveScreenshot("enemy_collapse_strip.png"));
}

}  // namespace
}  // namespace enemies_test

namespace enemies_test {
namespace {

TEST_F(EnemyLook, RiggedEnemyStrip) {
  auto& render = loop->System<engine::RenderSystem>();
  // Strip expects exactly this picture size.
  render.SetBackend(engine::CreateHeadlessRenderer(240, 200));
  auto& cam = scene->CreateObject("Camera");
  cam.GetTransform().SetPosition({1.2f, 0.9f, -10});
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.SetOrthographicSize(1.25f);
  camera.SetBackgroundColor({0.86f, 0.92f, 0.98f, 1});
  // No enemy points, so the service places nobody and the rigged enemy instantiated below is the
  // one on show.
  StartLevel(LevelJson({}));
  auto& groundView = level->GetGameObject().FindChild("Ground")->AddComponent<engine::SpriteRenderer>();
  groundView.SetSpriteName("Square");
  groundView.SetSize({40, 1});
  groundView.SetColor({0.45f, 0.36f, 0.28f, 1});
  engine::GameObject& enemy = context->Instantiate(library->Load("prefabs/enemy_rigged.json"), &level->GetGameObject());
  enemy.GetTransform().SetPosition({1, 0, 0});
  auto& facade = *enemy.GetComponent<Tarvix::EnemyFacade>();
  facade.Initialize();
  Strip(*loop, {0.5f, 1.2f, 1.5f, 2.0f, 3.5f, 5.0f}, "enemy_rigged_strip.png", [&](int f) {
    // Runs after the 1.2 s picture is taken; the 1.5 s picture then shows the ragdoll 18 frames
    // into its fall.
    if (f == 2) {
      facade.ActivateRagdoll({1.0f, 0.5f});
      facade.ActivateGhost();
    }
  });
  EXPECT_TRUE(enemy.FindChild("Ghost") == nullptr || enemy.FindChild("Ghost")->ActiveSelf() == false)
      << "the ghost left the body for the level";
  EXPECT_NE(level->GetGameObject().FindChild("Ghost"), nullptr);
}

}  // namespace
}  // namespace enemies_test
