#pragma once
// Registers the player and shooting components with the component registry:
// PlayerInput, Character, CharacterWeapon, CharacterService,
// CharacterAudioFacade, WeaponSlotsFacade (and the WeaponSlot record); the
// aiming views and AimPoint; Bullet, BulletsPool and BulletAudioFacade; the
// bullet plaque BulletPlack; the enumeration InputState.
//
// The four folders game/player, game/aiming, game/bullets and game/hud form
// one library (tarvix_game_player, built from this folder's list): the
// weapon fires bullets and bullets report back to the weapon, so they
// cannot be separate static libraries without a cycle.

namespace engine {
class Registry;
}

namespace Tarvix {

void RegisterPlayerComponents(engine::Registry& registry);

}  // namespace Tarvix
