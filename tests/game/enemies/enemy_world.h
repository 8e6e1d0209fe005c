#pragma once
// A small world for enemy tests: the project's layers and collision matrix,
// a scene composed by an injection container that serves a GameFactory, the
// checked-in templates, and a level built from JSON text with the real
// EnemiesService, a stand-in character and an optional static ground. The
// level's switcher is a bare LevelSwitcher, so its signals (deaths with
// their causes, falls, the win) are recorded in `events`.

#include "core/physics/ragdoll_service.h"
#include "core/physics/scene_physics.h"
#include "core/runtime/game_factory.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/project_physics.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/audio/tarvix_audio.h"
#include "game/enemies/enemies.h"
#include "game/level/game_signals.h"
#include "tests/game/level/level_world.h"
#include "game/level/level_collaborators.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace enemies_test {

class StandInCharacterService final : public engine::Component, public Tarvix::ICharacterService {
 public:
  static void Describe(engine::TypeBuilder<StandInCharacterService>& t) { t.Field("_x", &StandInCharacterService::_x); }
  void CreateCharacter(Tarvix::LevelService& level, Tarvix::IBulletsPool*, Tarvix::IPlayerInput*) override {
    engine::GameObject& o = level.GetGameObject().CreateChild("Character");
    o.GetTransform().SetPosition({_x, 0, 0});
    character_ = &o.AddComponent<tarvix_test::StandInCharacter>();
  }
  Tarvix::ICharacter* CurrentCharacter() const override { return character_.Get(); }

 private:
  float _x = 0;
  engine::Ref<tarvix_test::StandInCharacter> character_;
};

class StandInObstacles final : public engine::Component, public Tarvix::IObstacleService {
 public:
  void Initialize() override {}
  bool StrikesPending() const override { return false; }
};

class StandInHostages final : public engine::Component, public Tarvix::IHostageService {
 public:
  void Initialize() override {}
  void ConstructOld(Tarvix::LevelService&) override {}
  void Win() override {}
  void Lose() override {}
};

inline void RegisterForEnemyTests(engine::Registry& r) {
  tarvix_test::RegisterLevelWorldComponents(r);
  r.Register<StandInCharacterService>("StandInCharacterService");
  r.Register<StandInObstacles>("StandInObstacles");
  r.Register<StandInHostages>("StandInHostages");
}

struct EnemyPointDef {
  float x = 0, y = 0;
  const char* type = "Red";
};

// The variants of the shipped enemy templates; `types` limits them.
inline std::string ShippedVariants(const std::vector<std::string>& types = {"Red", "Green"}) {
  std::string s = "[";
  for (std::size_t i = 0; i < types.size(); ++i) {
    std::string lower = types[i] == "Red" ? "red" : "green";
    if (i > 0) s += ", ";
    s += "{\"Type\": \"" + types[i] + "\", \"LeftSided\": {\"template\": \"prefabs/enemy_" + lower +
         "_left.json\", \"component\": \"RagdollEnemy\"}, \"RightSided\": {\"template\": \"prefabs/enemy_" + lower +
         "_right.json\", \"component\": \"RagdollEnemy\"}}";
  }
  return s + "]";
}

// A level tree: services, the enemy points under the EnemiesService node,
// and a static ground of the "Ground" layer whose top is at y = 0.
inline std::string LevelJson(const std::vector<EnemyPointDef>& points, float characterX = 0,
                             const std::string& variants = ShippedVariants(), bool ground = true) {
  std::string s = R"({"name": "Level", "components": [{"type": "LevelService"}], "children": [)";
  s += R"({"name": "Services", "components": [{"type": "StandInObstacles"}, {"type": "StandInHostages"},
           {"type": "StandInCharacterService", "_x": )" + std::to_string(characterX) + "}]},";
  s += R"({"name": "Enemies", "components": [{"type": "EnemiesService", "_enemiesList": )" + variants + "}], \"children\": [";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) s += ", ";
    s += "{\"name\": \"Point" + std::to_string(i) + "\", \"transform\": {\"position\": [" +
         std::to_string(points[i].x) + ", " + std::to_string(points[i].y) +
         "]}, \"components\": [{\"type\": \"EnemyPoint\", \"_enemyType\": \"" + points[i].type + "\"}]}";
  }
  s += "]}";
  if (ground) {
    s += R"(, {"name": "Ground", "layer": "Ground", "transform": {"position": [0, -0.5]},
             "components": [{"type": "BoxCollider2D", "size": [40, 1]}]})";
  }
  return s + "]}";
}

class EnemyWorld : public tarvix_test::LevelWorld<Tarvix::EnemiesService> {
 protected:
  void SetUp() override {
    const engine::ProjectLoadResult project = engine::LoadProjectPhysics(TARVIX_CONTENT_DIR "/project.json");
    ASSERT_TRUE(project) << project.error;
    engine::Time::SetTimeScale(1);
    RegisterForEnemyTests(registry);
    ComposeWorld(false);
    Tarvix::GameSignals& s = switcher->Signals();
    s.EnemyDiedOf.Add([this](std::int32_t alive, std::string cause) {
      events.push_back("died " + std::to_string(alive) + " " + cause);
    });
    s.EnemyFell.Add([this] { events.push_back("fell"); });
  }

  std::vector<Tarvix::RagdollEnemy*> Spawned() const {
    return level->GetGameObject().GetComponentsInChildren<Tarvix::RagdollEnemy>();
  }

  // Mean world height of the centres of the enemy's body parts (their colliders).
  static float MeanHeight(const Tarvix::RagdollEnemy& enemy) {
    float sum = 0;
    int n = 0;
    for (engine::Collider2D* c : enemy.GetGameObject().GetComponentsInChildren<engine::Collider2D>()) {
      const engine::Vec2 offset = c->Offset();
      sum += c->GetTransform().TransformPoint({offset.x, offset.y, 0}).y;
      ++n;
    }
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
  }

  static bool AllKinematic(const Tarvix::RagdollEnemy& enemy, bool kinematic) {
    for (engine::Rigidbody2D* body : enemy.GetGameObject().GetComponentsInChildren<engine::Rigidbody2D>()) {
      if (body->IsKinematic() != kinematic) return false;
    }
    return true;
  }
};

}  // namespace enemies_test
