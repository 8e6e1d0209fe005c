// The aim: laser and crosshair geometry, the fear ray and its bookkeeping,
// the release sequence, and the two-hand view's angle clamp.

#include "tests/game/bullets/shooting_fixture.h"

#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <functional>

namespace shooting_test {
namespace {

class Aiming : public ShootingFixture {
 protected:
  Aiming() {
    level = &Level(3);
    rig = Character(level, nullptr);
    // A body part of the character that the ray from the pivot crosses: its
    // layer keeps it out of the fear ray.
    engine::GameObject& hand = rig.character->GetGameObject().CreateChild("Hand");
    hand.SetLayer(kCharacterLayer);
    hand.GetTransform().SetPosition({1.2f, 1, 0});
    hand.AddComponent<engine::BoxCollider2D>().SetSize({0.3f, 0.3f});
    Heard().clear();
  }
  engine::GameObject& Hostage(const char* name, Vec2 at) {
    engine::GameObject& o = scene.CreateObject(name);
    o.GetTransform().SetLocalPosition({at.x, at.y, 0});
    o.AddComponent<engine::BoxCollider2D>().SetSize({0.6f, 0.6f});
    o.AddComponent<FearfulDouble>();
    return o;
  }
  static std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Heard());
    return out;
  }
  using Log = std::vector<std::string>;

  Tarvix::LevelService* level = nullptr;
  Rig rig;
};

