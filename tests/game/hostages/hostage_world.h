#pragma once
// A small world for hostage tests: the project's layers with the game
// scene's own collision preset (physics/tarvix.json, so the layer pairs
// are the ones the game plays with), a scene whose injection container
// serves a GameFactory, the checked-in templates, and a level built from
// JSON text with the real HostageService, EnemiesService and
// ObstacleService, a stand-in character and a static ground whose top is at
// y = 0. The level's switcher is a bare LevelSwitcher, so the game's signals
// are recorded in `events`: "struck <cause>", "monster", "lost", "won".

#include "core/physics/scene_physics.h"
#include "core/runtime/game_factory.h"
#include "engine/anim/animator.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/project_physics.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/audio/tarvix_audio.h"
#include "game/bullets/bullet.h"
#include "game/enemies/enemies.h"
#include "game/hostages/hostage_facade.h"
#include "game/hostages/hostage_figures.h"
#include "game/hostages/hostage_service.h"
#include "game/hostages/registration.h"
#include "game/level/game_signals.h"
#include "tests/game/level/level_world.h"
#include "game/level/level_collaborators.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hostages_test {

class StandInCharacterService final : public engine::Component, public Tarvix::ICharacterService {
 public:
  void CreateCharacter(Tarvix::LevelService& level, Tarvix::IBulletsPool*, Tarvix::IPlayerInput*) override {
    engine::GameObject& o = level.GetGameObject().CreateChild("Character");
    o.GetTransform().SetPosition({-6, 0, 0});
    character_ = &o.AddComponent<tarvix_test::StandInCharacter>();
  }
  Tarvix::ICharacter* CurrentCharacter() const override { return character_.Get(); }

 private:
  engine::Ref<tarvix_test::StandInCharacter> character_;
};

inline void RegisterForHostageTests(engine::Registry& r) {
  tarvix_test::RegisterLevelWorldComponents(r);
  Tarvix::RegisterHostageComponents(r);
  r.Register<StandInCharacterService>("StandInCharacterService");
}

struct HostagePointDef {
  float x = 0, y = 0;
  std::string type = "\"Dog\"";  // JSON value of the point's Type
};

// The service as the shipped levels write it.
inline std::string HostageServiceJson() {
  return R"({"type": "HostageService",
      "_dogTemplate": {"template": "prefabs/hostage_dog.json", "component": "HostageFacade"},
      "_pandaTemplate": {"template": "prefabs/hostage_panda.json", "component": "HostageFacade"},
      "_elephantTemplate": {"template": "prefabs/hostage_elephant.json", "component": "HostageFacade"}})";
}

// A level: the hostage points, enemy points (red, facing the character) and
// extra obstacle nodes (JSON objects) under the ObstacleService.
inline std::string LevelJson(const std::vector<HostagePointDef>& hostages, const std::vector<float>& enemiesX = {},
                             const std::string& obstacles = "") {
  std::string s = R"({"name": "Level", "components": [{"type": "LevelService"}], "children": [)";
  s += R"({"name": "Services", "components": [{"type": "StandInCharacterService"}]},)";
  s += R"({"name": "Obstacles", "components": [{"type": "ObstacleService"}], "children": [)" + obstacles + "]},";
  s += R"({"name": "Hostages", "components": [)" + HostageServiceJson() + R"(], "children": [)";
  for (std::size_t i = 0; i < hostages.size(); ++i) {
    if (i > 0) s += ", ";
    s += "{\"name\": \"Point" + std::to_string(i) + "\", \"transform\": {\"position\": [" + std::to_string(hostages[i].x) +
         ", " + std::to_string(hostages[i].y) + "]}, \"components\": [{\"type\": \"HostagePoint\", \"Type\": " +
         hostages[i].type + "}]}";
  }
  s += R"(]}, {"name": "Enemies", "components": [{"type": "EnemiesService", "_enemiesList": [{"Type": "Red",
      "LeftSided": {"template": "prefabs/enemy_red_left.json", "component": "RagdollEnemy"},
      "RightSided": {"template": "prefabs/enemy_red_right.json", "component": "RagdollEnemy"}}]}], "children": [)";
  for (std::size_t i = 0; i < enemiesX.size(); ++i) {
    if (i > 0) s += ", ";
    s += "{\"name\": \"Enemy" + std::to_string(i) + "\", \"transform\": {\"position\": [" + std::to_string(enemiesX[i]) +
         ", 0]}, \"components\": [{\"type\": \"EnemyPoint\"}]}";
  }
  s += R"(]}, {"name": "Ground", "layer": "Ground", "transform": {"position": [0, -0.5]},
             "components": [{"type": "BoxCollider2D", "size": [40, 1]}]})";
  return s + "]}";
}

class HostageWorld : public tarvix_test::LevelWorld<Tarvix::HostageService> {
 protected:
  void SetUp() override {
    const engine::ProjectLoadResult project = engine::LoadProjectPhysics(TARVIX_CONTENT_DIR "/project.json");
    ASSERT_TRUE(project) << project.error;
    Core::ScenePhysics::ApplyMatrix(Core::ScenePhysicsPreset::Load(TARVIX_CONTENT_DIR, "physics/tarvix.json"));
    engine::Time::SetTimeScale(1);
    engine::random::Seed(5);
    RegisterForHostageTests(registry);
    ComposeWorld(true);
    Tarvix::GameSignals& s = switcher->Signals();
    s.HostageStruck.Add([this](std::string cause) { events.push_back("struck " + cause); });
    s.MonsterShown.Add([this] { events.push_back("monster"); });
    s.LevelLost.Add([this](const std::string&) { events.push_back("lost"); });
  }
  void TearDown() override {
    LevelWorld::TearDown();
    engine::CollisionMatrix::Reset();
  }

  Tarvix::HostageFacade& Hostage(std::size_t i) const { return *service->Hostages().at(i).Get(); }

  // A real bullet from the shipped template, flying from `from` along `direction` (unit length).
  Tarvix::Bullet& Fire(engine::Vec2 from, engine::Vec2 direction) {
    const engine::GameObject& templ = library->Load("prefabs/bullet.json");
    Tarvix::Bullet& bullet = factory->Create(*templ.GetComponent<Tarvix::Bullet>());
    bullet.Initialize();
    bullet.Activate();
    bullet.SetPosition({from.x, from.y, 0});
    bullet.SetUpDirection(direction);
    bullet.Shoot({direction.x, direction.y, 0});
    return bullet;
  }

  // Runs frames until `done` holds (at most `limit`); returns the frames run.
  template <class F>
  int RunUntil(F done, int limit = 240) {
    int n = 0;
    while (!done() && n < limit) {
      loop->RunFrames(1);
      ++n;
    }
    return n;
  }

  static std::string StateOf(const engine::Animator* animator) {
    if (animator == nullptr) return "<none>";
    for (const char* name : {"idle", "help", "fear", "level_complet", "level_failed", "animation"}) {
      if (animator->GetCurrentAnimatorStateInfo(0).IsName(name)) return name;
    }
    return "<other>";
  }
  static std::string PetState(const Tarvix::HostageFacade& h) {
    return StateOf(h.Pet() ? h.Pet()->Animator()->StateMachine() : nullptr);
  }

  static int Layer(const char* name) { return engine::Layers::NameToLayer(name); }
};

}  // namespace hostages_test
