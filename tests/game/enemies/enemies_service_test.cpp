// The enemy service and the ragdoll enemy, on the shipped enemy templates in
// a real physics world: which template faces the character, one death per
// enemy, the win at the last death whatever caused it, falling without dying,
// and the template error of a point without a variant.

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/scene/game_object.h"
#include "game/bullets/bullet.h"
#include "game/enemies/enemy_body.h"
#include "game/obstacles/obstacles.h"
#include "game/level/points.h"
#include "game/obstacles/moving_obstacles.h"
#include "tests/game/enemies/enemy_world.h"

#include <cmath>

namespace enemies_test {
namespace {

using Tarvix::LevelState;

class EnemiesServiceTest : public EnemyWorld {};

TEST_F(EnemiesServiceTest, EachPointGetsTheTemplateThatFacesTheCharacter) {
  struct Case {
    float x;
    const char* type;
    const char* expected;
  };
  // The character stands at x = 1.5.
  const Case cases[] = {
      {1.5f, "Red", "EnemyRedLeft"},             // level with it: left-sided
      {1.5f - 0.001f, "Red", "EnemyRedRight"},   // a hair to the left: right-sided
      {6.0f, "Green", "EnemyGreenLeft"},
      {-4.0f, "Green", "EnemyGreenRight"},
  };
  std::vector<EnemyPointDef> points;
  for (const Case& c : cases) points.push_back({c.x, 0, c.type});
  StartLevel(LevelJson(points, 1.5f));
  const auto spawned = Spawned();
  ASSERT_EQ(spawned.size(), std::size(cases));
  for (std::size_t i = 0; i < spawned.size(); ++i) {
    EXPECT_EQ(spawned[i]->GetGameObject().Name(), cases[i].expected) << "point " << i;
    EXPECT_EQ(spawned[i]->GetGameObject().Parent(), &service->GetGameObject());
    EXPECT_FLOAT_EQ(spawned[i]->GetTransform().Position().x, cases[i].x);
    // The left-sided one is the mirror image: it looks to the left.
    EXPECT_EQ(spawned[i]->GetTransform().LossyScale().x < 0, std::string(cases[i].expected).ends_with("Left"));
  }
  EXPECT_EQ(service->AliveCount(), std::size(cases));
}

TEST_F(EnemiesServiceTest, StandsPosedUntilKilledThenCollapses) {
  StartLevel(LevelJson({{2, 0}}));
  loop->RunFrames(30);
  Tarvix::RagdollEnemy& enemy = *Spawned().at(0);
  auto* animator = enemy.GetGameObject().GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_TRUE(animator->Enabled());
  EXPECT_TRUE(AllKinematic(enemy, true));
  // Idle sway: the head turns while the body stands still on the ground.
  engine::GameObject& head = *enemy.GetGameObject().FindChild("Head");
  const float before = head.GetTransform().LocalRotation();
  const float standing = MeanHeight(enemy);
  loop->RunFrames(40);
  EXPECT_NE(head.GetTransform().LocalRotation(), before);
  EXPECT_NEAR(MeanHeight(enemy), standing, 0.05f);
  EXPECT_TRUE(events.empty()) << "a standing enemy on its ground neither falls nor dies";

  enemy.GetHit({8, 0});
  EXPECT_TRUE(enemy.IsDead());
  EXPECT_FALSE(animator->Enabled());
  EXPECT_TRUE(AllKinematic(enemy, false));
  loop->RunFrames(120);
  EXPECT_LT(MeanHeight(enemy), standing - 0.3f) << "the body collapses";
  EXPECT_GT(MeanHeight(enemy), -0.2f) << "onto the ground, not through it";
}

TEST_F(EnemiesServiceTest, ABulletThroughTheHeadKillsTheEnemyFliesOnAndTheBodyCollapses) {
  StartLevel(LevelJson({{2, 0}}, -3));
  loop->RunFrames(10);
  Tarvix::RagdollEnemy& enemy = *Spawned().at(0);
  engine::GameObject& head = *enemy.GetGameObject().FindChild("Head");
  const float standing = MeanHeight(enemy);
  const float headHeight = head.GetTransform().TransformPoint({0, 0.22f, 0}).y;

  auto& bullet = context->Instantiate(*library->Load("prefabs/bullet.json").GetComponent<Tarvix::Bullet>(),
                                      &level->GetGameObject());
  bullet.Initialize();
  bullet.Activate();
  bullet.SetPosition({-1, headHeight, 0});
  bullet.SetUpDirection({1, 0});
  bullet.Initialize();
  bullet.Shoot({1, 0, 0});
  int frames = 0;
  for (; frames < 30 && !enemy.IsDead(); ++frames) loop->RunFrames(1);
  // The head, freed from its hinge, takes the push of the bullet (0.05 kg) it
  // lets through: the reduced mass times 20 m/s, over its own 3 kg.
  const engine::Vec2 kicked = head.GetComponent<engine::Rigidbody2D>()->LinearVelocity();
  EXPECT_NEAR(kicked.x, 0.05f * 3.0f / 3.05f * 20.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(kicked.y, 0.0f, 1e-3f);
  loop->RunFrames(30 - frames);  // half a second at 20 m/s: well past the enemy

  EXPECT_TRUE(enemy.IsDead());
  EXPECT_EQ(level->State(), LevelState::Win);
  EXPECT_EQ(events, (std::vector<std::string>{"died 0 bullet", "won"}));
  EXPECT_EQ(head.Layer(), engine::Layers::NameToLayer("Layer 2"));
  EXPECT_TRUE(bullet.IsFlying()) << "one limb cost it one hit of three";
  EXPECT_GT(bullet.GetTransform().Position().x, 5.0f) << "it flew on through the head";
  EXPECT_NEAR(bullet.GetTransform().Position().y, headHeight, 0.01f) << "undeflected";
  EXPECT_EQ(bullet.CurrentHitCount(), 1);
  loop->RunFrames(120);
  EXPECT_LT(MeanHeight(enemy), standing - 0.3f);
}

TEST_F(EnemiesServiceTest, SeveralHitsReportOneDeathAndTheLastDeathWins) {
  StartLevel(LevelJson({{2, 0}, {5, 0}}));
  loop->RunFrames(5);
  auto spawned = Spawned();
  Tarvix::RagdollEnemy& first = *spawned[0];
  Tarvix::RagdollEnemy& second = *spawned[1];
  auto* limb = first.GetGameObject().FindChild("ArmFront")->GetComponent<Tarvix::HittableBone>();
  ASSERT_NE(limb, nullptr);

  first.DelayHit(0.5f, {1, 0});  // its target dies before the delay runs out
  first.GetHit({10, 0});
  first.GetHit({10, 0});
  limb->GetHit({10, 0});
  loop->RunFrames(60);
  EXPECT_EQ(events, (std::vector<std::string>{"died 1 bullet"}));
  EXPECT_EQ(level->State(), LevelState::Playing);

  second.GetHit({10, 0});
  EXPECT_EQ(level->State(), LevelState::Win) << "won in the very call of the last death";
  EXPECT_EQ(events, (std::vector<std::string>{"died 1 bullet", "died 0 bullet", "won"}));
  second.GetHit({10, 0});
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(EnemiesServiceTest, TheLastDeathWinsWhateverCausedIt) {
  struct Case {
    const char* name;
    const char* cause;
  };
  // A stone and a rig's flying bone strike through the enemy's IHittable
  // themselves: they fly on a layer the limbs' impact listeners ignore, so
  // the cause is the one the striker gave.
  const Case cases[] = {{"explosion", "explosion"}, {"plank", "plank"}, {"falling object", "impact"},
                        {"rolling stone", "impact"}, {"flying bone", "impact"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    if (level != nullptr) engine::Destroy(level->GetGameObject());
    StartLevel(LevelJson({{2, 0}}));
    loop->RunFrames(5);
    Tarvix::RagdollEnemy& enemy = *Spawned().at(0);
    const std::string which = c.name;
    if (which == "explosion") {
      enemy.GetGameObject().FindChild("Head")->GetComponent<Tarvix::HittableBone>()->DelayHit(0.25f, {0, 6});
      loop->RunFrames(10);
      EXPECT_EQ(level->State(), LevelState::Playing) << "not before the delay";
    } else if (which == "plank") {
      enemy.FallWithPlank();  // as a breaking plank tells what stands on it
      enemy.FallWithPlank();
    } else if (which == "falling object") {
      // A crate dropped onto the head from two metres.
      engine::GameObject& crate = scene->CreateObject("Crate", &level->GetGameObject());
      crate.SetLayer(engine::Layers::NameToLayer("Obstacle"));
      crate.GetTransform().SetPosition({2.05f, 3.8f, 0});
      crate.AddComponent<engine::Rigidbody2D>().SetMass(20);
      crate.AddComponent<engine::BoxCollider2D>().SetSize({0.6f, 0.6f});
    } else {
      engine::GameObject& striker = scene->CreateObject("Striker", &level->GetGameObject());
      striker.SetLayer(engine::Layers::NameToLayer("TransparentFX"));
      striker.GetTransform().SetPosition({2.05f, 3.8f, 0});
      striker.AddComponent<engine::Rigidbody2D>().SetMass(2);
      striker.AddComponent<engine::CircleCollider2D>().SetRadius(0.3f);
      if (which == "rolling stone") {
        striker.AddComponent<Tarvix::RollingShape>().Initialize();
      } else {
        striker.AddComponent<Tarvix::EnemyPhysicsBone>();
      }
    }
    loop->RunFrames(90);
    EXPECT_EQ(level->State(), LevelState::Win);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "died 0 " + std::string(c.cause));
    EXPECT_EQ(events.back(), "won");
  }
}

TEST_F(EnemiesServiceTest, PushedOffItsGroundItFallsAliveAndItsLaterDeathWins) {
  // The enemy stands on a ledge over a floor 3 m lower.
  std::string json = LevelJson({{2, 0}}, 0, ShippedVariants(), false);
  json.insert(json.size() - 2,
              R"(, {"name": "Ledge", "layer": "Ground", "transform": {"position": [2, -0.5]},
                   "components": [{"type": "BoxCollider2D", "size": [2, 1]}]},
                 {"name": "Floor", "layer": "Ground", "transform": {"position": [0, -3.5]},
                   "components": [{"type": "BoxCollider2D", "size": [40, 1]}]})");
  StartLevel(json);
  loop->RunFrames(10);
  Tarvix::RagdollEnemy& enemy = *Spawned().at(0);
  EXPECT_TRUE(AllKinematic(enemy, true));

  engine::Destroy(*level->GetGameObject().FindChild("Ledge"));
  loop->RunFrames(3);
  EXPECT_TRUE(AllKinematic(enemy, false)) << "no footing: a ragdoll";
  EXPECT_FALSE(enemy.IsDead());
  EXPECT_EQ(service->AliveCount(), 1u);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "fell");
  // Landing three metres lower is a hard impact on its limbs: that kills it, and wins.
  loop->RunFrames(120);
  EXPECT_TRUE(enemy.IsDead());
  EXPECT_EQ(level->State(), LevelState::Win);
  EXPECT_EQ(events, (std::vector<std::string>{"fell", "died 0 impact", "won"}));
}

TEST_F(EnemiesServiceTest, AnEnemyOnAPlankThatBreaksDiesWithItAndWins) {
  // The enemy stands on a real plank two metres above the ground.
  std::string json = LevelJson({{2, 2.0f}});
  json.insert(json.size() - 2, R"(, {"template": "prefabs/obstacle_plank.json", "name": "Plank",
                                    "transform": {"position": [2, 1.8]}})");
  StartLevel(json);
  auto& plank = *level->GetGameObject().FindChild("Plank")->GetComponent<Tarvix::WoodLogic>();
  plank.Initialize();
  loop->RunFrames(20);
  Tarvix::RagdollEnemy& enemy = *Spawned().at(0);
  EXPECT_TRUE(AllKinematic(enemy, true)) << "the plank is its footing";

