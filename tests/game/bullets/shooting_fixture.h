#pragma once
// A small shooting range built in code: a loop with a recording audio
// device, the game's audio service with one clip per sound (named after the
// sound), an injection context with a GameFactory, a bullet template and a
// pool, plain walls and stand-in targets. Shared by the player, aiming,
// bullet and plaque tests.

#include "core/physics/scene_physics.h"
#include "core/runtime/game_factory.h"
#include "core/runtime/runtime_components.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/registration.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/line_renderer.h"
#include "engine/render/registration.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/layers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/registration.h"
#include "game/aiming/aim_point.h"
#include "game/aiming/character_views.h"
#include "game/audio/character_audio_facade.h"
#include "game/audio/tarvix_audio.h"
#include "game/bullets/bullet_audio_facade.h"
#include "game/bullets/bullets_pool.h"
#include "game/combat/fearful_unit.h"
#include "game/combat/hittable.h"
#include "game/hud/bullet_plack.h"
#include "game/level/level_service.h"
#include "game/level/registration.h"
#include "game/player/character.h"
#include "game/player/character_weapon.h"
#include "game/player/player_input.h"
#include "game/player/registration.h"
#include "tests/core/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace shooting_test {

using engine::Vec2;
using engine::Vec3;

// What a stand-in target heard, in order, across all targets of a test.
inline std::vector<std::string>& Heard() {
  static std::vector<std::string> log;
  return log;
}

// An enemy, plank, hostage or rolling shape as far as a bullet cares.
class TargetDouble final : public engine::Component, public Tarvix::IHittable {
 public:
  int cost = 1;
  bool ricochets = false;
  // A posed limb: the strike hands it to the physics and moves it to a layer
  // bullets pass, as an enemy's limb does.
  bool goesLimp = false;
  std::vector<Vec2> hits;
  int DurabilityDecreaseCount() const override { return cost; }
  bool IsRicocheting() const override { return ricochets; }
  void GetHit(Vec2 velocity) override;
  void DelayHit(float, Vec2 velocity) override { hits.push_back(velocity); }
};

inline constexpr int kStruckLayer = 8;  // what bullets pass ("Layer 2" in the game)

inline void TargetDouble::GetHit(Vec2 velocity) {
  hits.push_back(velocity);
  if (!goesLimp) return;
  if (auto* body = GetGameObject().GetComponent<engine::Rigidbody2D>()) body->SetBodyType(engine::RigidbodyType2D::Dynamic);
  GetGameObject().SetLayer(kStruckLayer);
}

// A hostage as far as the aiming view cares.
class FearfulDouble final : public engine::Component, public Tarvix::IFearfulUnit {
 public:
  void PlayIdleAnimation() override { Heard().push_back(GetGameObject().Name() + " idle"); }
  void PlayFearAnimation() override { Heard().push_back(GetGameObject().Name() + " fear"); }
};

inline void RegisterShooting(engine::Registry& r) {
  engine::RegisterPhysicsComponents(r);
  engine::RegisterRenderComponents(r);
  engine::RegisterUiComponents(r);
  engine::RegisterAudioComponents(r);
  Tarvix::RegisterGameAudioComponents(r);
  Core::RegisterRuntimeComponents(r);
  Core::RegisterScenePhysicsComponents(r);
  Tarvix::RegisterLevelComponents(r);
  Tarvix::RegisterPlayerComponents(r);
  r.Register<TargetDouble>("TargetDouble");
  r.Register<FearfulDouble>("FearfulDouble");
}

// Sets a registered field that has no setter (content sets it in play).
template <class V>
void SetField(const engine::Registry& registry, engine::Component& c, const char* name, V value) {
  const engine::TypeInfo* info = registry.Find(std::type_index(typeid(c)));
  ASSERT_NE(info, nullptr);
  const engine::FieldInfo* field = info->FindField(name);
  ASSERT_NE(field, nullptr) << name;
  *static_cast<V*>(field->address(&c)) = value;
}

class ShootingFixture : public testing::Test, public audio_fw_test::AudioWorld {
 protected:
  static constexpr int kBulletLayer = 6;
  static constexpr int kCharacterLayer = 7;

