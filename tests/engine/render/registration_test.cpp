// Render components authored in a template: every field a level designer
// writes reaches the component, the named sprite is found and drawn, copies
// keep their sprite, and bad values are reported instead of breaking the frame.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/registration.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;
using engine::Vec3;

// Checks the path from template text to drawn pixels for the render components. The fixture
// registers the component types, loads JSON through the template library, instantiates it into a
// scene and draws with a headless renderer of this size. Tests then read the components back,
// sample single pixels and compare the captured error log. One test skips the JSON and copies an
// object built in code, to show that a sprite set directly survives instantiation.
constexpr int kW = 160, kH = 120;

// Members are built in declaration order, and that order matters: the scene comes from the loop,
// and the library is handed both the registry and the loop.
struct Authored : ::testing::Test {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  engine::Registry registry;
  engine::TemplateLibrary library{registry, loop};

  void SetUp() override {
    // Must come before any template is loaded, since the registry is what links a "type" such as
    // "Camera" to its component.
    engine::RegisterRenderComponents(registry);
    loop.System<engine::RenderSystem>().SetBackend(engine::CreateHeadlessRenderer(kW, kH));
  }
  // The path names the template in memory; the text comes from the json argument. A root without a
  // "name" is known by the file's stem: "prefabs/bad.json" gives the "bad" in the camera error
  // expected by the last test.
  engine::GameObject& Spawn(const char* path, const char* json) {
    return engine::Instantiate(registry, library.LoadText(path, json), scene);
  }
  // Draws a frame of its own without running the loop, so sampling a pixel does not move the
  // simulation on. The scene needs a live camera, because MainCamera is dereferenced here.
  std::uint32_t PixelAt(Vec2 world) {
    auto& render = loop.System<engine::RenderSystem>();
    render.DrawFrame();
    const std::vector<std::uint32_t> px = render.Backend()->ReadPixels();
    const Vec3 s = render.MainCamera()->WorldToScreenPoint({world.x, world.y, 0}, {kW, kH});
    // Screen y counts up from the bottom while pixel rows count down from the top, hence kH - 1 -
    // y: screen y 0 is row 119, the last one. at() throws if the world point lies off the screen.
    return px.at(std::size_t(kH - 1 - int(s.y)) * kW + std::size_t(s.x));
  }
};

TEST_F(Authored, EveryFieldReachesItsComponentAndTheSpriteIsDrawn) {
  // Created before Spawn, so errors from loading count as well as those from the frames.
  engine::log::LogCapture capture;
  engine::GameObject& root = Spawn("prefabs/scene.json", R"({
    "components": [{"type": "Camera", "orthographicSize": 2, "backgroundColor": "#000000"}],
    "children": [
      {"name": "Wall", "transform": {"position": [0, 0, 1]}, "components": [
        {"type": "SpriteRenderer", "sprite": "Square", "color": [1, 0, 0, 1], "size": [3, 1],
         "flipX": true, "flipY": true, "drawMode": "Tiled", "sortingOrder": 4}]},
      {"name": "Laser", "components": [
        {"type": "LineRenderer", "positions": [[0, 0, 0], [1, 2, 0], [3, 0, 0]], "width": 0.2,
         "color": "#00ff00", "loop": true, "sortingOrder": -2}]},
      {"name": "Skin", "components": [{"type": "MeshRenderer", "enabled": false, "sortingOrder": 1}]},
      {"name": "Sparks", "components": [
        {"type": "ParticleSystem", "settings": {
          "duration": 2, "looping": true, "playOnAwake": false, "startLifetime": 0.4,
          "startSpeedMin": 2, "startSpeedMax": 5, "startSizeMin": 0.3, "startSizeMax": 0.6,
          "endSizeFactor": 0, "startColor": [1, 1, 0, 1], "fadeOut": false, "gravity": 9.8,
          "rateOverTime": 12, "bursts": [{"time": 0.5, "count": 3}, {"count": 7}], "maxParticles": 64,
          "shape": "Box", "shapeRadius": 2, "shapeScale": [4, 0.5, 1], "sprite": "Star"}}]}
    ]})");
  loop.RunFrames(1);

  const auto& camera = *root.GetComponent<engine::Camera>();
  EXPECT_EQ(camera.OrthographicSize(), 2.0f);
  // A six-digit hex colour has no alpha part and comes out opaque.
  EXPECT_EQ(camera.BackgroundColor(), (engine::Color{0, 0, 0, 1}));

  const auto& wall = *root.FindChild("Wall")->GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(wall.GetSprite(), nullptr) << "the name is looked up in the sprite sheets";
  EXPECT_EQ(wall.GetSprite()->name, "Square");
  EXPECT_EQ(wall.GetColor(), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(wall.Size(), Vec2(3, 1));
  EXPECT_TRUE(wall.FlipX() && wall.FlipY());
  EXPECT_EQ(wall.DrawMode(), engine::SpriteDrawMode::Tiled);
  EXPECT_EQ(wall.SortingOrder(), 4);

  const auto& line = *root.FindChild("Laser")->GetComponent<engine::LineRenderer>();
  EXPECT_EQ(line.Positions(), (std::vector<Vec3>{{0, 0, 0}, {1, 2, 0}, {3, 0, 0}}));
  EXPECT_FLOAT_EQ(line.Width(), 0.2f);
  EXPECT_EQ(line.GetColor(), (engine::Color{0, 1, 0, 1}));
  EXPECT_TRUE(line.Loop());
  EXPECT_EQ(line.SortingOrder(), -2);

  const auto& mesh = *root.FindChild("Skin")->GetComponent<engine::MeshRenderer>();
  // "enabled" is a field like the others: the component is still created and found, just switched
  // off.
  EXPECT_FALSE(mesh.Enabled());
  EXPECT_EQ(mesh.SortingOrder(), 1);

  auto& sparks = *root.FindChild("Sparks")->GetComponent<engine::ParticleSystem>();
  const engine::ParticleSettings& s = sparks.Settings();
  EXPECT_FALSE(sparks.IsPlaying()) << "playOnAwake false";
  EXPECT_EQ(s.duration, 2.0f);
  EXPECT_TRUE(s.looping);
  EXPECT_EQ(s.startLifetime, 0.4f);
  // Pairing min and max in a Vec2 compares both at once and prints both on failure.
  EXPECT_EQ(Vec2(s.startSpeedMin, s.startSpeedMax), Vec2(2, 5));
  EXPECT_EQ(Vec2(s.startSizeMin, s.startSizeMax), Vec2(0.3f, 0.6f));
  EXPECT_EQ(s.endSizeFactor, 0.0f);
  EXPECT_EQ(s.startColor, (engine::Color{1, 1, 0, 1}));
  EXPECT_FALSE(s.fadeOut);
  EXPECT_FLOAT_EQ(s.gravity, 9.8f);
  EXPECT_EQ(s.rateOverTime, 12.0f);
  ASSERT_EQ(s.bursts.size(), 2u);
  EXPECT_EQ(s.bursts[1].time, 0.0f) << "a burst's time defaults to the start";
  EXPECT_EQ(s.bursts[1].count, 7);
  EXPECT_EQ(s.maxParticles, 64);
  EXPECT_EQ(s.shape, engine::EmissionShape::Box);
  EXPECT_EQ(s.shapeRadius, 2.0f);
  EXPECT_EQ(s.shapeScale, Vec3(4, 0.5f, 1));
  EXPECT_EQ(s.sprite, "Star");
  sparks.Play();
  // No frame runs after Play, so the rate has added nothing yet and the burst at 0.5 s is still
  // waiting. Only the second entry, with its default time of 0, has fired, giving 7 and not 10.
  EXPECT_EQ(sparks.ParticleCount(), 7) << "bursts fire in time order, whatever order they were written in";

  // The red wall is on top of the green laser (sorting order 4 over -2).
  const std::uint32_t p = PixelAt({0.2f, 0.1f});
  // Red is the lowest byte of a pixel, then green, then blue. The wall lies at z 1, behind the
  // laser at z 0, so red here also shows that sorting order outranks depth.
  EXPECT_GT(p & 0xff, 200u);
  EXPECT_LT((p >> 8) & 0xff, 60u);
  EXPECT_TRUE(capture.Texts(engine::log::Level::Error).empty());
}

