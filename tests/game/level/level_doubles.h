/*
 * Plays a minimal shooting game behind the level interfaces, so the level flow can run to a win or
 * a loss by itself. FakeCharacterService creates the character, fills its bullets from the level
 * and hands it to the input. A pointer release, or a test's direct call to Shoot, spends a bullet
 * and strikes FakeEnemies, which may complete the level; an empty gun calls PreFailLevel. The
 * other doubles mostly keep counters and call lists that tests read afterwards.
 */
#pragma once
// Small stand-ins for the collaborators of the level flow (character,
// enemies, obstacles, hostages, input, bullet pool, end screens, tutorial),
// for tests only. They record what they are asked and play a minimal game:
// a pointer release shoots at the world point under it, an enemy point
// within 0.5 m of the shot dies, the last death wins, the last bullet starts
// the level's last-bullet wait.

#include "core/ui/progression_rule.h"
#include "engine/core/math.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "game/level/game_signals.h"
#include "game/level/level_collaborators.h"
#include "game/level/level_service.h"
#include "game/level/points.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvix_test {

// Screen pixels (origin bottom left) to world metres: 80 px a metre, the
// screen centre at the origin.
inline engine::Vec2 ScreenToWorld(engine::Vec2 screen) {
  // On an 800 by 600 screen, pixel (480, 300) becomes (480 - 400) / 80 = 1 and (300 - 300) / 80 =
  // 0, one metre right of the centre.
  const float w = static_cast<float>(engine::platform::Device::ScreenWidth());
  const float h = static_cast<float>(engine::platform::Device::ScreenHeight());
  return {(screen.x - w / 2) / 80.0f, (screen.y - h / 2) / 80.0f};
}

class FakeEnemies final : public engine::Component, public Tarvix::IEnemiesService {
 public:
  int initialized = 0;
  engine::Ref<Tarvix::LevelService> level;
  std::vector<engine::Vec2> alive;
  void Initialize() override { ++initialized; }
  // Rebuilds the list from the level's enemy points, so a repeated call starts with full numbers
  // instead of adding to the old ones.
  void ConstructOld(Tarvix::LevelService& l) override {
    level = &l;
    alive.clear();
    for (Tarvix::EnemyPoint* p : l.GetGameObject().GetComponentsInChildren<Tarvix::EnemyPoint>()) {
      const engine::Vec3 at = p->GetPosition();
      alive.push_back({at.x, at.y});
    }
  }
  void Strike(engine::Vec2 at) {
    // Takes the first enemy in list order, not the nearest, and a distance of exactly 0.5 is a
    // miss.
    auto hit = std::find_if(alive.begin(), alive.end(), [at](engine::Vec2 e) { return std::hypot(e.x - at.x, e.y - at.y) < 0.5f; });
    if (hit == alive.end()) return;
    // Erasing comes before the signal so that it carries the number still alive: with two enemies,
    // the first death reports 1 and the second 0, and then the level completes.
    alive.erase(hit);
    if (level && level->Signals()) level->Signals()->EnemyDied(static_cast<std::int32_t>(alive.size()));
    if (alive.empty() && level) level->CompleteLevel();
  }
};

class FakeObstacles final : public engine::Component, public Tarvix::IObstacleService {
 public:
  int initialized = 0;
  bool strikesPending = false;
  void Initialize() override { ++initialized; }
  // Returns whatever the public field holds, so a test can pretend that an obstacle is still about
  // to strike.
  bool StrikesPending() const override { return strikesPending; }
};

class FakeHostages final : public engine::Component, public Tarvix::IHostageService {
 public:
  // One list for all four methods, so tests can check the order of the calls as well as their
  // number.
  std::vector<std::string> calls;
  void Initialize() override { calls.push_back("Initialize"); }
  void ConstructOld(Tarvix::LevelService&) override { calls.push_back("ConstructOld"); }
  void Win() override { calls.push_back("Win"); }
  void Lose() override { calls.push_back("Lose"); }
};

class FakeCharacter final : public engine::Component, public Tarvix::ICharacter {
 public:
  engine::Ref<Tarvix::LevelService> level;
  std::int32_t bullets = 0;
  engine::Vec3 Position() const override { return GetTransform().Position(); }
  void StartAiming(engine::Vec3) override {}
  void RotateHand(engine::Vec3) override {}
  void CancelAiming(engine::Vec3) override {}
  bool IsOnCharacter(engine::Vec2) const override { return false; }
  void Shoot(engine::Vec3 at) override {
    // Without bullets or a level the shot is dropped, so no signal goes out and the last-bullet
    // wait is not started again.
    if (bullets <= 0 || !level) return;
    --bullets;
    if (level->Signals()) level->Signals()->Shot(bullets);
    if (auto* enemies = level->GetGameObject().GetComponentInChildren<FakeEnemies>()) enemies->Strike({at.x, at.y});
    // Comes after the strike: a last bullet that kills the last enemy has already completed the
    // level when the wait is requested.
    if (bullets == 0) level->PreFailLevel();
  }
};