  ShootingFixture() : scene(loop.CreateScene("Range")) {
    engine::Layers::Reset();
    engine::CollisionMatrix::Reset();
    engine::random::Seed(11);
    engine::Layers::SetName(kBulletLayer, "Bullet");
    engine::Layers::SetName(kCharacterLayer, "Character");
    // As the game's preset has it: bullets meet neither each other nor the character.
    engine::CollisionMatrix::IgnoreLayerCollision(kBulletLayer, kBulletLayer);
    engine::CollisionMatrix::IgnoreLayerCollision(kBulletLayer, kCharacterLayer);
    engine::Layers::SetName(kStruckLayer, "Layer 2");
    engine::CollisionMatrix::IgnoreLayerCollision(kBulletLayer, kStruckLayer);
    Heard().clear();
    RegisterShooting(registry);
    loop.SetActiveScene(scene);
    engine::GameObject& audioRoot = scene.CreateObject("Audio");
    audioRoot.AddComponent<engine::AudioSource>();
    audioService = &audioRoot.AddComponent<Tarvix::TarvixAudioService>();
    engine::GameObject& sounds = audioRoot.CreateChild("Sounds");
    for (std::size_t i = 0; i < Core::AudioEnumTraits<Tarvix::TarvixSoundType>::kMembers.size(); ++i) {
      const std::string name = Core::AudioEnumTraits<Tarvix::TarvixSoundType>::kMembers[i];
      auto& sound = sounds.CreateChild(name).AddComponent<Tarvix::TarvixSound>();
      sound.SetType(static_cast<Tarvix::TarvixSoundType>(i));
      sound.SetVariants({audio_fw_test::Clip(name, 0.05)});
    }
    audioService->Construct(settings);
    audioService->SetEntryParents(&sounds.GetTransform(), nullptr);
    audioService->Initialize();

    context = std::make_unique<engine::Context>(registry, scene);
    factory = &scene.CreateObject("Factory").AddComponent<Core::GameFactory>();
    factory->Construct(*context);
    context->BindFromInstance<Core::GameFactory>(*factory);
    context->BindFromInstance<Core::AudioService<Tarvix::TarvixSoundType, Tarvix::TarvixMusicType>>(*audioService);
  }
  ~ShootingFixture() override {
    context.reset();
    engine::Layers::Reset();
    engine::CollisionMatrix::Reset();
  }

  // An inactive bullet template: a small circle, no gravity, continuous collision.
  Tarvix::Bullet& BulletTemplate(float speed = 20, int maxHits = 3, float lifeTime = 5) {
    engine::GameObject& o = scene.CreateObject("BulletTemplate");
    o.SetActive(false);
    o.SetLayer(kBulletLayer);
    auto& body = o.AddComponent<engine::Rigidbody2D>();
    body.SetGravityScale(0);
    body.SetBullet(true);
    body.SetFreezeRotation(true);
    auto& circle = o.AddComponent<engine::CircleCollider2D>();
    circle.SetRadius(0.1f);
    circle.SetFriction(0);
    auto& bullet = o.AddComponent<Tarvix::Bullet>();
    bullet.SetBulletSpeed(speed);
    bullet.SetMaxHitCount(maxHits);
    bullet.SetBulletLifeTime(lifeTime);
    return bullet;
  }

  // A pool filled from one template; its facade plays into the recording device.
  Tarvix::BulletsPool& Pool(Tarvix::Bullet& original, int capacity = 5) {
    engine::GameObject& o = scene.CreateObject("Pool");
    auto& facade = o.AddComponent<Tarvix::BulletAudioFacade>();
    facade.Construct(*audioService);
    auto& pool = o.AddComponent<Tarvix::BulletsPool>();
    SetField(registry, pool, "_audioFacade", engine::Ref<Tarvix::BulletAudioFacade>(&facade));
    pool.SetCapacity(capacity);
    pool.SetObjectTemplates({&original});
    pool.Construct(*factory);
    pool.Initialize();
    // A weapon that takes dead bullets back (it wires every idle bullet to itself).
    weapon = &o.AddComponent<Tarvix::CharacterWeapon>();
    weapon->ConstructOld(&pool, 1000);
    return pool;
  }

