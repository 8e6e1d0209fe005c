#pragma once
// HostageService: the level's keeper of hostages, pets that must not be
// struck (hostage_facade.h). It implements the level flow's IHostageService:
// the level initialises it (the points are collected), hands itself over
// after the character exists (ConstructOld, which spawns one hostage per
// point) and tells it the level's end (Win / Lose: every pet still standing
// cheers or despairs).
//
// Who owns what: hostages are made from the three templates through the
// injected GameFactory, under the service's own node, and leave with the
// level; they are never removed before. The service keeps weak handles to
// the level, the points and the hostages. A struck hostage reports through
// KillHostage, which announces the strike on the game's signals and fails
// the level (ignored by the level once its result stands).
//
// Template choice: Panda -> _pandaTemplate, Elephant -> _elephantTemplate,
// any other value -> _dogTemplate. A template left empty is a content error:
// logged, and the points that need it stay empty.
// Lifecycle: Construct (injection), Initialize, ConstructOld, then Win or
// Lose at most once each from the level. Main thread only.

#include "core/runtime/initializable.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/enemies/enemies.h"
#include "game/level/level_collaborators.h"

#include <vector>

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine
namespace Core {
class GameFactory;
}

namespace Tarvix {

class HostageFacade;
class HostagePoint;
class LevelService;

class HostageService final : public engine::Component, public Core::IInitializable, public IHostageService {
 public:
  static void Describe(engine::TypeBuilder<HostageService>& t);

  void Construct(Core::GameFactory& gameFactory);
  // Collects every hostage point under this node (inactive ones too), in
  // hierarchy order, and empties the list of hostages.
  void Initialize() override;
  void ConstructOld(LevelService& levelService) override;  // keeps the level, then Generate
  // One hostage per point: made, initialised, given this service, placed.
  void Generate();
  void Win() override;   // every pet still standing plays its level-completed reaction
  void Lose() override;  // every pet still standing plays its level-failed reaction

  // A hostage was struck: the strike is announced ("hostage_struck" with
  // its kind) and the level fails.
  void KillHostage() { KillHostage(DeathCause::Unknown); }
  void KillHostage(DeathCause cause);
  // A released monster has just become visible.
  void MonsterShown();

  float MonsterSpawnDelay() const { return _monsterSpawnDelay; }
  const std::vector<engine::Ref<HostageFacade>>& Hostages() const { return _hostages; }

 private:
  engine::Ref<HostageFacade> _dogTemplate;
  engine::Ref<HostageFacade> _pandaTemplate;
  engine::Ref<HostageFacade> _elephantTemplate;
  float _monsterSpawnDelay = 0.5f;  // scaled seconds a released monster stays invisible
  std::vector<engine::Ref<HostagePoint>> _points;
  engine::Ref<LevelService> _levelService;
  Core::GameFactory* _gameFactory = nullptr;  // the scene's, outlives the level
  std::vector<engine::Ref<HostageFacade>> _hostages;
};

}  // namespace Tarvix