// Only the unbroken run of fearful units at the front of the ray counts,
// and the character never hides them from itself.
TEST_F(Aiming, FearRayFrightensTheFrontRunOnly) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Vec2>> hostages;
    std::optional<Vec2> wall;
    Log heard;
  };
  const Case cases[] = {
      {"one in the open", {{"A", {5, 1}}}, {}, {"A fear"}},
      {"behind a wall", {{"A", {5, 1}}}, Vec2{3, 1}, {}},
      {"two in a row, nearest first", {{"B", {6, 1}}, {"A", {4, 1}}}, {}, {"A fear", "B fear"}},
      {"one in front of a wall, one behind", {{"A", {3, 1}}, {"B", {7, 1}}}, Vec2{5, 1}, {"A fear"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<engine::GameObject*> made;
    for (const auto& [name, at] : k.hostages) made.push_back(&Hostage(name, at));
    if (k.wall) made.push_back(&Wall("Wall", *k.wall, {0.5f, 4}));
    Take();
    rig.view->StartAiming({10, 1, 0});
    EXPECT_EQ(Take(), k.heard);
    rig.view->Aiming({10, 1, 0});
    EXPECT_EQ(Take(), Log{}) << "units under aim hear nothing more";
    rig.view->DeactivateAiming();
    for (engine::GameObject* o : made) engine::Destroy(*o);
    loop.RunFrames(1);
  }
}

// Moving the aim from one hostage to another calms the first before the
// second is frightened; the release calms, hides, then frightens again
// what the final aim finds, which stays remembered.
TEST_F(Aiming, CalmingComesFirstAndTheReleaseSequence) {
  Hostage("A", {5, 1});
  Hostage("B", {0, 6});
  rig.view->StartAiming({10, 1, 0});
  EXPECT_EQ(Take(), (Log{"A fear"}));
  rig.view->Aiming({0, 10, 0});
  EXPECT_EQ(Take(), (Log{"A idle", "B fear"}));

  rig.character->Shoot({0, 10, 0});  // no pool: the view's part of the release still runs
  EXPECT_EQ(Take(), (Log{"B idle", "B fear"}));
  ASSERT_EQ(rig.view->LastAimedUnits().size(), 1u);
  EXPECT_FALSE(rig.laser->ActiveSelf());
  EXPECT_FALSE(rig.crosshair->GetComponent<Tarvix::AimPoint>()->IsShown());
  EXPECT_NEAR(rig.arm->GetTransform().LocalRotation(), 15.0f, 1e-4f) << "arm back at rest";

  rig.view->StartAiming({10, 1, 0});
  EXPECT_EQ(Take(), (Log{"B idle", "A fear"}));
  EXPECT_TRUE(rig.laser->ActiveSelf());
}

// A unit destroyed while under aim drops out without a call.
TEST_F(Aiming, DestroyedUnitDropsOut) {
  engine::GameObject& a = Hostage("A", {5, 1});
  rig.view->StartAiming({10, 1, 0});
  Take();
  engine::Destroy(a);
  loop.RunFrames(1);
  rig.view->Aiming({10, 1, 0});
  rig.view->DeactivateAiming();
  EXPECT_EQ(Take(), Log{});
  EXPECT_TRUE(rig.view->LastAimedUnits().empty());
}

// An object under aim is known again by the next update, but only while its
// unit lives: a unit replaced on the same object is frightened afresh and
// the gone one hears nothing. Units that merely change places in the line
// of fire hear nothing either.
TEST_F(Aiming, UnitsKnownAgainOnlyWhileTheyLive) {
  engine::GameObject& a = Hostage("A", {4, 1});
  engine::GameObject& b = Hostage("B", {6, 1});
  rig.view->StartAiming({10, 1, 0});
  EXPECT_EQ(Take(), (Log{"A fear", "B fear"}));
  engine::Destroy(*a.GetComponent<FearfulDouble>());
  loop.RunFrames(1);
  ASSERT_EQ(a.GetComponent<FearfulDouble>(), nullptr);
  a.AddComponent<FearfulDouble>();
  rig.view->Aiming({10, 1, 0});
  EXPECT_EQ(Take(), (Log{"A fear"})) << "the new unit on A, once";
  rig.view->Aiming({10, 1, 0});
  EXPECT_EQ(Take(), Log{});

  b.GetTransform().SetLocalPosition({3, 1, 0});  // B steps in front of A
  loop.RunFrames(1);
  rig.view->Aiming({10, 1, 0});
  EXPECT_EQ(Take(), Log{});
  ASSERT_EQ(rig.view->LastAimedUnits().size(), 2u);
  EXPECT_EQ(rig.view->LastAimedUnits()[0].Get(), b.GetComponent<FearfulDouble>()) << "in ray order";
}

// A finger at the pivot points the laser along the world's right axis; a
// finger off the laser line still puts the crosshair on it, at the finger's
// distance from the laser's start.
TEST_F(Aiming, LaserAndCrosshairGeometry) {
  rig.view->StartAiming({0, 1, 0});
  EXPECT_NEAR(rig.laser->GetTransform().Rotation(), 0.0f, 1e-5f);
  EXPECT_NEAR(rig.view->GetGunDirection().x, 1.0f, 1e-5f);

  const Vec3 finger{3, 4, 0};
  rig.view->Aiming(finger);
  const Vec3 s = rig.laser->GetTransform().Position();
  EXPECT_NEAR(s.x, 0.5f, 1e-5f) << "the laser starts at the muzzle";
  EXPECT_NEAR(rig.laser->GetTransform().Rotation(), 45.0f, 1e-4f) << "measured from the pivot";
  const Vec3 c = rig.crosshair->GetTransform().Position();
  const Vec2 d = rig.laser->GetTransform().Right();
  const Vec2 sc{c.x - s.x, c.y - s.y};
  EXPECT_NEAR(d.x * sc.y - d.y * sc.x, 0.0f, 1e-4f) << "on the laser line";
  EXPECT_GT(glm::dot(d, sc), 0.0f);
  EXPECT_NEAR(glm::length(sc), glm::length(Vec2{finger.x - s.x, finger.y - s.y}), 1e-4f);
  EXPECT_NEAR(rig.arm->GetTransform().Rotation(), std::atan2(3.0f, 3.0f) * engine::kRadToDeg - 120.0f, 1e-3f);
}

// The laser ends where the bullet would first bounce: plain walls and what
// ricochets stop it, what the bullet flies through or does not collide with
// it passes; the impact mark sits on the end, and the guide, when on, starts
// there along the mirror reflection.
TEST_F(Aiming, LaserStopsWhereTheBulletWouldFirstBounce) {
  engine::GameObject& mark = rig.laser->CreateChild("Impact");
  mark.SetActive(false);
  engine::GameObject& guide = rig.laser->CreateChild("Guide");
  guide.AddComponent<engine::LineRenderer>().SetPositions({{0.2f, 0, 0}, {0.5f, 0, 0}});
  guide.SetActive(false);
  SetField(registry, *rig.view, "_impactMark", engine::Ref<engine::GameObject>(&mark));
  SetField(registry, *rig.view, "_aimGuide", engine::Ref<engine::GameObject>(&guide));
  rig.view->Initialize();
  auto* line = rig.laser->GetComponent<engine::LineRenderer>();

  struct Case {
    const char* name;
    std::function<void()> build;
    float endX;        // where the laser ends along y = 1 (it starts at the muzzle, x 0.5)
    float guideAngle;  // degrees of the reflection; NaN: nothing met
  };
  const float none = std::nanf("");
  std::vector<engine::GameObject*> made;
  auto keep = [&](engine::GameObject& o) { made.push_back(&o); };
  const Case cases[] = {
      {"open air: the authored reach", [] {}, 10.5f, none},
      {"a plain wall head-on", [&] { keep(Wall("W", {5, 1}, {0.5f, 4})); }, 4.75f, 180},
      {"a target the bullet flies through, then the wall",
       [&] {
         keep(Target("T", {3, 1}, {0.5f, 0.5f}, 1, false).GetGameObject());
         keep(Wall("W", {5, 1}, {0.5f, 4}));
       },
       4.75f, 180},
      {"a ricocheting target", [&] { keep(Target("T", {3, 1}, {0.5f, 0.5f}, 0, true).GetGameObject()); }, 2.75f, 180},
      {"a wall on a layer the bullet ignores, then one it meets",
       [&] {
         engine::GameObject& own = Wall("C", {3, 1}, {0.5f, 4});
         own.SetLayer(kCharacterLayer);
         keep(own);
         keep(Wall("W", {5, 1}, {0.5f, 4}));
       },
       4.75f, 180},
      {"a wall at 45 degrees turns the guide straight up", [&] { keep(Wall("W", {5, 1}, {0.5f, 4}, -45)); }, none, 90},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.build();
    rig.view->SetAimGuide(true);
    rig.view->StartAiming({10, 1, 0});
    const Vec2 end = rig.view->LaserEnd();
    if (!std::isnan(k.endX)) {
      EXPECT_NEAR(end.x, k.endX, 1e-3f);
      EXPECT_NEAR(end.y, 1.0f, 1e-3f);
      EXPECT_NEAR(line->GetPosition(1).x, k.endX - 0.5f, 1e-3f) << "the line is cut at the end";
    }
    const bool met = !std::isnan(k.guideAngle);
    EXPECT_EQ(rig.view->LaserMetSurface(), met);
    EXPECT_EQ(mark.ActiveSelf(), met);
    EXPECT_EQ(guide.ActiveSelf(), met);
    if (met) {
      EXPECT_NEAR(mark.GetTransform().Position().x, end.x, 1e-4f);
      EXPECT_NEAR(guide.GetTransform().Position().x, end.x, 1e-4f);
      EXPECT_NEAR(std::fmod(guide.GetTransform().Rotation() + 360.0f, 360.0f), k.guideAngle, 1e-2f);
      rig.view->SetAimGuide(false);
      rig.view->Aiming({10, 1, 0});
      EXPECT_TRUE(mark.ActiveSelf());
      EXPECT_FALSE(guide.ActiveSelf()) << "the guide only when asked for";
    }
    EXPECT_NEAR(rig.view->GetGunDirection().x, 1.0f, 1e-5f) << "the line of fire does not change";
    rig.view->DeactivateAiming();
    for (engine::GameObject* o : made) engine::Destroy(*o);
    made.clear();
    loop.RunFrames(1);
  }
}

// The two-hand view's clamp keeps the aim out of the bands beside straight
// up (upper limit) and straight down (lower limit).
TEST(TwoHandClamp, KeepsTheAimOutOfTheVerticalBands) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {90, 90},   {80, 60},   {60.5f, 60}, {100, 120}, {59, 59},  {121, 121}, {180, 180},
      {270, 270}, {260, 250}, {285, 290},  {249, 249}, {300, 300}, {10, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.in);
    const float a = k.in * engine::kDegToRad;
    const Vec3 p{2, -1, 0};
    // Exactly vertical for the band centres, which must pass unchanged.
    const float c = k.in == 90 || k.in == 270 ? 0.0f : std::cos(a);
    const float sn = k.in == 90 ? 1.0f : k.in == 270 ? -1.0f : std::sin(a);
    const Vec3 w{p.x + 3 * c, p.y + 3 * sn, 5};
    EXPECT_NEAR(Tarvix::CharacterTwoHandView::ClampAimAngle(w, p, 30, 20), k.out, 1e-3f);
  }
}

}  // namespace
}  // namespace shooting_test
