// The main loop's own cost: 1,000 objects with an updating component and
// 1,000 live routines, one frame per iteration. Reports nanoseconds per
// component update and heap allocations per frame (counted by replacing the
// global operator new), which must be zero once the loop is warm.

#include "bench/allocation_counter.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Spinner : engine::Component {
  float angle = 0;
  void OnUpdate() override { angle += 1.5f; }
};

struct Ticker : engine::Component {
  int ticks = 0;
  engine::Routine Tick() {
    for (;;) {
      ++ticks;
      co_await engine::NextFrame();
    }
  }
  void OnStart() override { StartRoutine(Tick()); }
};

// One frame per iteration over `objects` objects, each with the components
// that `populate` adds. ns_per_object is the frame's time over the objects;
// a Spinner's update runs three hooks (fixed, update, late), a Ticker one resume.
template <class Populate>
void RunFrames(benchmark::State& state, Populate populate) {
  const int objects = static_cast<int>(state.range(0));
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Bench");
  for (int i = 0; i < objects; ++i) populate(scene.CreateObject("Object"));
  loop.RunFrames(3);  // warm: starts done, routines running, lists compacted

  const long before = bench::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) loop.RunFrame(1.0 / 60);
  const double elapsedNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  const long allocations = bench::AllocationCount() - before;

  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["ns_per_object"] = elapsedNs / (frames * objects);
}

void BM_ComponentUpdates(benchmark::State& state) {
  RunFrames(state, [](engine::GameObject& o) { o.AddComponent<Spinner>(); });
}
void BM_RoutineResumes(benchmark::State& state) {
  RunFrames(state, [](engine::GameObject& o) { o.AddComponent<Ticker>(); });
}
// The scene: every object has an updating component and a live routine.
void BM_UpdatesAndRoutines(benchmark::State& state) {
  RunFrames(state, [](engine::GameObject& o) {
    o.AddComponent<Spinner>();
    o.AddComponent<Ticker>();
  });
}
BENCHMARK(BM_ComponentUpdates)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutineResumes)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatesAndRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
