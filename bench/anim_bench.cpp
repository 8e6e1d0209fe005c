// Animation cost per frame: 100 walkers (skeleton with two IK legs, mesh
// rebuilt) driven by animators, and 1,000 running tweens.

#include "engine/anim/anim_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton_component.h"
#include "engine/anim/tween.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Walkers(benchmark::State& state) {
  engine::Loop loop;
  auto& scene = loop.CreateScene("bench");
  for (int i = 0; i < state.range(0); ++i) {
    auto& go = scene.CreateObject("Walker");
    // Kept inactive until both file names are set, so activation finds the components complete.
    go.SetActive(false);
    auto& s = go.AddComponent<engine::SkeletonRenderer>();
    s.skeletonData = "walker.skeleton.json";
    go.AddComponent<engine::Animator>().controller = "walker.controller.json";
    go.SetActive(true);
  }
  auto& anim = loop.System<engine::AnimationSystem>();
  // Advances the animation system directly, so building the scene and the rest of a frame stay out
  // of the timing.
  for (auto _ : state) anim.Advance(1.0f / 60.0f);
  // One item is one walker advanced by one frame: 100 per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Walkers)->Arg(100);

void BM_Tweens(benchmark::State& state) {
  engine::Loop loop;
  auto& scene = loop.CreateScene("bench");
  std::vector<engine::Transform*> targets;
  for (int i = 0; i < state.range(0); ++i) targets.push_back(&scene.CreateObject("Image").GetTransform());
  auto& anim = loop.System<engine::AnimationSystem>();
  for (auto _ : state) {
    // True on the first pass and again once the tweens have run out. Starting a new set happens
    // with the clock paused, so only advancing them is measured.
    if (anim.TweenCount() == 0) {
      state.PauseTiming();
      for (auto* t : targets) engine::TweenLocalY(*t, 10, 1000, engine::Ease::InOutSine);
      state.ResumeTiming();
    }
    anim.Advance(1.0f / 60.0f);
  }
  // Counts one item per target and iteration, 1,000 each time.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Tweens)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