  // A static box (a plain wall: engine components only).
  engine::GameObject& Wall(const char* name, Vec2 at, Vec2 size, float rotation = 0) {
    engine::GameObject& o = scene.CreateObject(name);
    o.GetTransform().SetLocalPosition({at.x, at.y, 0});
    o.GetTransform().SetLocalRotation(rotation);
    o.AddSceneryComponent<engine::BoxCollider2D>().SetSize(size);
    return o;
  }

  // A closed box of walls 0.5 thick around the origin, inner half size `half`.
  void ClosedBox(float half) {
    Wall("Top", {0, half + 0.25f}, {2 * half + 1, 0.5f});
    Wall("Bottom", {0, -half - 0.25f}, {2 * half + 1, 0.5f});
    Wall("Left", {-half - 0.25f, 0}, {0.5f, 2 * half + 1});
    Wall("Right", {half + 0.25f, 0}, {0.5f, 2 * half + 1});
  }

  // A dynamic target without gravity that a bullet strikes.
  TargetDouble& Target(const char* name, Vec2 at, Vec2 size, int cost, bool ricochets) {
    engine::GameObject& o = scene.CreateObject(name);
    o.GetTransform().SetLocalPosition({at.x, at.y, 0});
    auto& body = o.AddComponent<engine::Rigidbody2D>();
    body.SetBodyType(ricochets ? engine::RigidbodyType2D::Static : engine::RigidbodyType2D::Kinematic);
    o.AddComponent<engine::BoxCollider2D>().SetSize(size);
    auto& t = o.AddComponent<TargetDouble>();
    t.cost = cost;
    t.ricochets = ricochets;
    return t;
  }

  // Pops a bullet and fires it from `at` along the unit `direction` (as the weapon does).
  Tarvix::Bullet& Fire(Tarvix::BulletsPool& pool, Vec2 at, Vec2 direction) {
    Tarvix::Bullet* bullet = pool.Pop();
    EXPECT_NE(bullet, nullptr);
    bullet->SetPosition({at.x, at.y, 0});
    bullet->SetUpDirection(direction);
    bullet->Initialize();
    bullet->Shoot({direction.x, direction.y, 0});
    return *bullet;
  }

  // A plaque 100 wide whose icons are `iconHeight` high (canvas units).
  Tarvix::BulletPlack& Plack(float iconHeight = 40) {
    engine::GameObject& o = scene.CreateObject("Plack");
    plackRect = &o.AddComponent<engine::RectTransform>();
    plackRect->SetSizeDelta({100, 300});
    auto& image = o.AddComponent<engine::Image>();
    engine::GameObject& icon = scene.CreateObject("BulletIcon");
    icon.SetActive(false);
    icon.AddComponent<engine::RectTransform>().SetSizeDelta({30, iconHeight});
    auto& iconImage = icon.AddComponent<engine::Image>();
    auto& plack = scene.CreateObject("PlackLogic").AddComponent<Tarvix::BulletPlack>();
    SetField(registry, plack, "_plack", engine::Ref<engine::Image>(&image));
    SetField(registry, plack, "_bulletImageTemplate", engine::Ref<engine::Image>(&iconImage));
    plack.Construct(*factory);
    return plack;
  }

  // A level root with a budget and a last-bullet wait of `firstDelay` seconds.
  Tarvix::LevelService& Level(int bullets, float firstDelay = 1.0f) {
    auto& level = scene.CreateObject("Level").AddComponent<Tarvix::LevelService>();
    SetField(registry, level, "_bulletsForLevel", std::int32_t{bullets});
    SetField(registry, level, "_firstDelay", firstDelay);
    return level;
  }

