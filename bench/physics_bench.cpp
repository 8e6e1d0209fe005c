// The physics layer's own cost: one world of 200 dynamic bodies (boxes and
// balls, 50 of them hinged in pairs to a neighbour), 100 static colliders
// (floor, walls, pegs), stepped through PhysicsWorld::FixedStep (transforms
// taken, step, transforms written, events delivered) and the same world built
// with bare Box2D calls and stepped with b2World::Step. Run in one program so
// the two figures come from the same machine state; the target is
// engine <= 1.15 x bare. Sleeping is off in both, so the pile keeps working
// for as long as the benchmark runs.

#include "engine/core/loop.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kDynamic = 200, kStatic = 100, kJoints = 50, kWarmUp = 120;

struct Layout {
  struct Item {
    float x, y, w, h;
    bool ball;
  };
  std::vector<Item> statics, dynamics;
  Layout() {
    statics.push_back({0, -0.5f, 40, 1, false});  // floor
    statics.push_back({-20, 10, 1, 20, false});   // walls
    statics.push_back({20, 10, 1, 20, false});
    for (int i = 0; static_cast<int>(statics.size()) < kStatic; ++i) {  // pegs
      statics.push_back({-18.0f + 1.3f * static_cast<float>(i % 28), 4.0f + 2.5f * static_cast<float>(i / 28), 0.3f, 0.3f, false});
    }
    for (int i = 0; i < kDynamic; ++i) {
      dynamics.push_back({-17.0f + 1.7f * static_cast<float>(i % 20), 15.0f + 1.2f * static_cast<float>(i / 20), 0.6f, 0.6f, i % 3 == 0});
    }
  }
};

// Joint i hinges dynamic body 4i+1 to body 4i, at their shared edge.
constexpr int JointBody(int joint) { return 4 * joint + 1; }

struct EngineScene {
  engine::Loop loop;
  engine::PhysicsWorld* world = nullptr;
  EngineScene() {
    engine::PhysicsSettings settings;
    settings.allowSleeping = false;
    world = &static_cast<engine::PhysicsWorld&>(loop.AddSystem(std::make_unique<engine::PhysicsWorld>(settings)));
    engine::Scene& scene = loop.CreateScene("Bench");
    const Layout layout;
    for (const auto& s : layout.statics) {
      engine::GameObject& o = scene.CreateObject("Static");
      o.GetTransform().SetLocalPosition({s.x, s.y, 0});
      o.AddComponent<engine::BoxCollider2D>().SetSize({s.w, s.h});
    }
    std::vector<engine::Rigidbody2D*> bodies;
    for (const auto& d : layout.dynamics) {
      engine::GameObject& o = scene.CreateObject("Dynamic");
      o.GetTransform().SetLocalPosition({d.x, d.y, 0});
      bodies.push_back(&o.AddComponent<engine::Rigidbody2D>());
      if (d.ball) {
        o.AddComponent<engine::CircleCollider2D>().SetRadius(0.5f * d.w);
      } else {
        o.AddComponent<engine::BoxCollider2D>().SetSize({d.w, d.h});
      }
    }
    for (int j = 0; j < kJoints; ++j) {
      engine::Rigidbody2D* b = bodies[static_cast<std::size_t>(JointBody(j))];
      auto& hinge = b->GetGameObject().AddComponent<engine::HingeJoint2D>();
      hinge.SetConnectedBody(bodies[static_cast<std::size_t>(JointBody(j) - 1)]);
      hinge.SetAnchor({-0.85f, 0});
    }
    for (int i = 0; i < kWarmUp; ++i) world->FixedStep();
  }
};

struct BareScene {
  b2World world{b2Vec2(0, -9.81f)};
  BareScene() {
    world.SetAllowSleeping(false);
    const Layout layout;
    for (const auto& s : layout.statics) {
      b2BodyDef def;
      def.position.Set(s.x, s.y);
      b2PolygonShape box;
      box.SetAsBox(0.5f * s.w, 0.5f * s.h);
      world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    std::vector<b2Body*> bodies;
    for (const auto& d : layout.dynamics) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position.Set(d.x, d.y);
      def.angularDamping = 0.05f;
      b2Body* body = world.CreateBody(&def);
      b2FixtureDef fd;
      b2PolygonShape box;
      b2CircleShape ball;
      if (d.ball) {
        ball.m_radius = 0.5f * d.w;
        fd.shape = &ball;
      } else {
        box.SetAsBox(0.5f * d.w, 0.5f * d.h);
        fd.shape = &box;
      }
      fd.density = 1.0f;
      fd.friction = 0.4f;
      body->CreateFixture(&fd);
      bodies.push_back(body);
    }
    for (int j = 0; j < kJoints; ++j) {
      b2Body* b = bodies[static_cast<std::size_t>(JointBody(j))];
      b2RevoluteJointDef def;
      def.Initialize(bodies[static_cast<std::size_t>(JointBody(j) - 1)], b, b->GetPosition() + b2Vec2(-0.85f, 0));
      world.CreateJoint(&def);
    }
    for (int i = 0; i < kWarmUp; ++i) world.Step(1.0f / 60.0f, 8, 3);
  }
};

void BM_BareBox2DStep(benchmark::State& state) {
  BareScene scene;
  for (auto _ : state) scene.world.Step(1.0f / 60.0f, 8, 3);
}
BENCHMARK(BM_BareBox2DStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_EngineFixedStep(benchmark::State& state) {
  EngineScene scene;
  for (auto _ : state) scene.world->FixedStep();
}
BENCHMARK(BM_EngineFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Both, interleaved step by step, so that drift of the machine hits both alike;
// reports engine time / bare time as "ratio".
void BM_EngineOverBare(benchmark::State& state) {
  BareScene bare;
  EngineScene ours;
  double bareTime = 0, ourTime = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bare.world.Step(1.0f / 60.0f, 8, 3);
    const auto t1 = Clock::now();
    ours.world->FixedStep();
    const auto t2 = Clock::now();
    bareTime += std::chrono::duration<double>(t1 - t0).count();
    ourTime += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = ourTime / bareTime;
}
BENCHMARK(BM_EngineOverBare)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
