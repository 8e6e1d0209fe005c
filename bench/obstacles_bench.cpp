// A blast among 100 hittable objects: 40 planks, 20 charges and 40 limbs on
// a 10 x 10 grid 0.8 m apart. Measures the frame in which the first charge
// goes off (its overlap query and one delayed strike per collider in reach)
// and the whole chain that follows, frame by frame, until it dies out.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "game/obstacles/obstacles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace engine;

// An enemy limb as blasts see it: a kinematic body that is struck after its delay.
class Limb final : public Component, public Tarvix::IHittable {
 public:
  int DurabilityDecreaseCount() const override { return 1; }
  bool IsRicocheting() const override { return false; }
  void GetHit(Vec2) override { ++hits; }
  void DelayHit(float delay, Vec2 velocity) override { StartRoutine(Strike(delay, velocity)); }
  int hits = 0;

 private:
  Routine Strike(float delay, Vec2 velocity) {
    co_await Wait(delay);
    GetHit(velocity);
  }
};

struct Field {
  Field() : scene(loop.CreateScene("Bench")) {
    log::SetConsoleLevel(log::Level::Error);
    loop.System<PhysicsWorld>().SetGravity({0, 0});
    GameObject& level = scene.CreateObject("Level");
    GameObject& obstacles = level.CreateChild("Obstacles");
    service = &obstacles.AddComponent<Tarvix::ObstacleService>();
    for (int i = 0; i < 100; ++i) {
      const Vec3 at{0.8f * static_cast<float>(i % 10), 0.8f * static_cast<float>(i / 10), 0};
      const int kind = i % 5;  // 0, 1: plank; 2: charge; 3, 4: limb
      GameObject& o = kind == 2 || kind < 2 ? obstacles.CreateChild("Obstacle") : level.CreateChild("Limb");
      o.GetTransform().SetPosition(at);
      o.AddComponent<BoxCollider2D>().SetSize({0.5f, 0.3f});
      if (kind < 2) {
        o.AddComponent<SpriteRenderer>().SetSize({0.5f, 0.3f});
        o.AddComponent<Tarvix::WoodInspector>();
        o.AddComponent<Tarvix::WoodLogic>();
      } else if (kind == 2) {
        auto& inspector = o.AddComponent<Tarvix::DynamiteInspector>();
        inspector.SetRadius(4.0f);
        inspector.SetExplosiveDelayDivider(20.0f);
        charges.push_back(&o.AddComponent<Tarvix::DynamiteLogic>());
      } else {
        o.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
        o.AddComponent<Limb>();
      }
    }
    service->Initialize();
    loop.RunFrames(12);  // past the planks' grace; bodies in the world
  }

  bool ChainOver() const {
    for (const Tarvix::DynamiteLogic* c : charges) {
      if (!c->HasExploded()) return false;
    }
    return true;
  }

  Loop loop;
  Scene& scene;
  Tarvix::ObstacleService* service = nullptr;
  std::vector<Tarvix::DynamiteLogic*> charges;
};

void BM_BlastFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto field = std::make_unique<Field>();
    state.ResumeTiming();
    field->charges.front()->GetHit({10, 0});
    field->loop.RunFrames(1);
    state.PauseTiming();
    field.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BlastFrame)->Unit(benchmark::kMicrosecond);

// The chain after the first blast: every frame until the last charge has gone
// off and the strikes still on their way have landed (the time is per frame).
void BM_ChainFrames(benchmark::State& state) {
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto field = std::make_unique<Field>();
    field->charges.front()->GetHit({10, 0});
    field->loop.RunFrames(1);
    state.ResumeTiming();
    int n = 0;
    while (!field->ChainOver() && n < 600) {
      field->loop.RunFrames(1);
      ++n;
    }
    field->loop.RunFrames(15);  // the last strikes (4 m / 20 m/s = 0.2 s)
    frames += n + 15;
    state.PauseTiming();
    field.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChainFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
