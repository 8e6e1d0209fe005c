// The shipped game, headless, frame by frame.
//
//   BM_EngineOverhead/heaviest  the shipped level with the most bodies, and
//   BM_EngineOverhead/stress    bench/content/levels/stress.json (40 enemies,
//                               60 planks, 20 charges, 10 rolling shapes, 10
//                               bullets bouncing in its gallery): one full
//                               game-loop frame (one fixed step) against one
//                               step of the same world copied into a bare
//                               b2World (bench/bare_world.h), interleaved frame
//                               by frame; the copy is made again every 60
//                               frames so the two never drift apart.
//                               "ratio" = frame / bare step. Targets: <= 1.5
//                               on the heaviest level, <= 1.15 on the stress level.
//   BM_ShippedLevelOverhead/13  the same on shipped level 13. Target <= 1.5.
//   BM_EnemyScaling/N           the same on bench/content/levels/shelves_N.json:
//                               N standing enemies (10, 20, 40) on static
//                               shelves and nothing else; "per_enemy_us" =
//                               (frame - bare step) / N. Target for 40: <= 1.5.
//   BM_PostWin/N                shipped level N played by its solution
//                               (content/solutions/): the mean frame from 5 s
//                               to 15 s after the win against the mean idle
//                               frame of the same level played without input,
//                               the two sessions taking turns: "ratio".
//                               Target <= 1.2.
//   BM_HeadlessFrame/idle       frames of the typical level (level 1) with the
//                               character standing: "fps". Target >= 10,000.
//   BM_HeadlessFrame/played     the whole level played by the winning shot,
//                               from the scene's first frame to the win
//                               screen (400 frames): "fps".
//   BM_AimingAllocations        the stress level with the finger held and
//                               dragged every frame while its 10 bullets fly:
//                               heap allocations per frame counted by the
//                               replaced global operator new. Target 0.
//   BM_AimingAllocations/level1 the same on level 1 with one shot in flight.
//
// Run: build/release/bench/game_bench (a release build; see bench/README.md).

#include "bench/allocation_counter.h"
#include "bench/bare_world.h"
#include "bench/game_session.h"

#include "engine/physics/rigidbody2d.h"
#include "game/level/level_container.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The world point (x, y) as a screen pixel of the default 1280 x 720 screen.
engine::Vec2 WorldToScreen(float x, float y) { return bench::GameSession::Screen(640 + 60 * x, 360 - 60 * y); }

// Whether the game's bullets fly through `collider` (asked of a real bullet).
struct PassTest {
  Tarvix::Bullet* bullet = nullptr;
  const engine::Collider2D* own = nullptr;
  bool operator()(const engine::Collider2D& other) const {
    return bullet != nullptr && own != nullptr && &other != own && !bullet->ShouldSolveContact(*own, other);
  }
};

PassTest PassTestOf(bench::GameSession& session) {
  PassTest test;
  if (Tarvix::BulletsPool* pool = session.Pool()) {
    for (const auto& ref : pool->AllBullets()) {
      if (Tarvix::Bullet* b = ref.Get()) {
        test.bullet = b;
        test.own = b->GetGameObject().GetComponent<engine::Collider2D>();
        break;
      }
    }
  }
  return test;
}

// Fires every idle pooled bullet into the stress level's gallery (under the
// ceiling, above the enemies) with a budget that never runs out.
int FillGallery(bench::GameSession& session) {
  Tarvix::BulletsPool* pool = session.Pool();
  if (pool == nullptr) return 0;
  int fired = 0;
  while (pool->IdleCount() > 0) {
    Tarvix::Bullet* b = pool->Pop();
    if (b == nullptr) break;
    b->SetMaxHitCount(1 << 30);
    b->SetBulletLifeTime(1e6f);
    const float x = -9.0f + 2.0f * static_cast<float>(fired);
    b->SetPosition({x, 4.5f, 0});
    const float a = (17.0f + 31.0f * static_cast<float>(fired)) * engine::kDegToRad;
    b->Shoot({std::cos(a), std::sin(a), 0});
    ++fired;
  }
  return fired;
}

