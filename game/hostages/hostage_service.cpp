#include "game/hostages/hostage_service.h"

#include "engine/data/registry.h"
#include "game/level/level_service.h"

namespace Tarvix {

void HostageService::Describe(engine::TypeBuilder<HostageService>&) {}

void HostageService::Initialize() {}

void HostageService::ConstructOld(LevelService& level) { _levelService = &level; }

void HostageService::Win() {}

void HostageService::Lose() {}

void HostageService::KillHostage() {
  if (_levelService) _levelService->FailLevel();
}

}  // namespace Tarvix