class FakeCharacterService final : public engine::Component, public Tarvix::ICharacterService {
 public:
  engine::Ref<FakeCharacter> character;
  void CreateCharacter(Tarvix::LevelService& level, Tarvix::IBulletsPool*, Tarvix::IPlayerInput* input) override {
    // The character is a child of the level object, so a search through the level's children finds
    // the one belonging to that level.
    auto& c = level.GetGameObject().CreateChild("Character").AddComponent<FakeCharacter>();
    c.level = &level;
    c.bullets = level.BulletsForLevel();
    character = &c;
    // The input is optional. The character is set before the state becomes Enable, so an enabled
    // input already has someone to shoot with.
    if (input != nullptr) {
      input->Construct(&c);
      input->ChangeState(Tarvix::InputState::Enable);
    }
  }
  Tarvix::ICharacter* CurrentCharacter() const override { return character.Get(); }
};

class FakeInput final : public engine::Component, public Tarvix::IPlayerInput {
 public:
  // The whole history of requested states. The current one is the last entry, or Disable while
  // nothing has been requested.
  std::vector<Tarvix::InputState> states;
  Tarvix::ICharacter* character = nullptr;
  int initialized = 0;
  void Construct(Tarvix::ICharacter* c) override { character = c; }
  void Initialize() override { ++initialized; }
  void ChangeState(Tarvix::InputState s) override { states.push_back(s); }
  Tarvix::InputState State() const { return states.empty() ? Tarvix::InputState::Disable : states.back(); }
  // Hold counts as enabled here, yet OnUpdate fires only in Enable, so a release during Hold
  // shoots nothing.
  bool IsEnabled() const override { return State() == Tarvix::InputState::Enable || State() == Tarvix::InputState::Hold; }
  bool FiresAt(engine::Vec2) override { return IsEnabled(); }

 protected:
  void OnUpdate() override {
    if (State() != Tarvix::InputState::Enable || !engine::platform::Input::PointerUp()) return;
    if (character != nullptr) {
      const engine::Vec2 at = ScreenToWorld(engine::platform::Input::PointerPosition());
      character->Shoot({at.x, at.y, 0.0f});
    }
  }
};

class FakePool final : public engine::Component, public Tarvix::IBulletsPool {
 public:
  int initialized = 0, pushed = 0;
  void Initialize() override { ++initialized; }
  void PushAllBullets() override { ++pushed; }
  void Construct(Tarvix::IBulletOwner&) override {}
  // There is no bullet to hand out; FakeCharacter resolves its shots directly and never asks the
  // pool.
  Tarvix::Bullet* Pop() override { return nullptr; }
  void Push(Tarvix::Bullet&) override {}
};

class FakeInterLevelUI final : public engine::Component, public Tarvix::IInterLevelUI {
 public:
  struct Sequence {
    bool hasWon;
    std::int32_t levelNumber;
    // Both actions are kept so that a test can press continue or take the skip later, at the
    // moment it chooses.
    engine::Action callback, loseRewarded;
  };
  std::vector<Sequence> sequences;
  int initialized = 0;
  bool _autoContinue = false;  // authored: run the continue callback at once
  static void Describe(engine::TypeBuilder<FakeInterLevelUI>& t) { t.Field("_autoContinue", &FakeInterLevelUI::_autoContinue); }
  bool gotRule = false;
  void ProvideHelpers(Tarvix::ITarvixProgressionRule* rule) override { gotRule = rule != nullptr; }
  void Initialize() override { ++initialized; }
  void PlayerInterLevelSequence(bool hasWon, std::int32_t levelNumber, engine::Action callback,
                                engine::Action loseRewarded) override {
    // The callback is copied because the next line may still run it, while loseRewarded is not
    // needed again and is moved. Recording comes first, so the entry exists even if the callback
    // starts another level.
    sequences.push_back({hasWon, levelNumber, callback, std::move(loseRewarded)});
    if (_autoContinue) callback();
  }
};

class FakeTutorial final : public engine::Component, public Tarvix::ITutorial {
 public:
  std::vector<std::int32_t> played;
  int initialized = 0;
  void ConstructLocal(Tarvix::ITarvixProgressionRule*) override {}
  void Initialize() override { ++initialized; }
  void TryPlayTutorial(std::int32_t levelNumber) override { played.push_back(levelNumber); }
};

class FakeRule final : public Core::UI::ProgressionRule, public Tarvix::ITarvixProgressionRule {
 public:
  static void Describe(engine::TypeBuilder<FakeRule>& t) { t.Inherit<Core::UI::ProgressionRule>(); }
  Core::UI::ProgressionRule& Rule() override { return *this; }
};

// The strings must match the "type" values in the test JSON. FakeCharacter is absent because it is
// added in code by FakeCharacterService, not loaded from a file.
inline void RegisterLevelDoubles(engine::Registry& r) {
  r.Register<FakeEnemies>("FakeEnemies");
  r.Register<FakeObstacles>("FakeObstacles");
  r.Register<FakeHostages>("FakeHostages");
  r.Register<FakeCharacterService>("FakeCharacterService");
  r.Register<FakeInput>("FakeInput");
  r.Register<FakePool>("FakePool");
  r.Register<FakeInterLevelUI>("FakeInterLevelUI");
  r.Register<FakeTutorial>("FakeTutorial");
  r.Register<FakeRule>("FakeRule");
}

}  // namespace tarvix_test
