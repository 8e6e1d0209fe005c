// One drawn frame of 2,000 sprites and 100 lines at 1280 x 720 on the
// headless software renderer (the slowest back end). Target: under 8 ms.

#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/scene.h"

#include <benchmark/benchmark.h>

namespace {

// Times drawing alone: the loop never runs a frame, so the picture stays the same from one
// iteration to the next. DrawFrame puts the headless back end in place, has BuildScene fill the
// scene, draws once untimed and then times the repeats. The benchmark's argument is the percentage
// of sprites to turn.
void BuildScene(engine::Scene& scene, int rotatedPercent) {
  engine::SpriteLibrary::LoadDefaultSheets();
  scene.CreateObject("Camera").AddComponent<engine::Camera>();  // size 5: 17.8 x 10 units
  const char* names[] = {"Crate", "Barrel", "Stone", "Star", "Bullet", "Circle", "Plank", "Crosshair"};
  // A fixed seed gives the same scene again for the same percentage.
  engine::random::Seed(42);
  for (int i = 0; i < 2000; ++i) {
    auto& go = scene.CreateObject("Sprite");
    go.GetTransform().SetPosition({engine::random::Range(-8.5f, 8.5f), engine::random::Range(-4.7f, 4.7f),
                                   engine::random::Range(-1.0f, 1.0f)});
    const float scale = engine::random::Range(0.3f, 0.6f);
    go.GetTransform().SetLocalScale({scale, scale, 1});
    // The angle is drawn only for turned sprites, so after the first of them the random sequence,
    // and with it the later positions, differs from one percentage to another.
    if (engine::random::Range(0, 100) < rotatedPercent) go.GetTransform().SetRotation(engine::random::Range(0.0f, 360.0f));
    auto& sr = go.AddComponent<engine::SpriteRenderer>();
    // The eight names take turns, so each picture is used by 250 of the 2,000 sprites.
    sr.SetSprite(engine::SpriteLibrary::Find(names[i % 8]));
  }
  for (int i = 0; i < 100; ++i) {
    auto& go = scene.CreateObject("Line");
    go.GetTransform().SetPosition({engine::random::Range(-8.0f, 8.0f), engine::random::Range(-4.5f, 4.5f), 0});
    auto& line = go.AddComponent<engine::LineRenderer>();
    std::vector<engine::Vec3> points;
    for (int p = 0; p < 4; ++p) points.push_back({engine::random::Range(-1.5f, 1.5f), engine::random::Range(-1.5f, 1.5f), 0});
    line.SetPositions(points);
    line.SetWidth(0.05f);
    line.SetColor({1, 0.2f, 0.2f, 1});
  }
}

void DrawFrame(benchmark::State& state) {
  engine::Loop loop;
  auto& render = loop.System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(1280, 720));
  BuildScene(loop.CreateScene("Bench"), static_cast<int>(state.range(0)));
  render.DrawFrame();  // rasterises the sprites once; later frames reuse them
  for (auto _ : state) render.DrawFrame();
  state.SetLabel(std::to_string(state.range(0)) + "% of sprites turned");
}
// The argument is the share of turned sprites in percent.
BENCHMARK(DrawFrame)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
