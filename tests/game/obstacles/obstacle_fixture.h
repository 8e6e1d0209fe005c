#pragma once
// A level's obstacles without the rest of the level: a loop with physics, the
// game's audio service built in code (every sound entry plays a clip named
// after its sound type, so what played reads as names), an ObstacleService
// with its HittableAudioFacade, and builders for planks, charges and the
// small stand-ins that stand on planks or take strikes.

#include "engine/core/loop.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/physics/collision_matrix.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/audio/tarvix_audio.h"
#include "game/obstacles/obstacles.h"
#include "game/obstacles/plank_rider.h"
#include "tests/core/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace obstacles_test {

using namespace engine;
using Tarvix::TarvixSoundType;

// Stands on planks: counts how often the collapse brought it down.
class Rider final : public Component, public Tarvix::IPlankRider {
 public:
  void FallWithPlank() override { ++falls; }
  int falls = 0;
};

// Takes strikes and remembers them with the time they were asked for.
class Target final : public Component, public Tarvix::IHittable {
 public:
  struct Strike {
    float delay;
    Vec2 velocity;
  };
  int DurabilityDecreaseCount() const override { return 1; }
  bool IsRicocheting() const override { return true; }
  void GetHit(Vec2 velocity) override { hits.push_back(velocity); }
  void DelayHit(float delay, Vec2 velocity) override { delayed.push_back({delay, velocity}); }
  std::vector<Vec2> hits;
  std::vector<Strike> delayed;
};

class ObstacleWorld : public audio_fw_test::AudioWorld {
 public:
  ObstacleWorld() : scene(loop.CreateScene("Tarvix")) {
    Layers::Reset();
    CollisionMatrix::Reset();
    GameObject& audioRoot = scene.CreateObject("Audio");
    service = &audioRoot.AddComponent<Tarvix::TarvixAudioService>();
    GameObject& sounds = audioRoot.CreateChild("Sounds");
    GameObject& musics = audioRoot.CreateChild("Musics");
    const auto& names = Core::AudioEnumTraits<TarvixSoundType>::kMembers;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string name(names[i]);
      auto& entry = sounds.CreateChild(name).AddComponent<Tarvix::TarvixSound>();
      entry.SetType(static_cast<TarvixSoundType>(i));
      entry.SetVariants({audio_fw_test::Clip(name, 2.0)});
    }
    service->SetEntryParents(&sounds.GetTransform(), &musics.GetTransform());
    service->Construct(settings);
    service->Initialize();

    level = &scene.CreateObject("Level");
    obstacles = &level->CreateChild("Obstacles");
    obstacleService = &obstacles->AddComponent<Tarvix::ObstacleService>();
    facade = &level->AddComponent<Tarvix::HittableAudioFacade>();
    facade->Construct(*service);
    obstacleService->SetAudioFacade(facade);
  }
  ~ObstacleWorld() {
    Layers::Reset();
    CollisionMatrix::Reset();
  }

  // A plank `width` wide with a splinter burst (inactive) under it.
  GameObject& Plank(Vec2 at, float width = 2.0f, const char* name = "Plank") {
    GameObject& o = obstacles->CreateChild(name);
    o.GetTransform().SetLocalPosition({at.x, at.y, 0});
    o.AddComponent<SpriteRenderer>().SetSize({width, 0.3f});
    o.AddComponent<BoxCollider2D>().SetSize({width, 0.3f});
    o.AddComponent<Tarvix::WoodInspector>();
    o.AddComponent<Tarvix::WoodLogic>();
    GameObject& splinters = o.CreateChild("Splinters");
    splinters.AddComponent<ParticleSystem>();
    splinters.SetActive(false);
    return o;
  }

  // A charge with its inspector and an inactive blast under it.
  GameObject& Charge(Vec2 at, float radius = 4.0f, float divider = 10.0f, float force = 20.0f,
                     Tarvix::ExplosiveType type = Tarvix::ExplosiveType::Barrel) {
    GameObject& o = obstacles->CreateChild("Charge");
    o.GetTransform().SetLocalPosition({at.x, at.y, 0});
    o.AddComponent<BoxCollider2D>().SetSize({0.5f, 0.5f});
    auto& inspector = o.AddComponent<Tarvix::DynamiteInspector>();
    inspector.SetRadius(radius);
    inspector.SetExplosiveDelayDivider(divider);
    inspector.SetForce(force);
    auto& logic = o.AddComponent<Tarvix::DynamiteLogic>();
    logic.SetType(type);
    GameObject& blast = o.CreateChild("Blast");
    blast.AddComponent<ParticleSystem>();
    blast.SetActive(false);
    return o;
  }

  template <class C>
  GameObject& Standing(const char* name, Vec2 at, GameObject* parent = nullptr) {
    GameObject& o = parent != nullptr ? parent->CreateChild(name) : scene.CreateObject(name);
    o.GetTransform().SetPosition({at.x, at.y, 0});
    o.AddComponent<BoxCollider2D>().SetSize({0.4f, 0.4f});
    o.AddComponent<C>();
    return o;
  }

  void Start() { obstacleService->Initialize(); }
  void RunSeconds(double seconds) { loop.RunFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const PlayRecord& r : audio.Records()) out.push_back(r.clip);
    return out;
  }
  int PlayedCount(const std::string& clip) const {
    int n = 0;
    for (const PlayRecord& r : audio.Records()) n += r.clip == clip ? 1 : 0;
    return n;
  }

  Scene& scene;
  Tarvix::TarvixAudioService* service = nullptr;
  GameObject* level = nullptr;
  GameObject* obstacles = nullptr;
  Tarvix::ObstacleService* obstacleService = nullptr;
  Tarvix::HittableAudioFacade* facade = nullptr;
};

}  // namespace obstacles_test