TEST_F(Authored, CopiesOfACodeBuiltSpriteKeepTheirSprite) {
  auto& original = scene.CreateObject("Crate");
  // Inactive while it is being set up; the copy is switched on by itself below and the original
  // stays off.
  original.SetActive(false);
  // The sprite is set as a pointer here, not looked up from a template's "sprite" field, so the
  // copy has to carry it over from the original.
  original.AddComponent<engine::SpriteRenderer>().SetSprite(engine::SpriteLibrary::Resolve("Crate", "test"));
  engine::GameObject& copy = engine::Instantiate(registry, original, scene);
  copy.SetActive(true);
  const auto& sr = *copy.GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(sr.GetSprite(), nullptr);
  EXPECT_EQ(sr.GetSprite()->name, "Crate");
  EXPECT_EQ(sr.Size(), sr.GetSprite()->size) << "no size set: the sprite's own bounds";
}

// Values the loader accepts but the frame cannot use are reported once, by
// object, and the frame still draws.
TEST_F(Authored, BadValuesAreReportedAndTheFrameStillDraws) {
  engine::log::LogCapture capture;
  engine::GameObject& root = Spawn("prefabs/bad.json", R"({
    "components": [{"type": "Camera", "orthographicSize": -3, "backgroundColor": "#0000ff"}],
    "children": [
      {"name": "Ghost", "components": [{"type": "SpriteRenderer", "sprite": "NoSuchSprite"}]},
      {"name": "Flood", "components": [{"type": "ParticleSystem", "settings": {
        "rateOverTime": 1e5, "maxParticles": 20, "bursts": [], "sprite": "NoSuchEither"}}]}
    ]})");
  // Two frames, so that an error repeated on each frame would add entries to the exact list
  // compared below.
  loop.RunFrames(2);
  EXPECT_EQ(root.GetComponent<engine::Camera>()->OrthographicSize(), engine::Camera::kDefaultSize);
  EXPECT_EQ(root.FindChild("Ghost")->GetComponent<engine::SpriteRenderer>()->GetSprite(), nullptr);
  // 1e5 per second is about 1,667 per frame at 60 frames a second, far above the cap of 20. With
  // "bursts" empty, the rate alone does the filling.
  EXPECT_EQ(root.FindChild("Flood")->GetComponent<engine::ParticleSystem>()->ParticleCount(), 20)
      << "a huge rate fills up to the cap";
  // Ghost has no transform in the template, so it sits at the origin, the point sampled here. Blue
  // is the third byte.
  const std::uint32_t p = PixelAt({0, 0});
  EXPECT_GT((p >> 16) & 0xff, 200u) << "the background shows where the missing sprite would be";
  // The whole list is compared, so the wording, the number of messages and their order (camera,
  // sprite, particles) are all fixed by this test.
  EXPECT_EQ(capture.Texts(engine::log::Level::Error),
            (std::vector<std::string>{
                "Camera bad: orthographic size must be positive, not -3; using 5",
                "SpriteRenderer on Ghost: no sprite named \"NoSuchSprite\" in the sprite sheets",
                "ParticleSystem on Flood: no sprite named \"NoSuchEither\" in the sprite sheets"}));
}

}  // namespace
