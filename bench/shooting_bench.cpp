// Shooting's hot paths.
//
//   BM_AimingUpdate        one aiming update of the one-hand view: a ray that
//                          reports its full 20 hits (a row of hostages), the
//                          laser, the crosshair and the fear bookkeeping; the
//                          target is under 5 us with no heap allocation once
//                          warm (the allocation counter is reported).
//   BM_BulletsFrame        one headless frame (one fixed step) of 50 bullets
//                          bouncing in a closed box, with their collision
//                          hooks; run for 10 s of game time per batch.
//   BM_BarePhysicsStep     the physics step alone of the same world, with
//                          plain bouncy circles in place of bullets.
// The target is BM_BulletsFrame <= 1.2 x BM_BarePhysicsStep.

#include "bench/allocation_counter.h"

#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "game/aiming/aim_point.h"
#include "game/aiming/character_views.h"
#include "game/bullets/bullet.h"
#include "game/combat/fearful_unit.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using engine::Vec2;
using engine::Vec3;

// Target of the aiming ray. It is found as an IFearfulUnit, and both animations only bump a
// counter, so next to no animation cost enters the measured update.
class Hostage final : public engine::Component, public Tarvix::IFearfulUnit {
 public:
  int calls = 0;
  void PlayIdleAnimation() override { ++calls; }
  void PlayFearAnimation() override { ++calls; }
};

// Writes a component's field through the registry's reflection data, by name. The address is cast
// to a pointer to the argument's own type with no check, so the caller must pass exactly the
// field's declared type; that is why the calls below spell out engine::Ref<...> instead of passing
// plain pointers. The component's type must already be registered and the name must exist, as both
// lookups are used directly.
void SetField(engine::Registry& r, engine::Component& c, const char* name, auto value) {
  const engine::FieldInfo* f = r.Find(c)->FindField(name);
  *static_cast<decltype(value)*>(f->address(&c)) = value;
}

