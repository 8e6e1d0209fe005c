/*
 * Exposes the slot list and the two strings of each slot under the names content uses to fill
 * them.
 */
#include "game/player/weapon_slots.h"

#include "engine/data/registry.h"

namespace Tarvix {

void WeaponSlot::Describe(engine::TypeBuilder<WeaponSlot>& t) {
  t.Field("_attachment", &WeaponSlot::_attachment).Field("_bone", &WeaponSlot::_bone);
}

void WeaponSlotsFacade::Describe(engine::TypeBuilder<WeaponSlotsFacade>& t) {
  t.Field("_weaponSlots", &WeaponSlotsFacade::_weaponSlots);
}

}  // namespace Tarvix
