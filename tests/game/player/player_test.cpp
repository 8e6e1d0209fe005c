// One finger, the character and its budget: the input state machine, where
// the shot goes, the held aim, the last bullet, and the character service.

#include "tests/game/bullets/shooting_fixture.h"

#include "core/physics/ragdoll_service.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "game/level/points.h"
#include "game/player/character_service.h"

#include <glm/geometric.hpp>

#include <optional>

namespace shooting_test {
namespace {

using Tarvix::InputState;

class Player : public ShootingFixture {
 protected:
  struct Step {
    enum Kind { Down, Drag, Up, Frames } kind;
    Vec2 at{0, 0};
    int frames = 0;
  };

  void SetUpRange(int bullets) {
    pool = &Pool(BulletTemplate(), 6);
    level = &Level(bullets);
    rig = Character(level, pool);
    input = &scene.CreateObject("Input").AddComponent<Tarvix::PlayerInput>();
    input->Construct(rig.character);
    input->Initialize();
  }
  void Run(const Step& s) {
    engine::PointerEventData data;
    data.position = s.at;
    switch (s.kind) {
      case Step::Down: input->OnPointerDown(data); break;
      case Step::Drag: input->OnDrag(data); break;
      case Step::Up: input->OnPointerUp(data); break;
      case Step::Frames: loop.RunFrames(s.frames); break;
    }
  }
  // The bullets flying now.
  std::vector<Tarvix::Bullet*> Flying() const {
    std::vector<Tarvix::Bullet*> out;
    for (const auto& b : pool->AllBullets()) {
      if (b->IsFlying()) out.push_back(b.Get());
    }
    return out;
  }

