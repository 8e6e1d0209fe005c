#pragma once
// The common ground of the gameplay modules' test worlds: a loop with a "Game"
// scene composed by an injection container that serves a GameFactory and the
// game's audio service (silent: it lives in a scene of its own, so the
// container does not inject it), the checked-in templates, a bare
// LevelSwitcher whose signals a world records in `events`, and a level built
// from JSON text and started as the switcher would start it. `Service` is the
// service under test, found in the started level.
//
// A world's SetUp loads the project physics, registers its components, then
// calls ComposeWorld and subscribes to the signals it cares about.

#include "core/physics/scene_physics.h"
#include "core/runtime/game_factory.h"
#include "core/runtime/runtime_components.h"
#include "engine/anim/registration.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"
#include "engine/physics/registration.h"
#include "engine/render/registration.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/audio/tarvix_audio.h"
#include "game/level/level_service.h"
#include "game/enemies/registration.h"
#include "game/level/level_switcher.h"
#include "game/level/registration.h"
#include "game/obstacles/registration.h"
#include "game/player/registration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvix_test {

// A level's character where only its position matters (the enemies face it;
// the hostages' worlds need one to start a level). Input does nothing.
class StandInCharacter final : public engine::Component, public Tarvix::ICharacter {
 public:
  engine::Vec3 Position() const override { return GetTransform().Position(); }
  void StartAiming(engine::Vec3) override {}
  void RotateHand(engine::Vec3) override {}
  void CancelAiming(engine::Vec3) override {}
  bool IsOnCharacter(engine::Vec2) const override { return false; }
  void Shoot(engine::Vec3) override {}
};

// What every level world registers: the engine's physics, render and anim
// components and the game's level, enemy, player, obstacle and audio ones.
// Each world adds its own stand-ins.
inline void RegisterLevelWorldComponents(engine::Registry& r) {
  engine::RegisterPhysicsComponents(r);
  engine::RegisterRenderComponents(r);
  engine::RegisterAnimComponents(r);
  Core::RegisterRuntimeComponents(r);
  Core::RegisterScenePhysicsComponents(r);
  Tarvix::RegisterGameAudioComponents(r);
  Tarvix::RegisterLevelComponents(r);
  Tarvix::RegisterEnemyComponents(r);
  Tarvix::RegisterPlayerComponents(r);
  Tarvix::RegisterObstacleComponents(r);
}

template <class Service>
class LevelWorld : public ::testing::Test {
 protected:
  // `activeScene`: the game scene becomes the loop's active scene first.
  void ComposeWorld(bool activeScene) {
    loop = std::make_unique<engine::Loop>();
    scene = &loop->CreateScene("Game");
    if (activeScene) loop->SetActiveScene(*scene);
    auto& services = scene->CreateObject("Services");
    factory = &services.AddComponent<Core::GameFactory>();
    context = std::make_unique<engine::Context>(registry, *scene);
    context->Bind<Core::GameFactory>().FromInstance(*factory);
    // Enemies and hostages with a sound facade ask for the game's audio service; nothing here plays.
    audio = &loop->CreateScene("Audio").CreateObject("Audio").AddComponent<Tarvix::TarvixAudioService>();
    context->Bind<Core::AudioService<Tarvix::TarvixSoundType, Tarvix::TarvixMusicType>>().FromInstance(*audio);
    context->Compose();
    library = std::make_unique<engine::TemplateLibrary>(registry, *loop, TARVIX_CONTENT_DIR);
    switcher = &scene->CreateObject("Switcher").AddComponent<Tarvix::LevelSwitcher>();
    switcher->Signals().LevelWon.Add([this] { events.push_back("won"); });
  }
  void TearDown() override {
    engine::Time::SetTimeScale(1);
    library.reset();
    context.reset();
    loop.reset();
  }

  // Builds and starts a level: services initialised, character created, units spawned.
  Tarvix::LevelService& StartLevel(const std::string& json) {
    engine::GameObject& templ = library->LoadText("levels/test_level_" + std::to_string(++levels_) + ".json", json);
    engine::GameObject& copy = context->Instantiate(templ);
    copy.SetActive(true);
    level = copy.GetComponent<Tarvix::LevelService>();
    level->Construct(switcher, nullptr);
    level->Initialize();
    level->StartBulletMiniGame();
    service = copy.GetComponentInChildren<Service>();
    return *level;
  }

  engine::Registry registry;
  std::unique_ptr<engine::Loop> loop;
  engine::Scene* scene = nullptr;
  Core::GameFactory* factory = nullptr;
  Tarvix::TarvixAudioService* audio = nullptr;
  std::unique_ptr<engine::Context> context;
  std::unique_ptr<engine::TemplateLibrary> library;
  Tarvix::LevelSwitcher* switcher = nullptr;
  Tarvix::LevelService* level = nullptr;
  Service* service = nullptr;
  std::vector<std::string> events;

 private:
  int levels_ = 0;
};

}  // namespace tarvix_test