  // A character standing at the origin: pivot at (0, 1), one arm part with a
  // rest angle of 15 degrees, a muzzle at (0.5, 1), a laser of 10 m and a crosshair.
  struct Rig {
    Tarvix::Character* character = nullptr;
    Tarvix::CharacterOneHandView* view = nullptr;
    Tarvix::CharacterWeapon* weapon = nullptr;
    engine::GameObject* pivot = nullptr;
    engine::GameObject* arm = nullptr;
    engine::GameObject* laser = nullptr;
    engine::GameObject* crosshair = nullptr;
  };
  // With `level` null the rig is an inactive template that nothing has set up.
  Rig Character(Tarvix::LevelService* level, Tarvix::BulletsPool* pool, Tarvix::BulletPlack* plack = nullptr) {
    Rig rig;
    engine::GameObject& root = scene.CreateObject("Character");
    root.SetLayer(kCharacterLayer);
    if (level == nullptr) root.SetActive(false);
    rig.pivot = &root.CreateChild("Pivot");
    rig.pivot->GetTransform().SetLocalPosition({0, 1, 0});
    rig.arm = &root.CreateChild("Arm");
    rig.arm->GetTransform().SetLocalPosition({0, 1, 0});
    rig.arm->GetTransform().SetLocalRotation(15);
    engine::GameObject& muzzle = root.CreateChild("Muzzle");
    muzzle.GetTransform().SetLocalPosition({0.5f, 1, 0});
    rig.laser = &root.CreateChild("Laser");
    rig.laser->SetActive(false);
    auto& line = rig.laser->AddComponent<engine::LineRenderer>();
    line.SetPositions({{0, 0, 0}, {10, 0, 0}});
    rig.crosshair = &root.CreateChild("Crosshair");
    rig.crosshair->AddComponent<engine::SpriteRenderer>();
    auto& aim = rig.crosshair->AddComponent<Tarvix::AimPoint>();
    auto& audioFacade = root.AddComponent<Tarvix::CharacterAudioFacade>();
    audioFacade.Construct(*audioService);
    rig.view = &root.AddComponent<Tarvix::CharacterOneHandView>();
    rig.view->SetEnabled(false);
    SetField(registry, *rig.view, "_linePoint", engine::Ref<engine::GameObject>(&muzzle));
    SetField(registry, *rig.view, "_aimable", engine::Ref<engine::GameObject>(rig.pivot));
    SetField(registry, *rig.view, "_lineRenderer", engine::Ref<engine::LineRenderer>(&line));
    SetField(registry, *rig.view, "_aimPoint", engine::Ref<Tarvix::AimPoint>(&aim));
    SetField(registry, *rig.view, "_audioFacade", engine::Ref<Tarvix::CharacterAudioFacade>(&audioFacade));
    SetField(registry, *rig.view, "_rotatables", std::vector<engine::Ref<engine::GameObject>>{rig.arm});
    rig.weapon = &root.AddComponent<Tarvix::CharacterWeapon>();
    if (plack != nullptr) rig.weapon->Construct(*plack);
    rig.character = &root.AddComponent<Tarvix::Character>();
    SetField(registry, *rig.character, "_audioFacade", engine::Ref<Tarvix::CharacterAudioFacade>(&audioFacade));
    SetField(registry, *rig.character, "_aimable", engine::Ref<Tarvix::CharacterOneHandView>(rig.view));
    if (level == nullptr) return rig;
    rig.character->Construct(*level, pool, {0, 0});
    rig.character->Initialize();
    rig.character->SetHandSelection(Tarvix::CharacterType::OneHand);
    return rig;
  }

  Vec2 Velocity(const Tarvix::Bullet& b) const {
    return b.GetGameObject().GetComponent<engine::Rigidbody2D>()->LinearVelocity();
  }
  int Plays(const std::string& clip) const { return static_cast<int>(audio.RecordsOf(clip).size()); }

  engine::Scene& scene;
  engine::Registry registry;
  std::unique_ptr<engine::Context> context;
  Core::GameFactory* factory = nullptr;
  Tarvix::TarvixAudioService* audioService = nullptr;
  Tarvix::CharacterWeapon* weapon = nullptr;  // of the last Pool
  engine::RectTransform* plackRect = nullptr;  // of the last Plack
};

}  // namespace shooting_test