  Tarvix::BulletsPool* pool = nullptr;
  Tarvix::LevelService* level = nullptr;
  Rig rig;
  Tarvix::PlayerInput* input = nullptr;
};

// Without a camera a screen point is its own world point, which keeps the
// positions below readable.
TEST_F(Player, InputStateMachine) {
  struct Case {
    const char* name;
    int bullets;
    InputState start;
    std::vector<Step> steps;
    int shots;
    InputState end;
    std::optional<float> shotXSign;  // which way the one shot went along x
  };
  const Case cases[] = {
      {"a press while disabled fires nothing", 3, InputState::Disable,
       {{Step::Down, {5, 1}}, {Step::Frames, {}, 2}, {Step::Up, {5, 1}}}, 0, InputState::Disable, {}},
      {"a release fires once; a further release does nothing", 3, InputState::Enable,
       {{Step::Down, {5, 1}}, {Step::Up, {5, 1}}, {Step::Up, {5, 1}}}, 1, InputState::Enable, 1.0f},
      {"a second press restarts aiming at the new point", 3, InputState::Enable,
       {{Step::Down, {5, 1}}, {Step::Frames, {}, 1}, {Step::Down, {-5, 1}}, {Step::Up, {-5, 1}}}, 1,
       InputState::Enable, -1.0f},
      {"a drag without a press does nothing", 3, InputState::Enable, {{Step::Drag, {5, 1}}, {Step::Up, {5, 1}}}, 0,
       InputState::Enable, {}},
      {"a budget of 0 can neither aim nor fire", 0, InputState::Enable, {{Step::Down, {5, 1}}, {Step::Up, {5, 1}}}, 0,
       InputState::Enable, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUpRange(k.bullets);
    input->ChangeState(k.start);
    bool laserSeen = false;
    for (const Step& s : k.steps) {
      Run(s);
      laserSeen = laserSeen || rig.laser->ActiveSelf();
    }
    EXPECT_EQ(k.bullets - rig.weapon->BulletsLeft(), k.shots);
    EXPECT_EQ(input->State(), k.end);
    ASSERT_EQ(Flying().size(), static_cast<std::size_t>(k.shots));
    if (k.shotXSign) {
      EXPECT_GT(Velocity(*Flying()[0]).x * *k.shotXSign, 0);
    }
    if (k.shots == 0) {
      EXPECT_FALSE(laserSeen) << "no aim without a shot to come";
    }
    loop.RunFrames(90);  // past the last-bullet wait
    EXPECT_EQ(level->State(), Tarvix::LevelState::Playing) << "no last-bullet wait without a last shot";
    for (engine::GameObject* o : {&rig.character->GetGameObject(), &pool->GetGameObject(), &level->GetGameObject(),
                                  &input->GetGameObject()}) {
      engine::Destroy(*o);
    }
    loop.RunFrames(1);
  }
}

// The release fires along the gun as aimed at the last press or drag, from
// the muzzle, not toward where the finger was lifted.
TEST_F(Player, ReleaseFiresTowardTheLastDragFromTheMuzzle) {
  SetUpRange(3);
  input->ChangeState(InputState::Enable);
  Run({Step::Down, {5, 1}});
  Run({Step::Drag, {0, 10}});
  Run({Step::Up, {8, -4}});
  ASSERT_EQ(Flying().size(), 1u);
  const Tarvix::Bullet& b = *Flying()[0];
  const Vec2 v = Velocity(b);
  EXPECT_NEAR(v.x, 0.0f, 1e-3f);
  EXPECT_NEAR(v.y, b.BulletSpeed(), 1e-3f);
  EXPECT_NEAR(b.GetTransform().Position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(b.GetTransform().Position().y, 1.0f, 1e-4f);
  EXPECT_NEAR(b.GetTransform().Rotation(), 0.0f, 1e-3f) << "the bullet's up axis along the shot";
  EXPECT_NEAR(rig.arm->GetTransform().LocalRotation(), 15.0f, 1e-4f) << "the arm is back at rest";
  EXPECT_FALSE(rig.laser->ActiveSelf());
  EXPECT_FALSE(rig.crosshair->GetComponent<Tarvix::AimPoint>()->IsShown());
}

// A finger held still keeps the arm on it every frame, even when something
// else turned it in between.
TEST_F(Player, HoldingStillTurnsTheViewEveryFrame) {
  SetUpRange(3);
  input->ChangeState(InputState::Enable);
  Run({Step::Down, {5, 6}});
  EXPECT_NEAR(rig.arm->GetTransform().Rotation(), 45.0f - 120.0f, 1e-3f);
  rig.arm->GetTransform().SetRotation(0);
  rig.laser->GetTransform().SetRotation(0);
  loop.RunFrames(1);
  EXPECT_NEAR(rig.arm->GetTransform().Rotation(), 45.0f - 120.0f, 1e-3f);
  EXPECT_NEAR(rig.laser->GetTransform().Rotation(), 45.0f, 1e-3f);
  EXPECT_TRUE(input->IsHold());
}

// A budget of 5: each shot empties the icons from the bottom up, the fifth
// empties the first and starts the last-bullet wait; a sixth press is ignored.
TEST_F(Player, TheLastBulletStartsTheWaitAndLaterPressesAreIgnored) {
  Tarvix::BulletPlack& plack = Plack();
  pool = &Pool(BulletTemplate(), 6);
  level = &Level(5, 1.0f);
  rig = Character(level, pool, &plack);
  input = &scene.CreateObject("Input").AddComponent<Tarvix::PlayerInput>();
  input->Construct(rig.character);
  input->ChangeState(InputState::Enable);
  ASSERT_EQ(plack.Bullets().size(), 5u);
  auto icon = [&](int i) { return plack.Bullets()[static_cast<std::size_t>(i)]->sprite; };
  for (int shot = 1; shot <= 5; ++shot) {
    Run({Step::Down, {5, 1}});
    Run({Step::Up, {5, 1}});
    EXPECT_EQ(icon(5 - shot), plack.EmptyBulletSprite()) << "shot " << shot;
    if (shot < 5) {
      EXPECT_EQ(icon(0), plack.FullBulletSprite());
    }
  }
  EXPECT_EQ(rig.weapon->BulletsLeft(), 0);
  EXPECT_EQ(Plays("Shot"), 5);
  EXPECT_EQ(Plays("PistolStart"), 1);
  Run({Step::Down, {5, 1}});
  EXPECT_FALSE(rig.laser->ActiveSelf());
  Run({Step::Up, {5, 1}});
  EXPECT_EQ(Plays("Shot"), 5);
  loop.RunFrames(50);
  EXPECT_EQ(level->State(), Tarvix::LevelState::Playing);
  loop.RunFrames(20);
  EXPECT_EQ(level->State(), Tarvix::LevelState::Lose) << "one second after the last shot";
}

// The service makes the character from its template at the character
// point, wires the pool's bullets to the new weapon, and enables the input
// only after the start delay.
TEST_F(Player, CharacterServiceCreatesTheCharacterAtItsPoint) {
  Tarvix::BulletPlack& plack = Plack();
  context->BindFromInstance<Tarvix::BulletPlack>(plack);
  pool = &Pool(BulletTemplate(), 4);
  level = &Level(2);
  Rig original = Character(nullptr, nullptr);
  engine::GameObject& serviceObject = level->GetGameObject().CreateChild("Services");
  auto& service = serviceObject.AddComponent<Tarvix::CharacterService>();
  service.Construct(*factory);
  SetField(registry, service, "_characterTemplates", std::vector<engine::Ref<Tarvix::Character>>{original.character});
  engine::GameObject& point = serviceObject.CreateChild("Point");
  point.GetTransform().SetPosition({-6, -2, 3});
  point.AddComponent<Tarvix::CharacterPoint>();
  input = &scene.CreateObject("Input").AddComponent<Tarvix::PlayerInput>();
  input->ChangeState(InputState::Enable);

  service.CreateCharacter(*level, pool, input);
  Tarvix::Character* made = service.GetCharacter();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, original.character);
  EXPECT_EQ(made->GetGameObject().Parent(), &serviceObject);
  const Vec3 at = made->GetTransform().Position();
  EXPECT_NEAR(at.x, -6, 1e-5f);
  EXPECT_NEAR(at.y, -2, 1e-5f);
  EXPECT_NEAR(at.z, 0, 1e-5f);
  EXPECT_EQ(input->GetCharacter(), made);
  EXPECT_EQ(input->State(), InputState::Disable);
  EXPECT_EQ(made->Weapon()->BulletsLeft(), 2);
  EXPECT_EQ(plack.Bullets().size(), 2u);
  for (const auto& b : pool->AllBullets()) EXPECT_EQ(b->Weapon(), made->Weapon());
  loop.RunFrames(2);
  EXPECT_EQ(input->State(), InputState::Enable);
}

// The shipped templates load clean and play: the character's body stands
// posed by its ragdoll switch, and it aims through its view and fires a
// bullet of the shipped bullet template from its muzzle.
TEST_F(Player, ShippedCharacterAndBulletTemplatesShoot) {
  engine::TemplateLibrary library(registry, loop, TARVIX_CONTENT_DIR);
  engine::GameObject& characterTemplate = library.Load("prefabs/character.json");
  engine::GameObject& bulletTemplate = library.Load("prefabs/bullet.json");
  Tarvix::BulletPlack& plack = Plack();
  context->BindFromInstance<Tarvix::BulletPlack>(plack);
  pool = &Pool(*bulletTemplate.GetComponent<Tarvix::Bullet>(), 3);
  level = &Level(2);
  auto& character = factory->Create(*characterTemplate.GetComponent<Tarvix::Character>(), &level->GetGameObject());
  character.Construct(*level, pool, {-4, -2});
  character.Initialize();
  character.SetHandSelection(Tarvix::CharacterType::OneHand);
  ASSERT_NE(character.Ragdoll(), nullptr);
  std::vector<engine::Rigidbody2D*> parts;
  for (const char* name : {"Body", "Head"}) {
    parts.push_back(character.GetGameObject().FindChild(name)->GetComponent<engine::Rigidbody2D>());
  }
  for (engine::Rigidbody2D* part : parts) ASSERT_TRUE(part != nullptr && part->IsKinematic()) << "posed";
  character.Ragdoll()->SetPhysical(true);
  for (engine::Rigidbody2D* part : parts) EXPECT_FALSE(part->IsKinematic()) << "the switch holds the parts";
  character.Ragdoll()->SetPhysical(false);
  EXPECT_EQ(Plays("PistolStart"), 1);
  ASSERT_NE(character.Aimable(), nullptr);
  EXPECT_TRUE(character.Aimable()->Enabled());

  character.StartAiming({4, 2, 0});
  EXPECT_TRUE(character.Aimable()->Laser()->GetGameObject().ActiveSelf());
  EXPECT_TRUE(character.Aimable()->Crosshair()->IsShown());
  character.Shoot({4, 2, 0});
  ASSERT_EQ(pool->IdleCount(), 2u);
  Tarvix::Bullet* fired = nullptr;
  for (const auto& b : pool->AllBullets()) {
    if (b->IsFlying()) fired = b.Get();
  }
  ASSERT_NE(fired, nullptr);
  // The laser's start: where the muzzle was at the release, before the arm went back to rest.
  const Vec3 muzzle = character.Aimable()->Laser()->GetTransform().Position();
  EXPECT_GT(glm::length(Vec2{muzzle.x + 4, muzzle.y + 0.8f}), 0.1f) << "the arm had turned";
  EXPECT_NEAR(fired->GetTransform().Position().x, muzzle.x, 1e-4f);
  EXPECT_NEAR(fired->GetTransform().Position().y, muzzle.y, 1e-4f);
  const Vec2 v = Velocity(*fired);
  const Vec3 pivot = character.GetGameObject().FindChild("Pivot")->GetTransform().Position();
  const Vec2 toFinger = glm::normalize(Vec2{4 - pivot.x, 2 - pivot.y});
  EXPECT_NEAR(glm::dot(glm::normalize(v), toFinger), 1.0f, 1e-4f);
  EXPECT_EQ(fired->GetGameObject().Layer(), kBulletLayer);
  EXPECT_EQ(plack.Bullets().size(), 2u);
  EXPECT_EQ(character.Weapon()->BulletsLeft(), 1);
}

}  // namespace
}  // namespace shooting_test
