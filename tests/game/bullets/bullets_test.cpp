// Bullets in flight against real walls and stand-in targets: mirror bounces
// at constant speed, the hit budget, pass-through, lifetime, the pool, and
// the bounce sounds; the pool's content check.

#include "tests/game/bullets/shooting_fixture.h"

#include "engine/render/particle_system.h"
#include "game/bullets/bullet_feedback.h"

#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

namespace shooting_test {
namespace {

using Tarvix::Bullet;

class Bullets : public ShootingFixture {};

// The first bounce off a plain wall, from several approach angles.
TEST_F(Bullets, BounceOffAWallMirrorsTheFlight) {
  struct Case {
    const char* name;
    float wallRotation;  // degrees; the wall stands at x = 3
    Vec2 direction;
    Vec2 expected;       // unit direction after the bounce
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"head-on goes straight back", 0, {1, 0}, {-1, 0}},
      {"45 degrees turns by 90", 0, {h, h}, {-h, h}},
      {"on a turned wall", 45, {1, 0}, {0, -1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    engine::GameObject& wall = Wall("Wall", {3, 0}, {0.5f, 20}, k.wallRotation);
    Bullet& original = BulletTemplate(20, 5);
    Tarvix::BulletsPool& pool = Pool(original, 1);
    Bullet& b = Fire(pool, {0, 0}, k.direction);
    for (int i = 0; i < 60 && b.CurrentHitCount() == 0; ++i) loop.RunFrames(1);
    ASSERT_EQ(b.CurrentHitCount(), 1);
    const Vec2 v = Velocity(b);
    EXPECT_NEAR(glm::length(v), 20.0f, 1e-3f);
    EXPECT_NEAR(v.x / 20, k.expected.x, 1e-3f);
    EXPECT_NEAR(v.y / 20, k.expected.y, 1e-3f);
    engine::Destroy(wall);
    engine::Destroy(pool.GetGameObject());
    engine::Destroy(original.GetGameObject());
    loop.RunFrames(1);
  }
}

// Random angles in a closed box for ten seconds of game time: the speed
// never changes and no bullet leaves the box, at the slowest and the
// fastest speed the editor allows.
TEST_F(Bullets, SpeedIsKeptAndNothingTunnelsThroughManyBounces) {
  ClosedBox(4);
  for (float speed : {10.0f, 50.0f}) {
    SCOPED_TRACE(speed);
    Bullet& original = BulletTemplate(speed, 100000, 100);
    Tarvix::BulletsPool& pool = Pool(original, 8);
    std::vector<Bullet*> flying;
    for (int i = 0; i < 8; ++i) {
      const float a = engine::random::Range(0.0f, 360.0f) * engine::kDegToRad;
      flying.push_back(&Fire(pool, {engine::random::Range(-2.0f, 2.0f), engine::random::Range(-2.0f, 2.0f)},
                             {std::cos(a), std::sin(a)}));
    }
    for (int frame = 0; frame < 600; ++frame) {
      loop.RunFrames(1);
      for (Bullet* b : flying) {
        ASSERT_NEAR(glm::length(Velocity(*b)), speed, 1e-2f) << "frame " << frame;
        const Vec3 p = b->GetTransform().Position();
        ASSERT_LT(std::max(std::abs(p.x), std::abs(p.y)), 4.0f) << "frame " << frame;
      }
    }
    int bounces = 0;
    for (Bullet* b : flying) bounces += b->CurrentHitCount();
    EXPECT_GT(bounces, 8 * 10);
    engine::Destroy(pool.GetGameObject());
    engine::Destroy(original.GetGameObject());
    loop.RunFrames(1);
  }
}

// The reflection rule, including the two cases the mirror cannot turn.
TEST(BulletReflect, SlidingOrStillReversesTheFlight) {
  struct Case {
    const char* name;
    Vec3 v, n, expected;
  };
  const Case cases[] = {
      {"sliding along the surface", {5, 0, 0}, {0, 1, 0}, {-5, 0, 0}},
      {"no contact normal", {3, 4, 0}, {0, 0, 0}, {-3, -4, 0}},
      {"head-on", {0, -7, 0}, {0, 1, 0}, {0, 7, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Vec3 r = Bullet::Reflect(k.v, k.n);
    EXPECT_NEAR(r.x, k.expected.x, 1e-5f);
    EXPECT_NEAR(r.y, k.expected.y, 1e-5f);
  }
}

// With a budget of 1 the first wall kills the bullet, after it has been
// reflected and both bounce sounds have played; a ricocheting scripted
// object (a rolling shape) plays only the reflection.
TEST_F(Bullets, BudgetOfOneDiesOnTheFirstWallAfterItsSounds) {
  Wall("Wall", {3, 0}, {0.5f, 10});
  Bullet& original = BulletTemplate(20, 1);
  Tarvix::BulletsPool& pool = Pool(original, 1);
  Bullet& b = Fire(pool, {0, 0}, {1, 0});
  loop.RunFrames(30);
  EXPECT_FALSE(b.GetGameObject().ActiveSelf());
  EXPECT_EQ(pool.IdleCount(), 1u);
  EXPECT_LT(b.LastVelocity().x, 0) << "reflected before it vanished";
  EXPECT_EQ(Plays("BulletReflection"), 1);
  EXPECT_EQ(Plays("BulletRicochet"), 1);

  TargetDouble& shape = Target("Stone", {0, 3}, {4, 0.5f}, 1, true);
  Bullet& again = Fire(pool, {0, 0}, {0, 1});
  loop.RunFrames(30);
  ASSERT_EQ(shape.hits.size(), 1u);
  EXPECT_NEAR(shape.hits[0].y, 20.0f, 1e-3f) << "struck with the velocity before the contact";
  EXPECT_FALSE(again.GetGameObject().ActiveSelf());
  EXPECT_EQ(Plays("BulletReflection"), 2);
  EXPECT_EQ(Plays("BulletRicochet"), 1) << "a scripted object is no plain wall";
}

// A bullet flies on through what does not ricochet: a free strike costs
// nothing and leaves the flight unchanged; a costly one spends its budget.
TEST_F(Bullets, PassThroughKeepsTheFlightAndSpendsTheStrikesCost) {
  struct Case {
    const char* name;
    int cost;
    int expectedHits;
  };
  const Case cases[] = {{"a hostage costs nothing", 0, 0}, {"an enemy costs one", 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TargetDouble& target = Target("Enemy", {3, 0}, {0.6f, 2}, k.cost, false);
    Bullet& original = BulletTemplate(20, 3);
    Tarvix::BulletsPool& pool = Pool(original, 1);
    Bullet& b = Fire(pool, {0, 0}, {1, 0});
    loop.RunFrames(30);  // half a second: 10 m, well past the target
    EXPECT_EQ(target.hits.size(), 1u);
    EXPECT_EQ(b.CurrentHitCount(), k.expectedHits);
    EXPECT_TRUE(b.IsFlying());
    EXPECT_GT(b.GetTransform().Position().x, 6.0f) << "it went through";
    EXPECT_NEAR(Velocity(b).x, 20.0f, 1e-3f);
    EXPECT_NEAR(Velocity(b).y, 0.0f, 1e-3f);
    EXPECT_EQ(Plays("BulletReflection"), 0);
    engine::Destroy(target.GetGameObject());
    engine::Destroy(pool.GetGameObject());
    engine::Destroy(original.GetGameObject());
    loop.RunFrames(1);
  }
}

// What a bullet flies through feels the hit once, after the strike: a body
// the physics moves takes the inelastic push of bullet (0.05 kg) and target
// along the contact normal; a posed (kinematic) one holds its place, unless
// the strike itself hands it to the physics. The bullet's flight is the same
// to the bit whatever it flew through.
TEST_F(Bullets, PassThroughPushesWhatThePhysicsMovesOnceAndKeepsTheFlight) {
  struct Case {
    const char* name;
    engine::RigidbodyType2D type;
    bool goesLimp;
    float pushed;  // m/s along the flight: 0.05 x 2 / 2.05 x 20 / 2 for a 2 kg target
  };
  const float push = 0.05f * 2.0f / 2.05f * 20.0f / 2.0f;
  const Case cases[] = {
      {"posed: not moved", engine::RigidbodyType2D::Kinematic, false, 0.0f},
      {"free: pushed", engine::RigidbodyType2D::Dynamic, false, push},
      {"struck limp: pushed", engine::RigidbodyType2D::Kinematic, true, push},
  };
  std::optional<Vec3> path;  // where the bullet is after the first case
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TargetDouble& target = Target("Enemy", {3, 0}, {0.6f, 2}, 1, false);
    target.goesLimp = k.goesLimp;
    auto* body = target.GetGameObject().GetComponent<engine::Rigidbody2D>();
    body->SetBodyType(k.type);
    body->SetGravityScale(0);
    body->SetMass(2);
    Bullet& original = BulletTemplate(20, 3);
    original.GetGameObject().GetComponent<engine::Rigidbody2D>()->SetMass(0.05f);
    Tarvix::BulletsPool& pool = Pool(original, 1);
    Bullet& b = Fire(pool, {0, 0}, {1, 0});
    loop.RunFrames(12);  // through the target's near face
    ASSERT_EQ(target.hits.size(), 1u);
    const Vec2 after = body->LinearVelocity();
    EXPECT_NEAR(after.x, k.pushed, 1e-4f);
    EXPECT_NEAR(after.y, 0.0f, 1e-4f);
    EXPECT_NEAR(body->AngularVelocity(), 0.0f, 1e-2f) << "struck square on";
    loop.RunFrames(18);
    EXPECT_NEAR(body->LinearVelocity().x, k.pushed, 1e-4f) << "the lasting contact pushes no more";
    EXPECT_EQ(Velocity(b), (Vec2{20, 0}));
    if (!path) path = b.GetTransform().Position();
    EXPECT_EQ(b.GetTransform().Position(), *path);
    engine::Destroy(target.GetGameObject());
    engine::Destroy(pool.GetGameObject());
    engine::Destroy(original.GetGameObject());
    loop.RunFrames(1);
  }
}

// The lifetime ends a flight once. A bullet that died from its budget and
// flies again is not ended by the first flight's lifetime; neither is one
// taken back by PushAllBullets at a level start.
TEST_F(Bullets, LifetimeEndsOnlyTheFlightItBelongsTo) {
  Bullet& original = BulletTemplate(10, 1, 1.0f);
  Tarvix::BulletsPool& pool = Pool(original, 1);

  Bullet& b = Fire(pool, {0, 0}, {0, 1});
  loop.RunFrames(66);
  EXPECT_FALSE(b.GetGameObject().ActiveSelf()) << "died of old age";
  EXPECT_EQ(pool.IdleCount(), 1u);

  // Budget death at about 0.25 s, then a second flight of the same bullet.
  engine::GameObject& wall = Wall("Wall", {2.6f, 0}, {0.5f, 10});
  Bullet& first = Fire(pool, {0, 0}, {1, 0});
  loop.RunFrames(30);
  ASSERT_FALSE(first.GetGameObject().ActiveSelf());
  engine::Destroy(wall);
  Bullet& second = Fire(pool, {0, 0}, {0, 1});
  ASSERT_EQ(&first, &second);
  loop.RunFrames(40);  // past the first flight's lifetime
  EXPECT_TRUE(second.IsFlying());
  loop.RunFrames(30);
  EXPECT_FALSE(second.IsFlying());

  // Taken back mid-flight, fired again: the stale lifetime is gone.
  Bullet& third = Fire(pool, {0, 0}, {0, 1});
  loop.RunFrames(30);
  pool.PushAllBullets();
  Bullet& fourth = Fire(pool, {0, 0}, {0, -1});
  loop.RunFrames(40);
  EXPECT_TRUE(fourth.IsFlying()) << "the first lifetime call was cancelled with the push";
  EXPECT_EQ(&third, &fourth);
}

// At a level start every bullet is idle and queued once, however many flew.
TEST_F(Bullets, PushAllBulletsQueuesEveryBulletOnce) {
  Bullet& original = BulletTemplate();
  Tarvix::BulletsPool& pool = Pool(original, 5);
  ASSERT_EQ(pool.AllBullets().size(), 5u);
  Fire(pool, {0, 0}, {1, 0});
  Fire(pool, {0, 0}, {0, 1});
  Bullet& dead = Fire(pool, {0, 0}, {-1, 0});
  loop.RunFrames(5);
  pool.Push(dead);  // one already back
  pool.PushAllBullets();
  pool.PushAllBullets();
  ASSERT_EQ(pool.IdleCount(), 5u);
  for (const auto& ref : pool.Queue()) EXPECT_FALSE(ref->GetGameObject().ActiveSelf());
  for (const auto& ref : pool.AllBullets()) {
    EXPECT_EQ(std::count(pool.Queue().begin(), pool.Queue().end(), ref), 1);
  }
}

// First in, first out; an empty queue grows by the capacity, and what it
// grows by is the pool's like the first fill: wired to the current weapon
// (so a grown bullet's death takes it back) and taken back at a level start.
// A gun's own hit budget is the budget of the flights it fires, and only of
// those: the pool's bullets serve every level, so the next gun's shot (the
// next level's) flies with the bullet's own budget again.
TEST_F(Bullets, AGunsBudgetHoldsForItsOwnFlightsOnly) {
  ClosedBox(4);
  Bullet& original = BulletTemplate(20, 3);
  Tarvix::BulletsPool& pool = Pool(original, 1);
  Tarvix::CharacterWeapon& plainGun = *weapon;
  auto& longGun = scene.CreateObject("LongGun").AddComponent<Tarvix::CharacterWeapon>();
  SetField(registry, longGun, "_bulletMaxHitCount", std::int32_t{4});
  longGun.ConstructOld(&pool, 1);

  struct Case {
    Tarvix::CharacterWeapon* gun;
    int bounces;
  };
  for (const Case& c : {Case{&longGun, 4}, Case{&plainGun, 3}}) {
    SCOPED_TRACE(c.bounces);
    pool.Construct(*c.gun);  // as a new level's character does
    Bullet* b = pool.Queue().front().Get();
    ASSERT_NE(b, nullptr);
    int bounces = 0;
    const auto listener = b->Bounced.Add([&bounces](Vec2) { ++bounces; });
    c.gun->Shoot({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(b->FlightMaxHitCount(), c.bounces);
    loop.RunFrames(240);  // 4 s at 8 m a crossing: ten walls' worth, within the lifetime
    b->Bounced.Remove(listener);
    EXPECT_FALSE(b->IsFlying());
    EXPECT_EQ(bounces, c.bounces) << "the flight ends on the wall that spends its budget";
    EXPECT_EQ(b->FlightMaxHitCount(), 3) << "back in the pool with the bullet's own budget";
  }
}

TEST_F(Bullets, PoolHandsOutInOrderAndGrowsWhenEmpty) {
  Bullet& original = BulletTemplate();
  Tarvix::BulletsPool& pool = Pool(original, 2);
  Bullet* a = pool.Pop();
  Bullet* b = pool.Pop();
  ASSERT_NE(a, b);
  EXPECT_TRUE(a->GetGameObject().ActiveSelf());
  pool.Push(*b);
  pool.Push(*a);
  EXPECT_EQ(pool.Pop(), b);
  EXPECT_EQ(pool.Pop(), a);
  Bullet* grown = pool.Pop();
  ASSERT_NE(grown, nullptr);
  EXPECT_NE(grown, a);
  EXPECT_EQ(pool.IdleCount(), 1u) << "grew by two, handed out one";
  ASSERT_EQ(pool.AllBullets().size(), 4u) << "in creation order";
  EXPECT_EQ(pool.AllBullets()[2].Get(), grown);
  EXPECT_EQ(grown->Weapon(), weapon);
  EXPECT_EQ(pool.AllBullets()[3]->Weapon(), weapon) << "the idle one too";
  grown->Die();
  EXPECT_FALSE(grown->GetGameObject().ActiveSelf());
  EXPECT_EQ(pool.IdleCount(), 2u) << "its death put it back";
  Bullet* again = pool.Pop();
  pool.PushAllBullets();
  EXPECT_FALSE(again->GetGameObject().ActiveSelf());
  EXPECT_EQ(pool.IdleCount(), 4u) << "a level start takes back every bullet, grown or not";
  pool.Shuffle();
  EXPECT_EQ(pool.IdleCount(), 4u);
}

class PoolCapacityCheck : public testing::Test {
 protected:
  PoolCapacityCheck() : folder(std::filesystem::temp_directory_path() / ("tarvix-levels-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder);
  }
  ~PoolCapacityCheck() override { std::filesystem::remove_all(folder); }
  void Level(const std::string& file, const std::string& service) const {
    std::ofstream(folder / file) << "{\"name\": \"L\", \"children\": [{\"name\": \"Root\", \"components\": [" << service
                                 << "]}]}";
  }
  std::filesystem::path folder;
};

TEST_F(PoolCapacityCheck, CapacityCoversTheLargestBudget) {
  Level("a.json", "{\"type\": \"LevelService\", \"_bulletsForLevel\": 3}");
  Level("b.json", "{\"type\": \"LevelService\", \"_bulletsForLevel\": 12}");
  Level("c.json", "{\"type\": \"LevelService\"}");  // the default of 5
  EXPECT_EQ(Tarvix::LargestBulletBudget(folder), 12);
  EXPECT_NO_THROW(Tarvix::CheckBulletPoolCapacity(12, "scenes/Tarvix.json", "/objects/4/components/1", folder));
  try {
    Tarvix::CheckBulletPoolCapacity(10, "scenes/Tarvix.json", "/objects/4/components/1", folder);
    FAIL() << "a pool smaller than a level's budget passed";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.File(), "scenes/Tarvix.json");
    EXPECT_EQ(e.JsonPath(), "/objects/4/components/1/_capacity");
    EXPECT_NE(e.Detail().find(folder.filename().string() + "/b.json"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Tarvix::CheckBulletPoolCapacity(0, "p", "", folder / "none"), engine::ContentError);
  EXPECT_NO_THROW(Tarvix::CheckBulletPoolCapacity(1, "p", "", folder / "none"));
  std::ofstream(folder / "broken.json") << "{";
  EXPECT_THROW(Tarvix::LargestBulletBudget(folder), engine::ContentError);
}

// A flying bullet draws a short trail through its last frame positions and
// throws sparks from the pool's shared system where it bounces, not where
// it flies through; the sparks outlive the bullet that died on its last wall.
TEST_F(Bullets, TrailFollowsTheFlightAndSparksMarkOnlyTheBounces) {
  Wall("Wall", {3, 0}, {0.5f, 20});
  Target("Target", {1.5f, 0}, {0.4f, 0.4f}, 0, false);
  Bullet& original = BulletTemplate(20, 1);
  engine::GameObject& trail = original.GetGameObject().CreateChild("Trail");
  trail.AddComponent<engine::LineRenderer>().SetPositions({});
  auto& feedback = original.GetGameObject().AddComponent<Tarvix::BulletFeedback>();
  SetField(registry, feedback, "_trail", engine::Ref<engine::LineRenderer>(trail.GetComponent<engine::LineRenderer>()));
  Tarvix::BulletsPool& pool = Pool(original, 1);
  auto& sparks = pool.GetGameObject().CreateChild("Sparks").AddComponent<engine::ParticleSystem>();
  sparks.Stop(true);
  sparks.Settings().startLifetime = 0.5f;

  Bullet& b = Fire(pool, {0, 0}, {1, 0});
  auto* shown = b.GetGameObject().GetComponent<Tarvix::BulletFeedback>();
  ASSERT_NE(shown, nullptr);
  loop.RunFrames(4);
  ASSERT_EQ(shown->TrailPoints().size(), 4u);
  EXPECT_GT(shown->TrailPoints()[0].x, shown->TrailPoints()[3].x) << "newest first";
  loop.RunFrames(3);
  EXPECT_EQ(shown->TrailPoints().size(), 6u) << "a short trail";
  EXPECT_TRUE(b.IsFlying());
  EXPECT_EQ(sparks.ParticleCount(), 0) << "the target it flew through throws none";

  for (int i = 0; i < 30 && b.IsFlying(); ++i) loop.RunFrames(1);
  ASSERT_FALSE(b.IsFlying()) << "its budget of one ends on the wall";
  EXPECT_GT(sparks.ParticleCount(), 0);
  EXPECT_NEAR(sparks.GetTransform().Position().x, 2.75f, 0.05f) << "at the wall's face";
  Bullet& again = Fire(pool, {0, 1}, {1, 0});
  ASSERT_EQ(&again, &b);
  loop.RunFrames(1);
  EXPECT_EQ(shown->TrailPoints().size(), 1u) << "a new flight starts a new trail";
}

}  // namespace
}  // namespace shooting_test
