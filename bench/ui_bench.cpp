// The UI's per-frame cost on a busy screen: 200 buttons with labels (400
// graphics) on one canvas. Layout of the whole tree (what a frame pays after
// a change; a still screen skips it), and one tap routed through it (two hit tests on a fresh layout each, delivery of four events).

#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

#include <benchmark/benchmark.h>

namespace {

struct Screen {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Bench");
  engine::GameObject& root = scene.CreateObject("Canvas");
  int clicks = 0;

  Screen() {
    engine::platform::Device::SetScreenSize(1920, 1080);
    root.AddComponent<engine::Canvas>();
    for (int i = 0; i < 200; ++i) {
      auto& cell = scene.CreateObject("Button", &root);
      auto& rect = engine::EnsureRectTransform(cell);
      rect.SetAnchors({0, 0}, {0, 0});
      rect.SetPivot({0, 0});
      rect.SetAnchoredPosition({static_cast<float>(i % 20) * 96.0f, static_cast<float>(i / 20) * 108.0f});
      rect.SetSizeDelta({90, 100});
      cell.AddComponent<engine::Image>();
      cell.AddComponent<engine::Button>().onClick.Add([this] { ++clicks; });
      auto& label = scene.CreateObject("Label", &cell);
      auto& labelRect = engine::EnsureRectTransform(label);
      labelRect.SetAnchorMin({0, 0});
      labelRect.SetAnchorMax({1, 1});
      labelRect.SetSizeDelta({0, 0});
      label.AddComponent<engine::Text>().text = "Go";
    }
    loop.RunFrames(1);
  }
};

void BM_LayoutBusyCanvas(benchmark::State& state) {
  Screen screen;
  auto& canvas = *screen.root.GetComponent<engine::Canvas>();
  for (auto _ : state) canvas.LayoutNow();
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_LayoutBusyCanvas);

void BM_TapOnBusyCanvas(benchmark::State& state) {
  Screen screen;
  auto& events = screen.loop.System<engine::EventSystem>();
  for (auto _ : state) {
    events.PointerDown({1000, 500});
    events.PointerUp({1000, 500});
    events.PointerEvents();
  }
  if (screen.clicks != static_cast<int>(state.iterations())) state.SkipWithError("taps did not click");
}
BENCHMARK(BM_TapOnBusyCanvas);

}  // namespace

BENCHMARK_MAIN();
