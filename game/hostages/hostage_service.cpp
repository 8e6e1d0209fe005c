/*
 * Places a level's hostages and carries their news back to the level. Initialize gathers the
 * points, and ConstructOld then stores the level and spawns from those points, so the reverse
 * order would spawn nothing. Afterwards messages run both ways: Win and Lose go out to each living
 * handle, while strikes and reveals come in from the hostages and become signals, a strike also
 * failing the level.
 */
#include "game/hostages/hostage_service.h"

#include "core/runtime/game_factory.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "game/hostages/hostage_facade.h"
#include "game/level/game_signals.h"
#include "game/level/level_service.h"
#include "game/level/points.h"

#include <string>

namespace Tarvix {

void HostageService::Describe(engine::TypeBuilder<HostageService>& t) {
  t.Field("_dogTemplate", &HostageService::_dogTemplate)
      .Field("_pandaTemplate", &HostageService::_pandaTemplate)
      .Field("_elephantTemplate", &HostageService::_elephantTemplate)
      .Field("_monsterSpawnDelay", &HostageService::_monsterSpawnDelay)
      .Construct(&HostageService::Construct);
}

// Kept as a plain pointer, which Generate tests before spawning.
void HostageService::Construct(Core::GameFactory& gameFactory) { _gameFactory = &gameFactory; }

void HostageService::Initialize() {
  _points.clear();
  for (HostagePoint* point : GetGameObject().GetComponentsInChildren<HostagePoint>(true)) _points.emplace_back(point);
  // Drops the handles only; no hostage object is removed here.
  _hostages.clear();
}

void HostageService::ConstructOld(LevelService& levelService) {
  _levelService = &levelService;
  Generate();
}

namespace {

// Points are gathered with inactive objects, since a level's template is
// inactive until a copy of it plays; a point switched off inside the level
// (the point or a group between it and the service) stands for no hostage.
bool ActiveBelow(const engine::GameObject& object, const engine::GameObject& top) {
  // The walk ends below the service, whose own flag is not tested. A point in a switched-off group
  // gives false; an active point in active groups gives true even while the service is off.
  for (const engine::GameObject* o = &object; o != nullptr && o != &top; o = o->Parent()) {
    if (!o->ActiveSelf()) return false;
  }
  return true;
}

}  // namespace

void HostageService::Generate() {
  // Tested before the factory, so a level without hostages logs no error.
  if (_points.empty()) return;
  if (_gameFactory == nullptr) {
    engine::log::Error("HostageService '{}' has no GameFactory: {} hostage(s) not spawned", GetGameObject().Path(),
                       _points.size());
    return;
  }
  for (const engine::Ref<HostagePoint>& ref : _points) {
    const HostagePoint* point = ref.Get();
    if (point == nullptr || !ActiveBelow(point->GetGameObject(), GetGameObject())) continue;
    const engine::Ref<HostageFacade>* templ = &_dogTemplate;
    if (point->Type == HostageType::Panda) templ = &_pandaTemplate;
    if (point->Type == HostageType::Elephant) templ = &_elephantTemplate;
    const HostageFacade* original = templ->Get();
    if (original == nullptr) {
      engine::log::Error("HostageService '{}': no template for the hostage at '{}' (type {})", GetGameObject().Path(),
                         point->GetGameObject().Path(), static_cast<int>(point->Type));
      // Only this point is skipped; the rest still get their hostages.
      continue;
    }
    HostageFacade& hostage = _gameFactory->Create(*original, &GetGameObject());
    _hostages.emplace_back(&hostage);
    hostage.Initialize();
    hostage.Construct(*this, _monsterSpawnDelay);
    // The point's depth is dropped: a point at (3, 2, 5) puts its hostage at (3, 2, 0).
    const engine::Vec3 at = point->GetPosition();
    hostage.SetPosition({at.x, at.y});
  }
}

void HostageService::Win() {
  for (const engine::Ref<HostageFacade>& h : _hostages) {
    if (HostageFacade* hostage = h.Get()) hostage->PlayWinAnimation();
  }
}

void HostageService::Lose() {
  for (const engine::Ref<HostageFacade>& h : _hostages) {
    if (HostageFacade* hostage = h.Get()) hostage->PlayLoseAnimation();
  }
}

void HostageService::KillHostage(DeathCause cause) {
  LevelService* level = _levelService.Get();
  if (level == nullptr) return;
  // Raised before FailLevel, so listeners learn the cause before the level is told to fail.
  // Without signals the level still fails; without a level both steps are skipped.
  if (GameSignals* signals = level->Signals()) signals->HostageStruck.Raise(std::string(DeathCauseName(cause)));
  level->FailLevel();
}

void HostageService::MonsterShown() {
  LevelService* level = _levelService.Get();
  if (level == nullptr) return;
  if (GameSignals* signals = level->Signals()) signals->MonsterShown.Raise();
}

}  // namespace Tarvix
