// A small level with its interface, drawn headless on the three screen shapes
// that matter (16:9, 4:3, a long phone with a notch): the whole level stays
// on screen and the side buttons stay inside the safe area. The frames are
// written as PNG beside the test program for a person to look at.

#include "core/adaptation/adaptation_components.h"
#include "core/ui/ratio/ui_ratio_service.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/render/registration.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/ui/event_system.h"
#include "engine/ui/registration.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using engine::platform::Device;
using engine::platform::ScreenRect;

// Laid out for 1920 x 1080 with the camera at size 5 (x from -8.9 to 8.9):
// red and blue walls at the level's ends, side banners that spread on long
// screens, and two buttons in the top corners of a safe-area panel.
constexpr const char* kScene = R"({
  "name": "ScreenFit",
  "objects": [
    {"name": "Main Camera", "transform": {"position": [0, 0, -10]},
     "components": [{"type": "Camera", "orthographicSize": 5},
                    {"type": "CameraRatioComponent", "_distantSize": 6.8, "_distantPosition": [0, 1.2, -10]}]},
    {"name": "Level", "children": [
      {"name": "Floor", "transform": {"position": [0, -4.6]},
       "components": [{"type": "SpriteRenderer", "sprite": "Square", "size": [17.4, 0.6], "color": "#6b7a8f"}]},
      {"name": "Left Wall", "transform": {"position": [-8.4, -1.5]},
       "components": [{"type": "SpriteRenderer", "sprite": "Square", "size": [0.6, 6], "color": "#e01818"}]},
      {"name": "Right Wall", "transform": {"position": [8.4, -1.5]},
       "components": [{"type": "SpriteRenderer", "sprite": "Square", "size": [0.6, 6], "color": "#1830f0"}]},
      {"name": "Crate", "transform": {"position": [0, -3.5]},
       "components": [{"type": "SpriteRenderer", "sprite": "Crate", "size": [1.6, 1.6]}]}]},
    {"name": "Sides", "children": [
      {"name": "Left Banner", "transform": {"position": [-7.2, 1.8, 1]},
       "components": [{"type": "SpriteRenderer", "sprite": "Star", "size": [1.2, 1.2], "color": "#f0f0f0"},
                      {"type": "HorizontalRatioComponent"}]},
      {"name": "Right Banner", "transform": {"position": [7.2, 1.8, 1]},
       "components": [{"type": "SpriteRenderer", "sprite": "Star", "size": [1.2, 1.2], "color": "#f0f0f0"},
                      {"type": "HorizontalRatioComponent"}]}]},
    {"name": "Ratio", "components": [{"type": "RatioHandler", "_ratioComponentsParent": "Sides",
      "_cameraRatio": {"path": "Main Camera", "component": "CameraRatioComponent"}}]},
    {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "UIRatioService"}],
     "children": [
       {"name": "SafeArea", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "UISafeArea", "_isConformY": false}],
        "children": [
          {"name": "Restart", "components": [
             {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [150, 150]},
             {"type": "Image", "color": "#ffd800"},
             {"type": "UIRatioPosition", "_lowPosition": [24, -24], "_largePosition": [40, -40]},
             {"type": "UIRatioScale"}]},
          {"name": "Settings", "components": [
             {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [150, 150]},
             {"type": "Image", "color": "#18d050"},
             {"type": "UIRatioPosition", "_lowPosition": [-24, -24], "_largePosition": [-40, -40]},
             {"type": "UIRatioScale"}]}]}]}
  ]
})";

struct Rgb {
  int r, g, b;
};
bool Near(std::uint32_t pixel, Rgb c) {
  const int r = int(pixel & 0xff), g = int((pixel >> 8) & 0xff), b = int((pixel >> 16) & 0xff);
  return std::abs(r - c.r) < 24 && std::abs(g - c.g) < 24 && std::abs(b - c.b) < 24;
}

// The columns (pixels from the left) where a colour shows, and how often.
struct Extent {
  int minX = INT_MAX, maxX = -1, count = 0;
};
Extent Find(const std::vector<std::uint32_t>& pixels, int width, Rgb colour) {
  Extent e;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!Near(pixels[i], colour)) continue;
    const int x = static_cast<int>(i % static_cast<std::size_t>(width));
    e.minX = std::min(e.minX, x);
    e.maxX = std::max(e.maxX, x);
    ++e.count;
  }
  return e;
}

TEST(ScreenFit, TheWholeLevelAndBothButtonsShowInsideTheSafeAreaOnEveryScreen) {
  struct Screen {
    const char* file;
    int width, height;
    ScreenRect safe;  // none: the whole screen
  };
  const Screen screens[] = {
      {"fit_1920x1080.png", 1920, 1080, {}},
      {"fit_1440x1080.png", 1440, 1080, {}},
      {"fit_2340x1080_notch.png", 2340, 1080, {110, 0, 2120, 1080}},  // notch on the left, rounded right corners
  };
  ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
  engine::Registry registry;
  engine::RegisterRenderComponents(registry);
  engine::RegisterUiComponents(registry);
  Core::RegisterAdaptationComponents(registry);
  Core::UI::RegisterUiRatioComponents(registry);

  for (const Screen& s : screens) {
    SCOPED_TRACE(s.file);
    Device::Reset();
    Device::SetScreenSize(s.width, s.height);
    Device::SimulateSafeArea(s.safe);
    const ScreenRect safe = Device::SafeArea();

    engine::Loop loop;
    auto& render = loop.System<engine::RenderSystem>();
    render.SetBackend(engine::CreateHeadlessRenderer(s.width, s.height));
    loop.System<engine::EventSystem>();
    engine::TemplateLibrary library(registry, loop);
    engine::LoadedScene loaded = engine::LoadSceneText(library, "scenes/ScreenFit.json", kScene);
    loaded.Activate();
    loop.RunFrames(2);

    const std::vector<std::uint32_t> pixels = render.Backend()->ReadPixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    const std::filesystem::path out = std::filesystem::path(TARVIX_SCREEN_FIT_DIR) / s.file;
    render.Backend()->SaveScreenshot(out.string());

    // Both ends of the level are on screen, whole: a wall is 0.6 units wide.
    const Extent left = Find(pixels, s.width, {0xe0, 0x18, 0x18});
    const Extent right = Find(pixels, s.width, {0x18, 0x30, 0xf0});
    ASSERT_GT(left.count, 0);
    ASSERT_GT(right.count, 0);
    EXPECT_GT(left.minX, 0);
    EXPECT_LT(right.maxX, s.width - 1);

    // The buttons keep clear of the notch and of each other.
    const Extent restart = Find(pixels, s.width, {0xff, 0xd8, 0x00});
    const Extent settings = Find(pixels, s.width, {0x18, 0xd0, 0x50});
    ASSERT_GT(restart.count, 0);
    ASSERT_GT(settings.count, 0);
    EXPECT_GE(restart.minX, static_cast<int>(safe.x));
    EXPECT_LE(settings.maxX, static_cast<int>(safe.x + safe.width));
    EXPECT_LT(restart.maxX, settings.minX);
  }
  Device::Reset();
}

}  // namespace
