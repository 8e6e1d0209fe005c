// Content speed: copying a 200-object template with 5 components each (target:
// under 2 ms), and loading and checking all of content/ (target: under 200 ms).

#include "engine/anim/registration.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/scene/scene.h"
#include "engine/ui/registration.h"
#include "tests/engine/data/test_components.h"

#include <benchmark/benchmark.h>

namespace {

// A tree of 200 objects (a root, 9 branches of 22 leaves, one extra), each with
// an Everything and four Targets, its references pointing inside the tree.
engine::GameObject& BuildTemplate(engine::Scene& scene) {
  engine::GameObject& root = scene.CreateObject("Template");
  root.SetActive(false);
  int count = 1;
  auto fill = [&](engine::GameObject& o) {
    auto& e = o.AddComponent<testdata::Everything>();
    for (int i = 0; i < 4; ++i) o.AddComponent<testdata::Target>()._hits = i;
    e._object = &root;
    e._target = root.GetComponent<testdata::Target>();
    e._numbers = {1, 2, 3};
    e._pairs.resize(2);
    e._pairs[0].Sprite = &o;
  };
  fill(root);
  for (int b = 0; b < 9; ++b) {
    engine::GameObject& branch = root.CreateChild("Branch");
    fill(branch);
    ++count;
    for (int l = 0; l < 22 && count < 200; ++l, ++count) fill(branch.CreateChild("Leaf"));
  }
  while (count < 200) fill(root.CreateChild("Extra")), ++count;
  return root;
}

void BM_Instantiate200Objects(benchmark::State& state) {
  engine::Registry registry;
  testdata::RegisterTestComponents(registry);
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Bench");
  engine::GameObject& templ = BuildTemplate(scene);
  for (auto _ : state) {
    engine::GameObject& copy = engine::Instantiate(registry, templ, scene);
    benchmark::DoNotOptimize(&copy);
    state.PauseTiming();
    loop.Destroy(copy);
    loop.FlushDestroys();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Instantiate200Objects)->Unit(benchmark::kMicrosecond);

void BM_CheckAllContent(benchmark::State& state) {
  engine::Registry registry;
  engine::RegisterAudioComponents(registry);
  engine::RegisterAnimComponents(registry);
  engine::RegisterUiComponents(registry);
  for (auto _ : state) {
    auto errors = engine::CheckContent(registry, engine::DefaultContentRoot());
    benchmark::DoNotOptimize(errors);
  }
}
BENCHMARK(BM_CheckAllContent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