int FlyingBullets(bench::GameSession& session) {
  int n = 0;
  if (Tarvix::BulletsPool* pool = session.Pool()) {
    for (const auto& ref : pool->AllBullets()) n += ref && ref->IsFlying() ? 1 : 0;
  }
  return n;
}

// The shipped level (one-based) whose world holds the most bodies once it plays.
int HeaviestShippedLevel(int& bodies) {
  int count = 1;
  {
    bench::GameSession probe;
    probe.RunUntilPlaying(1);
    auto* container = probe.Switcher()->GetLevelContainer();
    count = static_cast<int>(container->FirstLevelCount() + container->LoopingLevelCount());
  }
  int best = 1;
  bodies = -1;
  for (int level = 1; level <= count; ++level) {
    bench::SessionOptions options;
    options.level = level;
    bench::GameSession session(options);
    session.RunUntilPlaying();
    const int n = session.World().BodyCount();
    if (n > bodies) bodies = n, best = level;
  }
  return best;
}

// One game-loop frame against one step of the same world in a bare b2World,
// interleaved frame by frame (see the top of the file).
void MeasureOverhead(benchmark::State& state, bench::GameSession& session, const std::string& label, int enemies) {
  bench::BareWorld bare;
  const PassTest passes = PassTestOf(session);
  double frameTime = 0, bareTime = 0;
  long frames = 0;
  for (auto _ : state) {
    if (frames % 60 == 0) {
      bare.Copy(session.World(), passes);
      bare.Step();  // its contacts made, as the engine's are
    }
    const auto t0 = Clock::now();
    session.RunFrame();
    const auto t1 = Clock::now();
    bare.Step();
    const auto t2 = Clock::now();
    frameTime += Seconds(t0, t1);
    bareTime += Seconds(t1, t2);
    ++frames;
  }
  const double n = static_cast<double>(frames);
  state.counters["ratio"] = frameTime / bareTime;
  state.counters["frame_us"] = 1e6 * frameTime / n;
  state.counters["bare_us"] = 1e6 * bareTime / n;
  if (enemies > 0) state.counters["per_enemy_us"] = 1e6 * (frameTime - bareTime) / n / enemies;
  state.counters["bodies"] = bare.Bodies();
  state.counters["awake"] = bare.Awake();
  state.counters["contacts"] = bare.Contacts();
  {
    const b2World& w = session.World().Impl().World();
    int awake = 0;
    for (const b2Body* b = w.GetBodyList(); b != nullptr; b = b->GetNext()) awake += b->IsAwake() ? 1 : 0;
    state.counters["engine_awake"] = awake;
    state.counters["engine_contacts"] = w.GetContactCount();
  }
  state.counters["joints"] = bare.Joints();
  state.counters["bullets"] = FlyingBullets(session);
  state.counters["enemies_alive"] = session.Level() != nullptr ? 1 : 0;
  state.SetLabel(label);
}

void BM_EngineOverhead(benchmark::State& state) {
  const bool stress = state.range(0) == 1;
  bench::SessionOptions options;
  int probeBodies = 0;
  if (stress) {
    options.content = bench::StressContentRoot();
  } else {
    options.level = HeaviestShippedLevel(probeBodies);
  }
  bench::GameSession session(options);
  session.RunUntilPlaying();
  if (stress && FillGallery(session) != 10) {
    state.SkipWithError("the pool did not give 10 bullets");
    return;
  }
  for (int i = 0; i < 30; ++i) session.RunFrame();  // bullets under way
  MeasureOverhead(state, session, stress ? "stress" : "level " + std::to_string(options.level), stress ? 40 : 0);
}
BENCHMARK(BM_EngineOverhead)->Arg(0)->Arg(1)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_ShippedLevelOverhead(benchmark::State& state) {
  bench::SessionOptions options;
  options.level = static_cast<int>(state.range(0));
  bench::GameSession session(options);
  session.RunUntilPlaying();
  for (int i = 0; i < 30; ++i) session.RunFrame();
  MeasureOverhead(state, session, "level " + std::to_string(options.level), 0);
}
BENCHMARK(BM_ShippedLevelOverhead)->Arg(13)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_EnemyScaling(benchmark::State& state) {
  const int enemies = static_cast<int>(state.range(0));
  bench::SessionOptions options;
  options.content = bench::BenchContentRoot("shelves_" + std::to_string(enemies) + ".json");
  bench::GameSession session(options);
  session.RunUntilPlaying();
  for (int i = 0; i < 30; ++i) session.RunFrame();
  MeasureOverhead(state, session, std::to_string(enemies) + " enemies on static shelves", enemies);
}
BENCHMARK(BM_EnemyScaling)->Arg(10)->Arg(20)->Arg(40)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// The mean frame of `frames` frames.
double MeanFrame(bench::GameSession& session, int frames) {
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) session.RunFrame();
  return Seconds(start, Clock::now()) / frames;
}