void BM_AimingUpdate(benchmark::State& state) {
  engine::Registry registry;
  // Must come before the SetField calls, which look the view's fields up in this registry.
  registry.Register<Tarvix::CharacterOneHandView>("CharacterOneHandView");
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Aim");
  loop.SetActiveScene(scene);
  engine::GameObject& root = scene.CreateObject("Character");
  engine::GameObject& pivot = root.CreateChild("Pivot");
  pivot.GetTransform().SetLocalPosition({0, 1, 0});
  engine::GameObject& arm = root.CreateChild("Arm");
  arm.GetTransform().SetLocalPosition({0, 1, 0});
  engine::GameObject& muzzle = root.CreateChild("Muzzle");
  muzzle.GetTransform().SetLocalPosition({0.5f, 1, 0});
  engine::GameObject& laserObject = root.CreateChild("Laser");
  auto& laser = laserObject.AddComponent<engine::LineRenderer>();
  laser.SetPositions({{0, 0, 0}, {40, 0, 0}});
  engine::GameObject& cross = root.CreateChild("Crosshair");
  cross.AddComponent<engine::SpriteRenderer>();
  auto& aim = cross.AddComponent<Tarvix::AimPoint>();
  auto& view = root.AddComponent<Tarvix::CharacterOneHandView>();
  SetField(registry, view, "_linePoint", engine::Ref<engine::GameObject>(&muzzle));
  SetField(registry, view, "_aimable", engine::Ref<engine::GameObject>(&pivot));
  SetField(registry, view, "_lineRenderer", engine::Ref<engine::LineRenderer>(&laser));
  SetField(registry, view, "_aimPoint", engine::Ref<Tarvix::AimPoint>(&aim));
  SetField(registry, view, "_rotatables", std::vector<engine::Ref<engine::GameObject>>{&arm});
  for (int i = 0; i < 24; ++i) {  // more than the buffer holds
    engine::GameObject& h = scene.CreateObject("Hostage");
    // The boxes stand at x = 2 to 25, each reaching 1.5 above and below y = 1. The aimed line
    // strays at most 0.8 from that height by x = 30, so it crosses the whole row.
    h.GetTransform().SetLocalPosition({2.0f + 1.0f * static_cast<float>(i), 1, 0});
    h.AddComponent<engine::BoxCollider2D>().SetSize({0.6f, 3.0f});
    h.AddComponent<Hostage>();
  }
  view.Initialize();
  view.StartAiming({30, 1, 0});
  // One frame has to run before the first aiming update, so that the colliders are in the physics
  // world when the ray is cast.
  loop.RunFrames(1);
  float y = 0.8f;
  for (int i = 0; i < 100; ++i) view.Aiming({30, (y = -y) + 1, 0});  // warm
  // Read after the warm-up, so scene building and the first growth of buffers stay out of the
  // count. The sign flip makes the target alternate between heights 0.2 and 1.8, so no two
  // successive updates aim at the same point.
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    view.Aiming({30, (y = -y) + 1, 0});
    benchmark::DoNotOptimize(view.LastAimedUnits().size());
  }
  // kAvgIterations divides the difference by the iteration count, giving allocations per update.
  // The right side is evaluated before the counter map gains its entry, so that entry is not
  // counted.
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                     benchmark::Counter::kAvgIterations);
  state.counters["units"] = static_cast<double>(view.LastAimedUnits().size());
  if (state.thread_index() == 0) {
    // The engine's ray on its own, as the view casts it: what of the update's
    // time and allocations belongs to the physics query.
    std::array<engine::RaycastHit2D, Tarvix::CharacterBaseView::_hitBufferSize> hits{};
    auto& world = loop.System<engine::PhysicsWorld>();
    const long rayBefore = bench::AllocationCount();
    constexpr int kRays = 1000;
    for (int i = 0; i < kRays; ++i) {
      // Uses the view's own mask and buffer size, so the query filters layers and fills up as the
      // view's does. This loop runs after the timed one and adds nothing to the reported time.
      benchmark::DoNotOptimize(world.Raycast({0, 1}, {30, (y = -y)}, hits, engine::kInfiniteDistance, view.FearRayMask()));
    }
    // Divided by kRays by hand, because these rays are not benchmark iterations.
    state.counters["ray_allocations"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - rayBefore) / kRays);
  }
}
BENCHMARK(BM_AimingUpdate);

// The physics query alone: one ray through 24 colliders into a buffer of 20.
void BM_FearRayOnly(benchmark::State& state) {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Ray");
  loop.SetActiveScene(scene);
  for (int i = 0; i < 24; ++i) {
    engine::GameObject& h = scene.CreateObject("Hostage");
    h.GetTransform().SetLocalPosition({2.0f + 1.0f * static_cast<float>(i), 1, 0});
    h.AddComponent<engine::BoxCollider2D>().SetSize({0.6f, 3.0f});
  }
  loop.RunFrames(1);
  auto& world = loop.System<engine::PhysicsWorld>();
  std::array<engine::RaycastHit2D, 20> hits{};
  float y = 0.8f;
  // There is no warm-up here: whatever the first rays allocate is spread over all iterations.
  const long before = bench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(world.Raycast({0, 1}, {30, (y = -y)}, hits));
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                     benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FearRayOnly);

constexpr int kBullets = 50;
constexpr float kHalf = 6.0f;

// A closed square world shared by both physics benchmarks, filled with bullets or with plain
// circles. Layers and the collision matrix are global, so they are reset on entry and again on
// exit. The bullet pointers do not own anything; they are valid only while the loop lives.
struct Box {
  std::unique_ptr<engine::Loop> loop = std::make_unique<engine::Loop>();
  engine::Scene* scene = nullptr;
  std::vector<Tarvix::Bullet*> bullets;

