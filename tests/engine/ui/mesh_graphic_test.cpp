// A mesh drawn inside a canvas: placed by its element, faded by its groups.

#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mesh_graphic.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A red square 400 canvas units wide around the element's origin.
struct SquareSource : engine::Component, engine::MeshSource {
  engine::Mesh mesh;
  SquareSource() {
    const engine::Color red{1, 0, 0, 1};
    for (engine::Vec2 p : {engine::Vec2{-200, -200}, {200, -200}, {200, 200}, {-200, 200}}) {
      mesh.vertices.push_back({p, red, {0, 0}});
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
  }
  const engine::Mesh* GetMesh() override { return &mesh; }
};

struct MeshGraphicTest : ui_test::UiFixture, ::testing::Test {
  static constexpr int kWidth = 192, kHeight = 108;  // a tenth of the reference size
  MeshGraphicTest() {
    engine::platform::Device::SetScreenSize(kWidth, kHeight);
    loop.System<engine::RenderSystem>().SetBackend(engine::CreateHeadlessRenderer(kWidth, kHeight));
  }
  long RedPixels() {
    const auto pixels = loop.System<engine::RenderSystem>().Backend()->ReadPixels();
    return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
      const auto* c = reinterpret_cast<const std::uint8_t*>(&p);  // RGBA8 in memory order
      return c[0] > 200 && c[1] < 60 && c[2] < 60;
    });
  }
};

TEST_F(MeshGraphicTest, DrawsItsSourceWhereTheElementIsAndFadesWithItsGroup) {
  engine::GameObject& element = Element("Skeleton", nullptr, {.position = {-480, 0}});
  element.AddComponent<SquareSource>();
  element.AddComponent<engine::MeshGraphic>();
  loop.RunFrames(1);
  // 400 units at a scale of 0.1: a 40 x 40 pixel square.
  EXPECT_NEAR(RedPixels(), 40 * 40, 40 * 4);
  const auto pixels = loop.System<engine::RenderSystem>().Backend()->ReadPixels();
  auto isRed = [&](int x, int yFromTop) {
    const auto* c = reinterpret_cast<const std::uint8_t*>(&pixels[static_cast<std::size_t>(yFromTop * kWidth + x)]);
    return c[0] > 200 && c[1] < 60;
  };
  EXPECT_TRUE(isRed(kWidth / 2 - 48, kHeight / 2));   // moved left by its element
  EXPECT_FALSE(isRed(kWidth / 2, kHeight / 2));

  element.AddComponent<engine::CanvasGroup>().alpha = 0;
  loop.RunFrames(1);
  EXPECT_EQ(RedPixels(), 0);
}

// A canvas of negative sorting order is a backdrop: it draws behind the
// world's sprites; the same canvas at order 0 covers them.
TEST_F(MeshGraphicTest, BackdropCanvasDrawsBehindTheWorld) {
  engine::GameObject& cameraObject = scene.CreateObject("Camera");
  cameraObject.GetTransform().SetLocalPosition({0, 0, -10});
  cameraObject.AddComponent<engine::Camera>();
  engine::GameObject& world = scene.CreateObject("World");  // a mesh 400 m wide: the whole view
  for (auto& v : world.AddComponent<SquareSource>().mesh.vertices) v.color = {0, 1, 0, 1};
  world.AddComponent<engine::MeshRenderer>();
  Element("Full", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})
      .AddComponent<engine::Image>()
      .color = {1, 0, 0, 1};
  canvas.sortingOrder = -1;
  loop.RunFrames(1);
  EXPECT_EQ(RedPixels(), 0);  // the green world covers the backdrop
  canvas.sortingOrder = 0;
  loop.RunFrames(1);
  EXPECT_EQ(RedPixels(), kWidth * kHeight);
}

}  // namespace
