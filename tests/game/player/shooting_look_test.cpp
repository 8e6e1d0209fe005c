// What a player sees of one shot, headless: a press and a drag routed by the
// UI event system to the transparent input surface, the laser and crosshair
// over the line of fire (a hostage in it cowers), then the release and the
// bullet after its first bounce off the far wall. Written side by side to
// shooting_aim_bounce.png in the working folder.

#include "tests/game/bullets/shooting_fixture.h"

#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

#include <algorithm>

namespace shooting_test {
namespace {

class ShootingLook : public ShootingFixture {
 protected:
  engine::SpriteRenderer& Draw(engine::GameObject& o, const char* sprite, Vec2 size, engine::Color color,
                               int order = 0) {
    auto& r = o.AddComponent<engine::SpriteRenderer>();
    r.SetSpriteName(sprite);
    r.SetSize(size);
    r.SetColor(color);
    r.SetSortingOrder(order);
    return r;
  }
  engine::GameObject& DrawnWall(const char* name, Vec2 at, Vec2 size) {
    engine::GameObject& w = Wall(name, at, size);
    Draw(w, "Square", size, {0.35f, 0.38f, 0.45f, 1});
    return w;
  }
};

TEST_F(ShootingLook, AimThenBounce) {
  constexpr int kW = 640, kH = 360;
  engine::SpriteLibrary::LoadDefaultSheets();
  engine::platform::Device::SetScreenSize(kW, kH);
  auto& render = loop.System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(kW, kH));
  auto& events = loop.System<engine::EventSystem>();
  engine::GameObject& cam = scene.CreateObject("Camera");
  cam.GetTransform().SetPosition({0, 0, -10});
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.SetBackgroundColor({0.86f, 0.92f, 0.98f, 1});

  // The room: a closed box 16 x 9 with an enemy and a hostage in the line of fire.
  DrawnWall("Floor", {0, -4.25f}, {16, 0.5f});
  DrawnWall("Ceiling", {0, 4.25f}, {16, 0.5f});
  DrawnWall("Left", {-7.75f, 0}, {0.5f, 9});
  DrawnWall("Right", {7.75f, 0}, {0.5f, 9});
  TargetDouble& enemy = Target("Enemy", {5, 1.5f}, {0.6f, 1.6f}, 1, false);
  Draw(enemy.GetGameObject(), "Square", {0.6f, 1.6f}, {0.85f, 0.2f, 0.2f, 1});
  engine::GameObject& hostage = scene.CreateObject("Hostage");
  hostage.GetTransform().SetPosition({1.5f, 0.1f, 0});
  hostage.AddComponent<engine::CircleCollider2D>().SetRadius(0.4f);
  hostage.AddComponent<FearfulDouble>();
  hostage.AddComponent<TargetDouble>().cost = 0;  // a hostage costs a bullet nothing
  Draw(hostage, "Circle", {0.8f, 0.8f}, {0.3f, 0.7f, 0.35f, 1});

  Tarvix::BulletsPool& pool = Pool(BulletTemplate(12, 3), 3);
  for (const auto& b : pool.AllBullets()) Draw(b->GetGameObject(), "Bullet", {0.3f, 0.3f}, {0.1f, 0.1f, 0.1f, 1}, 5);
  Tarvix::LevelService& level = Level(3);
  Rig rig = Character(&level, &pool);
  rig.character->SetPosition({-5, -4, 0});
  Draw(rig.character->GetGameObject(), "Square", {0.7f, 1.6f}, {0.2f, 0.35f, 0.8f, 1}).SetSortingOrder(1);
  Draw(*rig.arm, "Square", {0.15f, 0.7f}, {0.15f, 0.25f, 0.6f, 1}, 2);
  auto& laser = *rig.laser->GetComponent<engine::LineRenderer>();
  laser.SetColor({1, 0.1f, 0.1f, 0.8f});
  laser.SetWidth(0.05f);
  laser.SetSortingOrder(3);
  auto& crosshair = *rig.crosshair->GetComponent<engine::SpriteRenderer>();
  crosshair.SetSpriteName("Crosshair");
  crosshair.SetSize({0.6f, 0.6f});
  crosshair.SetColor({0.9f, 0.1f, 0.1f, 1});
  crosshair.SetSortingOrder(4);

  // The input surface: a full-screen image with alpha 0 on a canvas.
  engine::GameObject& canvasObject = scene.CreateObject("GameCanvas");
  canvasObject.AddComponent<engine::RectTransform>();
  canvasObject.AddComponent<engine::Canvas>();
  engine::GameObject& surface = canvasObject.CreateChild("InputSurface");
  auto& rect = surface.AddComponent<engine::RectTransform>();
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  rect.SetSizeDelta({0, 0});
  surface.AddComponent<engine::Image>().SetTint({1, 1, 1, 0});
  auto& input = surface.AddComponent<Tarvix::PlayerInput>();
  input.Construct(rig.character);
  input.Initialize();
  input.ChangeState(Tarvix::InputState::Enable);
  loop.RunFrames(2);

  // Press somewhere, drag onto a point past the hostage and the enemy, hold.
  auto screen = [&](Vec2 world) {
    const Vec3 s = camera.WorldToScreenPoint({world.x, world.y, 0});
    return Vec2{s.x, s.y};
  };
  events.PointerDown(screen({0, 3}));
  loop.RunFrames(1);
  ASSERT_TRUE(input.IsHold()) << "the press reached the input surface";
  events.PointerMove(screen({3, 0.8f}));
  loop.RunFrames(3);
  EXPECT_NEAR(input.LastPointerPosition().x, 3, 0.02f);
  EXPECT_TRUE(rig.laser->ActiveSelf());
  EXPECT_NE(std::find(Heard().begin(), Heard().end(), "Hostage fear"), Heard().end());
  const std::vector<std::uint32_t> aim = render.Backend()->ReadPixels();

  events.PointerUp(screen({-2, 2}));
  Tarvix::Bullet* bullet = nullptr;
  for (int i = 0; i < 120 && (bullet == nullptr || bullet->CurrentHitCount() < 2); ++i) {
    loop.RunFrames(1);
    for (const auto& b : pool.AllBullets()) {
      if (b->IsFlying()) bullet = b.Get();
    }
  }
  ASSERT_NE(bullet, nullptr);
  loop.RunFrames(8);
  EXPECT_EQ(enemy.hits.size(), 1u) << "struck on the way, flown through";
  EXPECT_EQ(bullet->CurrentHitCount(), 2) << "the enemy and the far wall";
  EXPECT_LT(bullet->LastVelocity().x, 0) << "coming back off the wall";
  EXPECT_FALSE(rig.laser->ActiveSelf());
  const std::vector<std::uint32_t> bounce = render.Backend()->ReadPixels();

  std::vector<std::uint32_t> pair(static_cast<std::size_t>(2 * kW * kH));
  for (int y = 0; y < kH; ++y) {
    std::copy_n(aim.begin() + y * kW, kW, pair.begin() + y * 2 * kW);
    std::copy_n(bounce.begin() + y * kW, kW, pair.begin() + y * 2 * kW + kW);
  }
  auto out = engine::CreateHeadlessRenderer(2 * kW, kH);
  auto texture = out->CreateTexture(2 * kW, kH, pair);
  out->BeginFrame(engine::Color::White());
  out->DrawTextureQuad(*texture, {0, 0}, {static_cast<float>(2 * kW), 0}, {0, static_cast<float>(kH)});
  out->EndFrame();
  EXPECT_TRUE(out->SaveScreenshot("shooting_aim_bounce.png"));
}

}  // namespace
}  // namespace shooting_test