  explicit Box(bool withBullets) {
    engine::Layers::Reset();
    engine::CollisionMatrix::Reset();
    // Everything that flies is on layer 6, so bullets and circles pass through each other and hit
    // only the walls.
    engine::CollisionMatrix::IgnoreLayerCollision(6, 6);
    // A fixed seed repeats the starting places and directions from run to run, so the number of
    // wall hits does not drift with chance.
    engine::random::Seed(3);
    scene = &loop->CreateScene("Box");
    loop->SetActiveScene(*scene);
    auto wall = [&](Vec2 at, Vec2 size) {
      engine::GameObject& o = scene->CreateObject("Wall");
      o.GetTransform().SetLocalPosition({at.x, at.y, 0});
      o.AddComponent<engine::BoxCollider2D>().SetSize(size);
    };
    // With kHalf = 6 the wall's centre is at 6.25 and it is 0.5 thick, so its inner face lies at
    // 6. Its length of 13 reaches 6.5 each way, which closes the corners.
    wall({0, kHalf + 0.25f}, {2 * kHalf + 1, 0.5f});
    wall({0, -kHalf - 0.25f}, {2 * kHalf + 1, 0.5f});
    wall({-kHalf - 0.25f, 0}, {0.5f, 2 * kHalf + 1});
    wall({kHalf + 0.25f, 0}, {0.5f, 2 * kHalf + 1});
    for (int i = 0; i < kBullets; ++i) {
      engine::GameObject& o = scene->CreateObject("Bullet");
      o.SetLayer(6);
      // Places fall between -5 and 5, so a circle of radius 0.1 starts clear of the walls.
      o.GetTransform().SetLocalPosition(
          {engine::random::Range(-kHalf + 1, kHalf - 1), engine::random::Range(-kHalf + 1, kHalf - 1), 0});
      auto& body = o.AddComponent<engine::Rigidbody2D>();
      body.SetGravityScale(0);
      body.SetBullet(true);
      body.SetFreezeRotation(true);
      auto& circle = o.AddComponent<engine::CircleCollider2D>();
      circle.SetRadius(0.1f);
      circle.SetFriction(0);
      // Drawn in both variants, though only the plain circles fly along it; bullets get a
      // direction of their own when shot.
      const float a = engine::random::Range(0.0f, 360.0f) * engine::kDegToRad;
      const Vec2 d{std::cos(a), std::sin(a)};
      if (withBullets) {
        auto& bullet = o.AddComponent<Tarvix::Bullet>();
        // Hit count and lifetime are set far beyond what 600 frames can use up, so all 50 bullets
        // stay in flight and the load stays constant.
        bullet.SetMaxHitCount(1 << 30);
        bullet.SetBulletLifeTime(1e6f);
        bullet.SetBulletSpeed(30);
        bullet.Initialize();
        bullets.push_back(&bullet);
      } else {
        // Without a Bullet to drive it, the circle needs full bounciness and a starting velocity,
        // at the same 30 given to the bullets.
        circle.SetBounciness(1);
        body.SetLinearVelocity(d * 30.0f);
      }
      (void)d;
    }
    loop->RunFrames(1);  // bodies made
    // Shooting waits for the frame above, since it needs the bodies to exist.
    for (Tarvix::Bullet* b : bullets) {
      const float a = engine::random::Range(0.0f, 360.0f) * engine::kDegToRad;
      b->Shoot({std::cos(a), std::sin(a), 0});
    }
  }
  ~Box() {
    // The loop goes first, so scene objects are torn down while the layers and matrix they were
    // built with are still in place.
    loop.reset();
    engine::Layers::Reset();
    engine::CollisionMatrix::Reset();
  }
};

void BM_BulletsFrame(benchmark::State& state) {
  Box box(true);
  for (auto _ : state) box.loop->RunFrame(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations());
}
// Each repetition calls the function anew and so builds a fresh Box; the fixed 600 iterations give
// every one the same stretch of simulation.
BENCHMARK(BM_BulletsFrame)->Iterations(600)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BarePhysicsStep(benchmark::State& state) {
  Box box(false);
  auto& world = box.loop->System<engine::PhysicsWorld>();
  // Steps the world directly, bypassing the loop, so no component updates or other frame work are
  // timed.
  for (auto _ : state) world.FixedStep();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePhysicsStep)->Iterations(600)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
