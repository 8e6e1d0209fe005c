/*
 * Makes the hostage service, its facade and the pet and monster components with their animators
 * known to the component registry, each under a string equal to its class name.
 */
#include "game/hostages/registration.h"

#include "engine/data/registry.h"
#include "game/hostages/hostage_facade.h"
#include "game/hostages/hostage_figures.h"
#include "game/hostages/hostage_service.h"

namespace Tarvix {

void RegisterHostageComponents(engine::Registry& r) {
  r.Register<HostageService>("HostageService");
  r.Register<HostageFacade>("HostageFacade");
  r.Register<HostagePet>("HostagePet");
  r.Register<HostagePetAnimator>("HostagePetAnimator");
  r.Register<HostageMonster>("HostageMonster");
  r.Register<HostageMonsterAnimator>("HostageMonsterAnimator");
}

}  // namespace Tarvix
