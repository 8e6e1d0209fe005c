// Planks and charges: when a plank breaks and what it brings down, how a
// blast reaches its neighbours and when, that a charge goes off once, and
// which sound each obstacle operation plays.

#include "game/level/game_signals.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "obstacle_fixture.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <memory>
#include <optional>

namespace obstacles_test {
namespace {

using Tarvix::DynamiteLogic;
using Tarvix::ExplosiveType;
using Tarvix::RollingShapeType;
using Tarvix::WoodLogic;

// The grace after start-up and the least speed that breaks: each case in a
// world of its own, the plank struck once at its time.
TEST(Plank, BreaksOnlyAfterItsGraceAndFromTheLeastSpeed) {
  struct Case {
    const char* name;
    double hitAt;  // seconds after start-up
    Vec2 velocity;
    bool breaks;
  };
  const Case cases[] = {
      {"during the grace", 0.05, {5, 0}, false},
      {"after the grace", 0.2, {5, 0}, true},
      {"exactly the least speed", 0.2, {0.01f, 0}, true},
      {"just below it", 0.2, {0.0099f, 0}, false},
      {"the least speed diagonally", 0.2, {0.006f, 0.008f}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ObstacleWorld w;
    GameObject& plank = w.Plank({0, 0});
    w.Start();
    w.RunSeconds(k.hitAt);
    plank.GetComponent<WoodLogic>()->GetHit(k.velocity);
    EXPECT_EQ(!plank.ActiveSelf(), k.breaks);
    EXPECT_EQ(w.PlayedCount("BoxCrash"), k.breaks ? 1 : 0);
    w.loop.RunFrames(2);
  }
  // A hit that was ignored leaves the plank breakable later.
  ObstacleWorld w;
  GameObject& plank = w.Plank({0, 0});
  w.Start();
  w.RunSeconds(0.05);
  plank.GetComponent<WoodLogic>()->GetHit({5, 0});
  w.RunSeconds(0.1);
  plank.GetComponent<WoodLogic>()->GetHit({5, 0});
  EXPECT_FALSE(plank.ActiveSelf());
}

// Breaking: the splinters move out from under the plank sized to its sprite
// and play on; what stands above within its width falls, what is level with
// it, below it, beyond its reach or a limb does not.
TEST(Plank, BringsDownWhatStandsAboveIt) {
  ObstacleWorld w;
  GameObject& plank = w.Plank({0, 1}, 2.0f);
  GameObject& above = w.Standing<Rider>("Above", {0.5f, 1.5f});
  GameObject& level = w.Standing<Rider>("Level", {-0.8f, 1.0f});
  GameObject& below = w.Standing<Rider>("Below", {0.3f, 0.5f});
  GameObject& far = w.Standing<Rider>("Far", {3.5f, 1.5f});
  GameObject& limbOwner = w.scene.CreateObject("Enemy");
  limbOwner.GetTransform().SetPosition({0, 5, 0});
  limbOwner.AddComponent<Rider>();  // its root is far above; only its limb is near
  GameObject& limb = limbOwner.CreateChild("Limb");
  limb.GetTransform().SetPosition({-0.2f, 1.4f, 0});
  limb.AddComponent<BoxCollider2D>().SetSize({0.3f, 0.3f});
  ParticleSystem* splinters = plank.GetComponentInChildren<ParticleSystem>(true);
  w.Start();
  EXPECT_EQ(splinters->Settings().shapeScale, (Vec3{2.0f, 0.3f, 1.0f}));
  w.RunSeconds(0.2);
  int broken = 0;
  w.obstacleService->ObstacleBroken.Add([&](const std::string& kind) {
    EXPECT_EQ(kind, "wood");
    ++broken;
  });

  plank.GetComponent<WoodLogic>()->GetHit({3, 0});
  EXPECT_EQ(above.GetComponent<Rider>()->falls, 1);
  EXPECT_EQ(level.GetComponent<Rider>()->falls, 0);
  EXPECT_EQ(below.GetComponent<Rider>()->falls, 0);
  EXPECT_EQ(far.GetComponent<Rider>()->falls, 0);
  EXPECT_EQ(limbOwner.GetComponent<Rider>()->falls, 0);
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(splinters->GetGameObject().Parent(), w.level) << "moved to the plank's grandparent";
  EXPECT_TRUE(splinters->GetGameObject().ActiveInHierarchy());
  EXPECT_TRUE(splinters->IsPlaying());
  EXPECT_EQ(splinters->GetTransform().Position(), (Vec3{0, 1, 0}));

  // Gone for good: a later strike does nothing more.
  plank.GetComponent<WoodLogic>()->GetHit({3, 0});
  EXPECT_EQ(above.GetComponent<Rider>()->falls, 1);
  EXPECT_EQ(w.PlayedCount("BoxCrash"), 1);
}

// The reach is the width as drawn: the renderer's width times the size of
// the x scale. A rider 3.5 m along and 0.5 m above a 2 m plank falls once the
// plank is drawn 4 m wide, also mirrored; one 1.5 m along stays when the
// plank is drawn 1 m wide.
TEST(Plank, ReachFollowsTheScaledWidth) {
  struct Case {
    const char* name;
    float scaleX;
    float riderX;
    int falls;
  };
  const Case cases[] = {
      {"as authored: beyond 2 m", 1.0f, 3.5f, 0},
      {"twice as long", 2.0f, 3.5f, 1},
      {"twice as long, mirrored", -2.0f, 3.5f, 1},
      {"half as long: beyond 1 m", 0.5f, 1.5f, 0},
      {"as authored: within 2 m", 1.0f, 1.5f, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ObstacleWorld w;
    GameObject& plank = w.Plank({0, 1}, 2.0f);
    plank.GetTransform().SetLocalScale({k.scaleX, 1, 1});
    GameObject& rider = w.Standing<Rider>("Rider", {k.riderX, 1.5f});
    w.Start();
    w.RunSeconds(0.2);
    plank.GetComponent<WoodLogic>()->GetHit({3, 0});
    EXPECT_EQ(rider.GetComponent<Rider>()->falls, k.falls);
  }
}

// A blast strikes each hittable collider in its radius once, after
// distance / divider seconds, pushed away from the charge with its force;
// not itself, nothing beyond the radius, nothing that is not hittable, and
// not a body's part that is not hittable itself (only its own collider).
TEST(Charge, StrikesEverythingInItsRadiusWithDelayAndPush) {
  ObstacleWorld w;
  GameObject& charge = w.Charge({0, 0}, 4.0f, 10.0f, 20.0f, ExplosiveType::Dynamite);
  GameObject& right = w.Standing<Target>("Right", {3, 0});
  GameObject& up = w.Standing<Target>("Up", {0, 2});
  GameObject& out = w.Standing<Target>("Out", {5, 0});
  GameObject& twoColliders = w.Standing<Target>("Two", {-1, 0});
  twoColliders.AddComponent<CircleCollider2D>().SetRadius(0.2f);
  GameObject& body = w.Standing<Target>("Body", {0, -2.5f});
  body.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
  for (float x : {-0.5f, 0.5f}) {
    GameObject& part = body.CreateChild("Part");
    part.GetTransform().SetLocalPosition({x, 0, 0});
    part.AddComponent<BoxCollider2D>().SetSize({0.3f, 0.3f});
  }
  GameObject& wall = w.scene.CreateObject("Wall");
  wall.GetTransform().SetPosition({0, -1, 0});
  wall.AddComponent<BoxCollider2D>().SetSize({1, 0.2f});
  std::vector<std::pair<std::string, Vec2>> blasts;
  w.obstacleService->Exploded.Add([&](const std::string& kind, Vec2 at) { blasts.emplace_back(kind, at); });
  ParticleSystem* blast = charge.GetComponentInChildren<ParticleSystem>(true);
  w.Start();

  charge.GetComponent<DynamiteLogic>()->GetHit({0, 0});  // the velocity does not matter
  EXPECT_FALSE(charge.ActiveSelf());
  EXPECT_EQ(w.Played(), std::vector<std::string>{"DynamiteBoxExp"});
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(blasts[0].first, "dynamite");
  EXPECT_EQ(blasts[0].second, (Vec2{0, 0}));
  EXPECT_TRUE(blast->IsPlaying());
  EXPECT_EQ(blast->GetGameObject().Parent(), w.level);
  EXPECT_EQ(blast->GetTransform().LocalScale(), (Vec3{2, 2, 2})) << "radius x 0.5";

  const auto& r = right.GetComponent<Target>()->delayed;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FLOAT_EQ(r[0].delay, 0.3f);
  EXPECT_FLOAT_EQ(r[0].velocity.x, 20.0f);
  EXPECT_FLOAT_EQ(r[0].velocity.y, 0.0f);
  const auto& u = up.GetComponent<Target>()->delayed;
  ASSERT_EQ(u.size(), 1u);
  EXPECT_FLOAT_EQ(u[0].delay, 0.2f);
  EXPECT_FLOAT_EQ(u[0].velocity.y, 20.0f);
  EXPECT_TRUE(out.GetComponent<Target>()->delayed.empty());
  EXPECT_EQ(twoColliders.GetComponent<Target>()->delayed.size(), 2u) << "once per collider";
  EXPECT_EQ(body.GetComponent<Target>()->delayed.size(), 1u) << "its own collider only, not its parts'";
}

// Two charges 3 apart with a divider of 10: the second goes off 0.3 s after
// the first (to the frame), and the chain never comes back to the first.
TEST(Charge, ChainSpreadsAtTheSpeedOfTheDivider) {
  ObstacleWorld w;
  GameObject& first = w.Charge({0, 0}, 4.0f, 10.0f);
  w.Charge({3, 0}, 4.0f, 10.0f);
  std::vector<double> times;
  w.obstacleService->Exploded.Add([&](const std::string&, Vec2) { times.push_back(Time::TimeSinceStart()); });
  w.Start();
  w.RunSeconds(0.5);
  first.GetComponent<DynamiteLogic>()->GetHit({1, 0});
  w.RunSeconds(1.0);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[1] - times[0], 0.3, 1.0 / 60.0 + 1e-6);
  EXPECT_GE(times[1] - times[0], 0.3 - 1e-6);
  EXPECT_EQ(w.PlayedCount("BarrelExp"), 2);
}

// A charge that a bullet sets off while another blast's strike is pending
// goes off once: the pending strike dies with it. Struck twice directly (two
// colliders of one bullet contact), it also goes off once.
TEST(Charge, ReachedTwiceExplodesOnce) {
  ObstacleWorld w;
  GameObject& a = w.Charge({0, 0}, 4.0f, 10.0f);
  GameObject& b = w.Charge({2, 0}, 4.0f, 10.0f);
  int explosions = 0;
  w.obstacleService->Exploded.Add([&](const std::string&, Vec2) { ++explosions; });
  w.Start();
  a.GetComponent<DynamiteLogic>()->GetHit({1, 0});  // b's strike due in 0.2 s
  EXPECT_EQ(explosions, 1);
  b.GetComponent<DynamiteLogic>()->GetHit({30, 0});  // the bullet in the same frame
  b.GetComponent<DynamiteLogic>()->GetHit({30, 0});
  EXPECT_EQ(explosions, 2);
  w.RunSeconds(1.0);
  EXPECT_EQ(explosions, 2);
  EXPECT_EQ(w.PlayedCount("BarrelExp"), 2);
  // A strike asked of a charge that has gone is dropped without complaint.
  b.GetComponent<DynamiteLogic>()->DelayHit(0.1f, {1, 0});
  w.RunSeconds(0.5);
  EXPECT_EQ(explosions, 2);
}

// What the level's watchers (the play driver) hear: a plank once, by name; a
// charge once as an explosion with its place, also when a chain reaches it
// while a bullet sets it off; nothing more from either.
TEST(ObstacleSignals, ThePlankAndEachChargeReachTheLevelsSignalsOnceByName) {
  ObstacleWorld w;
  auto& switcher = w.scene.CreateObject("Switcher").AddComponent<Tarvix::LevelSwitcher>();
  w.level->AddComponent<Tarvix::LevelService>().Construct(&switcher, nullptr);
  std::vector<std::string> heard;
  switcher.Signals().ObstacleBroken.Add(
      [&](const std::string& kind, const std::string& name) { heard.push_back("broken " + kind + " " + name); });
  switcher.Signals().Explosion.Add([&](const std::string& kind, const std::string& name, float x, float y) {
    heard.push_back("explosion " + kind + " " + name + " " + std::to_string(x) + " " + std::to_string(y));
  });
  GameObject& shelf = w.Plank({-3, 1}, 2.0f, "Shelf");
  w.Charge({0, 0}, 4.0f, 10.0f).SetName("First");
  GameObject& second = w.Charge({2, 0.5f}, 4.0f, 10.0f, 20.0f, ExplosiveType::Fireworks);
  second.SetName("Second");
  w.Start();
  w.RunSeconds(0.2);
  shelf.GetComponent<WoodLogic>()->GetHit({3, 0});
  shelf.GetComponent<WoodLogic>()->GetHit({3, 0});
  w.obstacles->FindChild("First")->GetComponent<DynamiteLogic>()->GetHit({1, 0});
  second.GetComponent<DynamiteLogic>()->GetHit({30, 0});  // a bullet, before the chain's strike
  w.RunSeconds(1.0);
  EXPECT_EQ(heard, (std::vector<std::string>{"broken wood Shelf", "explosion barrel First 0.000000 0.000000",
                                             "explosion fireworks Second 2.000000 0.500000"}));
}

// Bullets fly on through planks and charges, paying what the template says.
TEST(Obstacle, BulletsFlyThroughPayingTheirDurability) {
  ObstacleWorld w;
  GameObject& charge = w.Charge({0, 0});
  GameObject& plank = w.Plank({3, 0});
  w.Start();
  for (Tarvix::IHittable* h : {static_cast<Tarvix::IHittable*>(charge.GetComponent<DynamiteLogic>()),
                               static_cast<Tarvix::IHittable*>(plank.GetComponent<WoodLogic>())}) {
    EXPECT_FALSE(h->IsRicocheting());
    EXPECT_EQ(h->DurabilityDecreaseCount(), 1);
  }
}

// The service starts every obstacle under it, inactive ones too, in order,
// handing each the facade; a charge without its inspector still goes off.
TEST(Obstacle, ServiceStartsEveryObstacleIncludingInactiveOnes) {
  ObstacleWorld w;
  GameObject& plank = w.Plank({0, 0});
  GameObject& hidden = w.Charge({5, 0});
  hidden.SetActive(false);
  GameObject& later = w.Plank({0, 5}, 2.0f, "Later");
  later.SetActive(false);
  GameObject& bare = w.obstacles->CreateChild("Bare");
  bare.GetTransform().SetLocalPosition({-5, 0, 0});
  bare.AddComponent<BoxCollider2D>();
  bare.AddComponent<DynamiteLogic>().SetType(ExplosiveType::Fireworks);
  w.Start();
  ASSERT_EQ(w.obstacleService->Obstacles().size(), 4u);
  EXPECT_EQ(w.obstacleService->Obstacles()[0].Get(), plank.GetComponent<WoodLogic>());
  EXPECT_EQ(w.obstacleService->Obstacles()[1].Get(), hidden.GetComponent<DynamiteLogic>());
  bare.GetComponent<DynamiteLogic>()->GetHit({});
  EXPECT_FALSE(bare.ActiveSelf());
  EXPECT_EQ(w.Played(), std::vector<std::string>{"FireworksExp"});

  // A plank started while hidden gets its grace when it comes on.
  w.RunSeconds(0.5);
  auto* wood = later.GetComponent<WoodLogic>();
  EXPECT_FALSE(wood->IsHittable());
  wood->Activate();
  w.RunSeconds(0.05);
  EXPECT_FALSE(wood->IsHittable());
  w.RunSeconds(0.1);
  EXPECT_TRUE(wood->IsHittable());
}

// Every facade operation plays its sound at once; loops loop and stop; the
// facade stops both loops when it is disabled.
TEST(HittableAudioFacade, PlaysTheSoundOfEachOperation) {
  ObstacleWorld w;
  Tarvix::HittableAudioFacade& f = *w.facade;
  struct Case {
    std::function<void()> play;
    const char* clip;
  };
  const Case cases[] = {
      {[&] { f.PlayExplosion(ExplosiveType::Barrel); }, "BarrelExp"},
      {[&] { f.PlayExplosion(ExplosiveType::Dynamite); }, "DynamiteBoxExp"},
      {[&] { f.PlayExplosion(ExplosiveType::BigDynamite); }, "DynamiteCrateExp"},
      {[&] { f.PlayExplosion(ExplosiveType::Fireworks); }, "FireworksExp"},
      {[&] { f.PlayExplosion(static_cast<ExplosiveType>(7)); }, nullptr},
      {[&] { f.PlayWoodBreak(); }, "BoxCrash"},
      {[&] { f.HitPlay(RollingShapeType::Stone); }, "StoneShot"},
      {[&] { f.HitPlay(RollingShapeType::Cylinder); }, "WheelShot"},
      {[&] { f.HitPlay(RollingShapeType::Other); }, "WheelShot"},
      {[&] { f.CollisionPlay(RollingShapeType::Stone); }, "StoneFall"},
      {[&] { f.CollisionPlay(RollingShapeType::Cylinder); }, "WheelCollide"},
      {[&] { f.CollisionPlay(RollingShapeType::Other); }, "WheelCollide"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.clip != nullptr ? k.clip : "nothing");
    w.audio.ClearRecords();
    k.play();
    w.loop.RunFrames(1);
    if (k.clip == nullptr) {
      EXPECT_TRUE(w.audio.Records().empty());
      continue;
    }
    ASSERT_EQ(w.Played(), std::vector<std::string>{k.clip});
    EXPECT_FALSE(w.audio.Records()[0].loop);
    EXPECT_EQ(w.audio.Records()[0].delay, 0.0);
  }

  w.audio.ClearRecords();
  f.RollLoopPlay(RollingShapeType::Stone);
  f.RollLoopPlay(RollingShapeType::Other);
  w.loop.RunFrames(2);
  ASSERT_EQ(w.Played(), (std::vector<std::string>{"StoneSpin", "WheelRoll"}));
  EXPECT_TRUE(w.audio.Records()[0].loop);
  EXPECT_TRUE(w.audio.Records()[1].loop);
  f.RollLoopStop(RollingShapeType::Cylinder);
  w.loop.RunFrames(2);
  EXPECT_TRUE(w.audio.Records()[1].ended);
  EXPECT_FALSE(w.audio.Records()[0].ended);
  f.SetEnabled(false);
  w.loop.RunFrames(2);
  EXPECT_TRUE(w.audio.Records()[0].ended) << "disabling stops the stone loop too";
}

}  // namespace
}  // namespace obstacles_test
