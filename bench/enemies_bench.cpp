// Enemies: 20 standing enemies of the shipped template (ten parts each) on a
// ground, posed by their animators, then all released at once.
//   BM_EnemiesStandingFrame     one whole frame while they stand posed
//   BM_EnemiesReleaseFrame      the frame in which all 20 die and go limp
//   BM_EnemiesSecondAfter       the 60 frames that follow (time per frame)
//   BM_EnemiesBarePhysicsSecond the physics system's 60 steps of the same
//                               released bodies alone (time per step)

#include "core/physics/scene_physics.h"
#include "core/runtime/game_factory.h"
#include "core/runtime/runtime_components.h"
#include "engine/anim/registration.h"
#include "engine/core/loop.h"
#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/project_physics.h"
#include "engine/physics/registration.h"
#include "engine/render/registration.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "game/audio/tarvix_audio.h"
#include "game/enemies/enemies.h"
#include "game/enemies/registration.h"
#include "game/level/registration.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The enemies stand 2 units apart from x = -19, so 20 of them end at x = 19, inside the ground's
// -30 to 30. A larger count needs a wider ground: the 26th would already stand at x = 31.
constexpr int kEnemies = 20;

// A ready scene of standing enemies for one measurement. A release cannot be undone here, so
// benchmarks that release build a new Crowd per iteration.
struct Crowd {
  Crowd() {
    engine::LoadProjectPhysics(TARVIX_CONTENT_DIR "/project.json");
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    // The component types go into the registry before the context and the template library, which
    // both work from it, are created.
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterRenderComponents(registry);
    engine::RegisterAnimComponents(registry);
    Core::RegisterRuntimeComponents(registry);
    Core::RegisterScenePhysicsComponents(registry);
    Tarvix::RegisterGameAudioComponents(registry);
    Tarvix::RegisterLevelComponents(registry);
    Tarvix::RegisterEnemyComponents(registry);
    loop = std::make_unique<engine::Loop>();
    engine::Scene& scene = loop->CreateScene("Bench");
    auto& ground = scene.CreateObject("Ground");
    ground.SetLayer(engine::Layers::NameToLayer("Ground"));
    // The box is 1 high and centred at y = -0.5, so its top lies at y = 0, the height the enemies
    // are placed at.
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider2D>().SetSize({60, 1});
    auto& factory = scene.CreateObject("Services").AddComponent<Core::GameFactory>();
    context = std::make_unique<engine::Context>(registry, scene);
    // The factory is bound before Compose and before the first enemy is instantiated through the
    // context.
    context->Bind<Core::GameFactory>().FromInstance(factory);
    context->Compose();
    library = std::make_unique<engine::TemplateLibrary>(registry, *loop, TARVIX_CONTENT_DIR);
    const auto* templ = library->Load("prefabs/enemy_red_right.json").GetComponent<Tarvix::RagdollEnemy>();
    for (int i = 0; i < kEnemies; ++i) {
      auto& enemy = context->Instantiate(*templ);
      enemy.Initialize();
      enemy.SetPosition({-19.0f + 2.0f * static_cast<float>(i), 0, 0});
      enemies.push_back(&enemy);
    }
    loop->RunFrames(30);  // standing, posed
  }
  // Teardown runs from user to used: the library was built on the loop and the context on one of
  // its scenes, so the loop goes last. The enemy pointers are not owned and dangle from then on.
  ~Crowd() {
    library.reset();
    context.reset();
    loop.reset();
  }
  void ReleaseAll() {
    for (Tarvix::RagdollEnemy* e : enemies) e->GetHit({10, 0});
  }

  // Declared first, so it is destroyed after the members built with a reference to it.
  engine::Registry registry;
  std::unique_ptr<engine::Loop> loop;
  std::unique_ptr<engine::Context> context;
  std::unique_ptr<engine::TemplateLibrary> library;
  std::vector<Tarvix::RagdollEnemy*> enemies;
};

void BM_EnemiesStandingFrame(benchmark::State& state) {
  // Built before the timed loop and shared by its iterations, since nobody is released.
  Crowd crowd;
  for (auto _ : state) crowd.loop->RunFrames(1);
}
BENCHMARK(BM_EnemiesStandingFrame)->Unit(benchmark::kMicrosecond);

void BM_EnemiesReleaseFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto crowd = std::make_unique<Crowd>();
    state.ResumeTiming();
    crowd->ReleaseAll();
    crowd->loop->RunFrames(1);
    state.PauseTiming();
    // Destroyed by hand while the clock is paused; left to the end of the scope, the teardown
    // would be timed.
    crowd.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnemiesReleaseFrame)->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_EnemiesSecondAfter(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto crowd = std::make_unique<Crowd>();
    crowd->ReleaseAll();
    // The release frame has its own benchmark, so it runs untimed here.
    crowd->loop->RunFrames(1);
    state.ResumeTiming();
    crowd->loop->RunFrames(60);
    state.PauseTiming();
    crowd.reset();
    state.ResumeTiming();
  }
  // An inverted rate: timed seconds divided by frames. With 20 iterations that is 1200 frames, so
  // 0.6 s gives 0.0005 s each.
  state.counters["per_frame_us"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnemiesSecondAfter)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EnemiesBarePhysicsSecond(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto crowd = std::make_unique<Crowd>();
    crowd->ReleaseAll();
    crowd->loop->RunFrames(1);
    // The reference belongs to the loop, so it is good only until the crowd is reset.
    auto& world = crowd->loop->System<engine::PhysicsWorld>();
    state.ResumeTiming();
    // Calling the physics system directly leaves out the rest of the loop's frame. The start state
    // is prepared as in BM_EnemiesSecondAfter, so the two times can be compared.
    for (int i = 0; i < 60; ++i) world.FixedStep();
    state.PauseTiming();
    crowd.reset();
    state.ResumeTiming();
  }
  state.counters["per_step_us"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnemiesBarePhysicsSecond)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