  plank.GetHit({0, -5});
  loop->RunFrames(2);
  EXPECT_TRUE(enemy.IsDead());
  EXPECT_EQ(level->State(), LevelState::Win);
  EXPECT_EQ(events, (std::vector<std::string>{"died 0 plank", "won"}));
  loop->RunFrames(90);
  EXPECT_LT(MeanHeight(enemy), 1.5f) << "it fell with the plank";
}

TEST_F(EnemiesServiceTest, DeathsAfterALossChangeTheCountButDoNotWin) {
  StartLevel(LevelJson({{2, 0}, {4, 0}}));
  loop->RunFrames(3);
  level->FailLevel();
  for (Tarvix::RagdollEnemy* e : Spawned()) e->GetHit({1, 0});
  EXPECT_EQ(service->AliveCount(), 0u);
  EXPECT_EQ(level->State(), LevelState::Lose);
  EXPECT_EQ(events, (std::vector<std::string>{"died 1 bullet", "died 0 bullet"}));
}

TEST_F(EnemiesServiceTest, APointWithoutAVariantIsSkippedWithAnErrorAndCaughtByTheContentCheck) {
  const std::string json = LevelJson({{2, 0, "Red"}, {4, 0, "Green"}}, 0, ShippedVariants({"Red"}));
  {
    engine::log::LogCapture log;
    StartLevel(json);
    ASSERT_EQ(Spawned().size(), 1u);
    EXPECT_EQ(service->AliveCount(), 1u);
    bool named = false;
    for (const std::string& e : log.Texts(engine::log::Level::Error)) named |= e.find("Point1") != std::string::npos;
    EXPECT_TRUE(named) << "the error names the point";
  }
  engine::GameObject& templ = library->LoadText("levels/no_variant.json", json);
  try {
    Tarvix::CheckEnemyPoints(templ, "levels/no_variant.json");
    ADD_FAILURE() << "no content error";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.File(), "levels/no_variant.json");
    EXPECT_EQ(e.JsonPath(), "/children/1/children/1/components/0/_enemyType") << e.what();
    EXPECT_NE(e.Detail().find("'Point1'"), std::string::npos) << e.Detail();
    EXPECT_NE(e.Detail().find("Green"), std::string::npos) << e.Detail();
  }
  EXPECT_NO_THROW(Tarvix::CheckEnemyPoints(library->LoadText("levels/clean.json", LevelJson({{2, 0, "Green"}})),
                                           "levels/clean.json"));
}

TEST_F(EnemiesServiceTest, ALevelWithoutEnemyPointsSpawnsNothingAndIsNeverWonByThem) {
  StartLevel(LevelJson({}));
  loop->RunFrames(30);
  EXPECT_TRUE(Spawned().empty());
  EXPECT_EQ(level->State(), LevelState::Playing);
}

}  // namespace
}  // namespace enemies_test
