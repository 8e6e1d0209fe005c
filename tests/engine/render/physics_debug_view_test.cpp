// The physics debug view: off until switched on with its key, then collider
// outlines drawn where the colliders are.

#include "engine/core/loop.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/physics_debug_view.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kWidth = 160, kHeight = 90;

TEST(PhysicsDebugView, TheKeySwitchesItAndOutlinesAppearWhereTheCollidersAre) {
  engine::platform::Device::SetScreenSize(kWidth, kHeight);
  engine::Loop loop;
  auto& render = loop.System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(kWidth, kHeight));
  loop.AddSystem(std::make_unique<engine::platform::PlatformSystem>(nullptr));  // applies queued keys
  loop.System<engine::PhysicsWorld>();
  auto& view = loop.System<engine::PhysicsDebugView>();
  engine::Scene& scene = loop.CreateScene("S");
  auto& camera = scene.CreateObject("Camera").AddComponent<engine::Camera>();
  camera.SetBackgroundColor(engine::Color::Black());
  // A static 4 x 4 m box right of centre (camera size 5: 9 px per metre).
  engine::GameObject& box = scene.CreateObject("Box");
  box.GetTransform().SetPosition({4, 0, 0});
  box.AddComponent<engine::BoxCollider2D>().SetSize({4, 4});

  auto litPixels = [&](int x0, int x1) {
    const auto pixels = render.Backend()->ReadPixels();
    long lit = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = x0; x < x1; ++x) lit += (pixels[static_cast<std::size_t>(y * kWidth + x)] & 0x00ffffffu) != 0;
    }
    return lit;
  };
  loop.RunFrames(2);
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(litPixels(0, kWidth), 0);

  engine::platform::Input::QueueKey(engine::PhysicsDebugView::kToggleKey, true);
  loop.RunFrames(1);
  engine::platform::Input::QueueKey(engine::PhysicsDebugView::kToggleKey, false);
  loop.RunFrames(1);
  EXPECT_TRUE(view.Visible());
  EXPECT_GT(litPixels(kWidth / 2, kWidth), 40);  // the outline, right of centre
  EXPECT_EQ(litPixels(0, kWidth / 2 - 2), 0);    // nothing on the left
  engine::platform::Device::Reset();
}

}  // namespace
