#include "game/hostages/registration.h"

#include "engine/data/registry.h"
#include "game/hostages/hostage_service.h"

namespace Tarvix {

void RegisterHostageComponents(engine::Registry& r) { r.Register<HostageService>("HostageService"); }

}  // namespace Tarvix