void BM_PostWin(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  char name[32];
  std::snprintf(name, sizeof name, "solutions/level%02d.input", level);
  const fs::path solution = bench::ShippedContent() / name;
  constexpr int kFrames = 600;
  double idle = 0, after = 0;
  int awakeAfter = 0;
  for (auto _ : state) {
    {
      bench::SessionOptions options;
      options.level = level;
      bench::GameSession session(options);
      session.RunUntilPlaying();
      idle += MeanFrame(session, kFrames);
    }
    bench::SessionOptions options;
    options.level = level;
    options.input = solution;
    bench::GameSession session(options);
    int frame = 0;
    for (; frame < 3000 && !(session.Switcher() != nullptr && session.Switcher()->IsWin()); ++frame) session.RunFrame();
    if (frame == 3000) {
      state.SkipWithError("the solution did not win its level");
      return;
    }
    for (int i = 0; i < 300; ++i) session.RunFrame();  // 5 s: the bodies come to rest
    after += MeanFrame(session, kFrames);
    awakeAfter = 0;
    for (b2Body* b = session.World().Impl().World().GetBodyList(); b != nullptr; b = b->GetNext()) {
      if (!b->IsAwake() || b->GetType() != b2_dynamicBody) continue;
      ++awakeAfter;
      // TARVIX_BENCH_LIST_AWAKE: which bodies those are, and how fast they go.
      const auto* rb = reinterpret_cast<const engine::Rigidbody2D*>(b->GetUserData().pointer);
      if (std::getenv("TARVIX_BENCH_LIST_AWAKE") != nullptr && rb != nullptr) {
        std::fprintf(stderr, "awake: %s %.3g m/s %.3g rad/s\n", rb->GetGameObject().Path().c_str(),
                     static_cast<double>(b->GetLinearVelocity().Length()), static_cast<double>(b->GetAngularVelocity()));
      }
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = after / idle;
  state.counters["idle_us"] = 1e6 * idle / n;
  state.counters["after_win_us"] = 1e6 * after / n;
  state.counters["awake_after"] = awakeAfter;
  state.SetLabel("level " + std::to_string(level) + ", after the win / idle");
}
BENCHMARK(BM_PostWin)->Arg(3)->Arg(10)->Arg(12)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HeadlessFrame(benchmark::State& state) {
  const bool played = state.range(0) == 1;
  if (!played) {
    bench::GameSession session;
    session.RunUntilPlaying();
    const auto start = Clock::now();
    for (auto _ : state) session.RunFrame();
    const double seconds = Seconds(start, Clock::now());
    state.counters["fps"] = static_cast<double>(state.iterations()) / seconds;
    state.SetLabel("level 1, standing");
    return;
  }
  // The winning shot of level 1: down, drag, up at the enemy, then the win.
  double seconds = 0;
  long frames = 0;
  for (auto _ : state) {
    bench::GameSession session;
    const auto start = Clock::now();
    for (int frame = 0; frame < 400; ++frame) {
      if (frame == 10) session.Events().PointerDown(bench::GameSession::Screen(900, 560));
      if (frame == 12) session.Events().PointerMove(bench::GameSession::Screen(940, 570));
      if (frame == 14) session.Events().PointerUp(bench::GameSession::Screen(940, 570));
      session.RunFrame();
    }
    seconds += Seconds(start, Clock::now());
    frames += 400;
    if (session.Switcher() == nullptr || !session.Switcher()->IsWin()) {
      state.SkipWithError("the winning shot did not win level 1");
      return;
    }
  }
  state.counters["fps"] = static_cast<double>(frames) / seconds;
  state.SetLabel("level 1, scene load to win screen");
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_HeadlessFrame)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AimingAllocations(benchmark::State& state) {
  const bool stress = state.range(0) == 1;
  bench::SessionOptions options;
  if (stress) options.content = bench::StressContentRoot();
  bench::GameSession session(options);
  session.RunUntilPlaying();
  if (stress) {
    FillGallery(session);
  } else {
    // One shot straight up from the character: it bounces between the
    // ceiling and the ground, far from the enemy, for its 3 hits.
    session.Events().PointerDown(WorldToScreen(-7, 3));
    session.RunFrame();
    session.Events().PointerUp(WorldToScreen(-7, 3));
    session.RunFrame();
  }
  // The finger goes down and stays, swinging the aim up and down.
  session.Events().PointerDown(WorldToScreen(2, 0));
  float y = 0;
  for (int i = 0; i < 20; ++i) {  // warm: every list at its size
    session.Events().PointerMove(WorldToScreen(4, y = -y + 0.5f));
    session.RunFrame();
  }
  // TARVIX_BENCH_TRACE_ALLOCATIONS=N: the call stacks of the next N allocations.
  if (const char* n = std::getenv("TARVIX_BENCH_TRACE_ALLOCATIONS")) bench::g_traceAllocations = std::atoi(n);
  const long before = bench::AllocationCount();
  long frames = 0;
  int flyingMin = 1 << 30;
  for (auto _ : state) {
    session.Events().PointerMove(WorldToScreen(4, y = -y + 0.5f));
    session.RunFrame();
    flyingMin = std::min(flyingMin, FlyingBullets(session));
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
  state.counters["bullets_min"] = flyingMin;
  state.SetLabel(stress ? "stress, 10 bullets" : "level 1, one bullet");
}
BENCHMARK(BM_AimingAllocations)->Arg(1)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AimingAllocations)->Arg(0)->Iterations(40)->Unit(benchmark::kMicrosecond);

// Heap allocations per frame on the screens with no play: the hub (its
// decorations swinging) and level 1's win screen after the winning shot.
void BM_ScreenAllocations(benchmark::State& state) {
  const bool hub = state.range(0) == 0;
  bench::SessionOptions options;
  if (hub) options.scene = "Reception";
  bench::GameSession session(options);
  if (hub) {
    for (int i = 0; i < 600; ++i) session.RunFrame();  // every decoration through a few swings
  } else {
    for (int frame = 0; frame < 400; ++frame) {
      if (frame == 10) session.Events().PointerDown(bench::GameSession::Screen(900, 560));
      if (frame == 12) session.Events().PointerMove(bench::GameSession::Screen(940, 570));
      if (frame == 14) session.Events().PointerUp(bench::GameSession::Screen(940, 570));
      session.RunFrame();
    }
    if (session.Switcher() == nullptr || !session.Switcher()->IsWin()) {
      state.SkipWithError("the winning shot did not win level 1");
      return;
    }
  }
  if (const char* n = std::getenv("TARVIX_BENCH_TRACE_ALLOCATIONS")) bench::g_traceAllocations = std::atoi(n);
  const long before = bench::AllocationCount();
  long frames = 0;
  for (auto _ : state) {
    session.RunFrame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
  state.SetLabel(hub ? "hub" : "level 1, win screen");
}
BENCHMARK(BM_ScreenAllocations)->Arg(0)->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenAllocations)->Arg(1)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
