// Hostages as the level sees them: spawning at the points, the strike paths
// (bullets, anything that flies or falls into a pet, blasts, the plank
// underneath), the monster's release and reveal, the loss and what it
// leaves of the level's other outcomes; the shipped templates' resting
// contacts that must never count as strikes.

#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "game/enemies/enemy_body.h"
#include "tests/game/hostages/hostage_world.h"

#include <cmath>

namespace hostages_test {
namespace {

using Tarvix::DeathCause;

// Plays small levels built from JSON text and checks what a strike does to a hostage, to its
// hidden monster and to the level's outcome. Tests strike through a fired bullet, a thrown body or
// a direct call, step frames until the effect shows, then compare the hostage's state and the
// ordered signal list in `events`. That list keeps growing within a test, so the table-driven
// tests clear it after starting each level. Delays are measured by counting frames at 60 per
// second.
class HostageTest : public HostageWorld {
 protected:
  // A dynamic box of `layer` dropped or thrown at the hostage.
  engine::GameObject& Thrown(const char* layer, engine::Vec2 at, engine::Vec2 velocity) {
    // Parented to the level, so switching the level off at the end of a case takes the thrown body
    // with it.
    engine::GameObject& o = level->GetGameObject().CreateChild("Thrown");
    o.SetLayer(Layer(layer));
    o.GetTransform().SetPosition({at.x, at.y, 0});
    auto& body = o.AddComponent<engine::Rigidbody2D>();
    body.SetLinearVelocity(velocity);
    o.AddComponent<engine::BoxCollider2D>().SetSize({0.3f, 0.3f});
    return o;
  }
  static float MonsterHeight(const Tarvix::HostageFacade& h) {
    // The torso stands for the whole figure's height. The path is dereferenced unchecked, so a
    // monster template must contain it.
    return h.Monster()->GetGameObject().FindChild("Physics/Torso")->GetTransform().Position().y;
  }
};

TEST_F(HostageTest, EachPointGetsTheTemplateOfItsTypeStandingAtItWaiting) {
  // The type is pasted in as raw JSON, hence the inner quotes; the bare 7 is a number matching
  // none of the named types.
  StartLevel(LevelJson({{-2, 0, "\"Panda\""}, {0, 1.5f, "\"Elephant\""}, {2, 0, "\"Dog\""}, {4, 0, "7"}}));
  const char* names[] = {"HostagePanda", "HostageElephant", "HostageDog", "HostageDog"};
  // Compared exactly below, which works because these values survive the trip through six-decimal
  // text unchanged.
  const engine::Vec3 at[] = {{-2, 0, 0}, {0, 1.5f, 0}, {2, 0, 0}, {4, 0, 0}};
  ASSERT_EQ(service->Hostages().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Tarvix::HostageFacade& h = Hostage(i);
    EXPECT_EQ(h.GetGameObject().Name(), names[i]) << i << ": a type outside the enumeration spawns a dog";
    EXPECT_EQ(h.GetGameObject().Parent(), &service->GetGameObject());
    EXPECT_EQ(h.GetTransform().Position(), at[i]);
    EXPECT_TRUE(h.Pet()->_isActive());
    EXPECT_FALSE(h.Monster()->GetGameObject().ActiveSelf());
    EXPECT_FALSE(h.Particle()->GetGameObject().ActiveSelf());
    EXPECT_EQ(h.DurabilityDecreaseCount(), 0);
    EXPECT_FALSE(h.IsRicocheting());
  }
}

TEST_F(HostageTest, ALevelWithoutPointsHasNoHostagesAndItsEndReachesNone) {
  StartLevel(LevelJson({}));
  EXPECT_TRUE(service->Hostages().empty());
  level->CompleteLevel();
  // Comparing the whole list also proves that nothing was struck, shown or lost.
  EXPECT_EQ(events, (std::vector<std::string>{"won"}));
}

// Taking a pet out of a level is switching its point off (the level checker
// does so to show that a pet stands in the way): that point spawns nothing.
TEST_F(HostageTest, APointSwitchedOffSpawnsNoHostage) {
  std::string json = LevelJson({{-2, 0, "\"Panda\""}, {2, 0, "\"Dog\""}});
  const std::string point = R"("name": "Point0",)";
  const std::size_t at = json.find(point);
  ASSERT_NE(at, std::string::npos);
  // Goes in right after the name's comma and brings its own, giving "name": "Point0", "active":
  // false, and then the transform.
  json.insert(at + point.size(), R"( "active": false,)");
  StartLevel(json);
  ASSERT_EQ(service->Hostages().size(), 1u);
  // The list holds no gap for the skipped point, so the second point's dog is at index 0.
  EXPECT_EQ(Hostage(0).GetGameObject().Name(), "HostageDog");
}

TEST_F(HostageTest, RestingOnTheGroundOrBesideItsLiveMonsterIsNoStrike) {
  StartLevel(LevelJson({{0, 0, "\"Panda\""}, {3, 0, "\"Elephant\""}}));
  // Three seconds of resting contact with the ground, for a pet of each of two templates.
  loop->RunFrames(180);
  EXPECT_TRUE(events.empty());
  // Released alive, the monster stands where the pet stood; the collider
  // that comes back after half a second must not take it for a strike.
  Fire({-5, 0.6f}, {1, 0});
  loop->RunFrames(240);
  EXPECT_EQ(Hostage(0).HitCount(), 1);
  // A first bullet raises HitCount but leaves IsHit false; IsHit turns true with the strikes that
  // ragdoll the monster.
  EXPECT_FALSE(Hostage(0).IsHit());
  EXPECT_TRUE(Hostage(0).Collider()->Enabled());
  EXPECT_EQ(std::count(events.begin(), events.end(), "struck impact"), 0);
}

TEST_F(HostageTest, TheFirstBulletLosesAtOnceAndTheMonsterShowsHalfASecondLater) {
  StartLevel(LevelJson({{0, 0, "\"Dog\""}}));
  loop->RunFrames(5);
  Tarvix::HostageFacade& dog = Hostage(0);
  Tarvix::Bullet& bullet = Fire({-4, 0.6f}, {1, 0});
  // Stops on the first frame that registers the hit, so the checks below see the state before the
  // delayed release.
  RunUntil([&] { return dog.HitCount() > 0; });
  ASSERT_EQ(dog.HitCount(), 1);
  // The frame of the strike.
  EXPECT_EQ(level->State(), Tarvix::LevelState::Lose);
  EXPECT_EQ(events, (std::vector<std::string>{"struck bullet", "lost"}));
  EXPECT_FALSE(dog.Pet()->_isActive());
  EXPECT_TRUE(dog.Particle()->GetGameObject().ActiveSelf());
  EXPECT_TRUE(dog.Particle()->IsAlive());
  EXPECT_TRUE(dog.Monster()->GetGameObject().ActiveSelf());
  // The monster's object is already active at the strike, but it counts as shown only after its
  // delay; the two flags must not be confused.
  EXPECT_FALSE(dog.Monster()->IsShown());
  EXPECT_FALSE(dog.Collider()->Enabled());
  EXPECT_EQ(dog.GetGameObject().Layer(), Layer("Layer 2"));
  EXPECT_TRUE(bullet.IsFlying());
  EXPECT_EQ(bullet.CurrentHitCount(), 0);
  EXPECT_GT(bullet.LastVelocity().x, 19.0f) << "the bullet flies on, undeflected";

  const int frames = RunUntil([&] { return dog.Monster()->IsShown(); });
  // The tolerance allows 29 to 31 frames.
  EXPECT_NEAR(frames / 60.0f, 0.5f, 0.03f);
  EXPECT_EQ(events.back(), "monster");
  EXPECT_FALSE(dog.Monster()->IsRagdoll()) << "a first bullet releases it alive";
  EXPECT_EQ(StateOf(dog.Monster()->MonsterAnimator()->StateMachine()), "idle");
  // The collider returns at about the same time as the reveal, so two spare frames keep the order
  // of the two timers from mattering.
  loop->RunFrames(2);
  EXPECT_TRUE(dog.Collider()->Enabled()) << "touchable again after 0.5 s";
  EXPECT_EQ(dog.GetGameObject().Layer(), Layer("Default"));
  // Well past the pet at x = 0, so the bullet really crossed it.
  EXPECT_GT(bullet.GetTransform().Position().x, 1.0f);
}

TEST_F(HostageTest, ASecondBulletRagdollsTheMonsterOnlyOnceTheColliderIsBack) {
  struct Case {
    const char* name;
    float after;  // seconds between the two shots' strikes
    bool ragdoll;
  };
  // The delays fall on either side of the half second: 0.25 s is 15 frames and 0.8 s is 48.
  const Case cases[] = {{"within 0.5 s it passes through", 0.25f, false}, {"after 0.5 s it strikes", 0.8f, true}};
  for (const Case& c : cases) {
    StartLevel(LevelJson({{0, 0, "\"Panda\""}}));
    Tarvix::HostageFacade& panda = Hostage(0);
    events.clear();
    Fire({-2, 0.6f}, {1, 0});
    RunUntil([&] { return panda.HitCount() > 0; });
    loop->RunFrames(static_cast<int>(c.after * 60.0f));
    // Fired from close by so that it crosses the hostage within a few frames. From farther away,
    // the early shot could arrive after the collider is back and strike after all.
    Tarvix::Bullet& second = Fire({-0.8f, 0.6f}, {1, 0});
    loop->RunFrames(20);
    EXPECT_EQ(panda.IsHit(), c.ragdoll) << c.name;
    EXPECT_EQ(panda.HitCount(), c.ragdoll ? 2 : 1) << c.name;
    EXPECT_EQ(panda.Monster()->IsRagdoll(), c.ragdoll) << c.name;
    EXPECT_EQ(second.CurrentHitCount(), 0) << c.name;
    // Long enough for the collider's half-second return to have happened in the first case, so a
    // disabled collider in the second is there to stay.
    loop->RunFrames(60);
    EXPECT_EQ(panda.Collider()->Enabled(), !c.ragdoll) << c.name << ": after a second bullet it stays untouchable";
    EXPECT_EQ(std::count(events.begin(), events.end(), "lost"), 1) << c.name;
    // Switches off this case's bodies before the next one puts a hostage in the same place.
    level->GetGameObject().SetActive(false);
  }
}

TEST_F(HostageTest, AnythingElseThatStrikesRagdollsTheMonsterAtOnceAndLoses) {
  struct Case {
    const char* name;
    const char* cause;
    bool effect;  // the hit effect shows and the layer changes
  };
  const Case cases[] = {{"a stone falling on it", "impact", true},
                        {"a flung limb (its collision alone)", "impact", false},
                        {"a flying rig bone (a collision and a GetHit)", "impact", true},
                        {"a blast", "explosion", false},
                        {"the plank under it breaking", "plank", false}};
  for (const Case& c : cases) {
    // The words in the case's name pick the setup: "stone", "limb", "rig bone", "blast" or
    // "plank". Rewording a name can leave its case without any strike.
    const std::string name = c.name;
    const bool plank = name.find("plank") != std::string::npos;
    const std::string obstacles =
        name.find("stone") != std::string::npos
            ? R"({"template": "prefabs/obstacle_stone.json", "transform": {"position": [0, 2.6]}})"
            : plank ? R"({"template": "prefabs/obstacle_plank.json", "name": "Plank", "transform": {"position": [0, 0.8]}})"
                    : "";
    // The plank case stands the hostage at y = 1, above the plank at 0.8; the others stand on the
    // ground.
    StartLevel(LevelJson({{0, plank ? 1.0f : 0.0f, "\"Elephant\""}}, {}, obstacles));
    Tarvix::HostageFacade& h = Hostage(0);
    events.clear();
    // Kept for comparison because only strikes with a hit effect move the hostage to another
    // layer.
    const int before = h.GetGameObject().Layer();
    int frames = 0;
    if (name.find("limb") != std::string::npos) Thrown("Limb", {-2, 0.6f}, {8, 0});
    if (name.find("rig bone") != std::string::npos) {
      // Same throw as the limb, but the bone component also delivers a GetHit, which brings the
      // effect and the layer change.
      Thrown("Limb", {-2, 0.6f}, {8, 0}).AddComponent<Tarvix::EnemyPhysicsBone>();
    }
    if (name.find("blast") != std::string::npos) h.DelayHit(0.3f, {5, 0});
    if (plank) {
      loop->RunFrames(10);  // past the plank's grace
      // Hits the plank and not the hostage, so the strike has to reach the hostage through the
      // plank's breaking.
      level->GetGameObject().FindChild("Obstacles/Plank")->GetComponent<Tarvix::IHittable>()->GetHit({0, 5});
    }
    frames = RunUntil([&] { return h.IsHit(); });
    EXPECT_TRUE(h.IsHit()) << c.name;
    if (name.find("blast") != std::string::npos) {
      // The wait starts right after DelayHit, so about 18 frames are expected.
      EXPECT_NEAR(frames / 60.0f, 0.3f, 0.03f) << c.name;
    }
    EXPECT_EQ(events, (std::vector<std::string>{std::string("struck ") + c.cause, "lost"})) << c.name;
    // The count stays at zero because only bullets raise it.
    EXPECT_EQ(h.HitCount(), 0) << c.name;
    EXPECT_FALSE(h.Pet()->_isActive()) << c.name;
    EXPECT_TRUE(h.Monster()->IsRagdoll()) << c.name;
    EXPECT_FALSE(h.Monster()->IsShown()) << c.name;
    EXPECT_EQ(h.Particle()->GetGameObject().ActiveSelf(), c.effect) << c.name;
    EXPECT_EQ(h.GetGameObject().Layer() != before, c.effect) << c.name;
    // Half a second is 30 frames; one more covers the frame on which the delay runs out.
    loop->RunFrames(31);
    EXPECT_TRUE(h.Monster()->IsShown()) << c.name;
    level->GetGameObject().SetActive(false);
  }
}

TEST_F(HostageTest, TheRagdollMonsterCollapsesOntoTheGroundAndStaysThere) {
  StartLevel(LevelJson({{0, 0, "\"Dog\""}}));
  Tarvix::HostageFacade& dog = Hostage(0);
  loop->RunFrames(5);
  dog.Launch();
  // Read before any frame runs, so the ragdoll has not begun to fall.
  const float standing = MonsterHeight(dog);
  EXPECT_NEAR(standing, 0.75f, 0.05f) << "the ragdoll starts from the monster's standing pose";
  loop->RunFrames(180);
  const float lying = MonsterHeight(dog);
  // From about 0.75 the torso has to end below roughly 0.55.
  EXPECT_LT(lying, standing - 0.2f) << "it fell";
  EXPECT_GT(lying, 0.0f) << "onto the ground, not through it";
  EXPECT_EQ(StateOf(dog.Monster()->MonsterAnimator()->StateMachine()), "animation");
  EXPECT_FALSE(dog.Monster()->GetGameObject().FindChild("Follow")->ActiveSelf());
}

TEST_F(HostageTest, LaunchReleasesTheMonsterAgainOnEveryCallWithoutChangingTheOutcome) {
  StartLevel(LevelJson({{0, 0, "\"Panda\""}, {3, 0, "\"Dog\""}}));
  Tarvix::HostageFacade& panda = Hostage(0);
  panda.Launch();
  // 40 frames are two thirds of a second, past the half-second reveal.
  loop->RunFrames(40);
  ASSERT_TRUE(panda.Monster()->IsShown());
  panda.Launch();
  EXPECT_FALSE(panda.Monster()->IsShown()) << "hidden again for its spawn delay";
  loop->RunFrames(40);
  // The second launch adds a strike and a reveal but no second "lost", and the untouched dog adds
  // nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"struck ", "lost", "monster", "struck ", "monster"}));
  EXPECT_EQ(level->State(), Tarvix::LevelState::Lose);
}

TEST_F(HostageTest, KillingTheLastEnemyAfterAStruckHostageDoesNotWin) {
  StartLevel(LevelJson({{0, 0, "\"Dog\""}}, {4}));
  loop->RunFrames(5);
  Hostage(0).FallWithPlank();
  Hostage(0).FallWithPlank();  // the collapse may find it twice: one release
  auto* enemy = level->GetGameObject().GetComponentInChildren<Tarvix::RagdollEnemy>();
  ASSERT_NE(enemy, nullptr);
  // Killing the level's one enemy would normally be the winning move; the state and the event list
  // below show that the earlier loss stands.
  enemy->GetHit({10, 0});
  loop->RunFrames(5);
  EXPECT_TRUE(enemy->IsDead());
  EXPECT_EQ(level->State(), Tarvix::LevelState::Lose);
  EXPECT_EQ(events, (std::vector<std::string>{"struck plank", "lost"}));
}

TEST_F(HostageTest, ATemplateWithoutItsPiecesIsReportedAndStillLoses) {
  // Must exist before StartLevel, since the missing pieces are reported while the hostage is being
  // set up.
  engine::log::LogCapture log;
  const std::string broken = R"({"name": "Broken", "components": [{"type": "HostageFacade"}]})";
  library->LoadText("prefabs/hostage_broken.json", broken);
  std::string json = LevelJson({{0, 0, "\"Dog\""}});
  const std::string from = "prefabs/hostage_dog.json";
  // Points the service's dog entry at the broken template. If the path were absent from the text,
  // replace would throw instead of quietly testing the intact dog.
  json.replace(json.find(from), from.size(), "prefabs/hostage_broken.json");
  StartLevel(json);
  // All the missing pieces come in a single message, so the text and its order must match exactly.
  EXPECT_TRUE(log.Contains(engine::log::Level::Error,
                           "HostageFacade on 'Level/Hostages/Broken' is missing: an active HostageMonster an active "
                           "HostagePet an active ParticleSystem a Collider2D on its object"))
      << (log.Entries().empty() ? "" : log.Entries().front().text);
  // With no pet, monster, particles or collider to act on, both calls and the delayed steps after
  // them must still run through and leave the level lost.
  Hostage(0).GetHit({1, 0});
  Hostage(0).Launch();
  loop->RunFrames(40);
  EXPECT_EQ(level->State(), Tarvix::LevelState::Lose);
}

}  // namespace
}  // namespace hostages_test
