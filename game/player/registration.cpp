/*
 * Ties the names used in content to the player, aiming, bullet and plaque types, so that objects
 * can be built from data by name. All of it goes into the registry passed in, and nothing is kept
 * here. A component of this library that content names needs an entry in this list.
 */
#include "game/player/registration.h"

#include "engine/data/registry.h"
#include "game/aiming/aim_point.h"
#include "game/aiming/character_views.h"
#include "game/audio/character_audio_facade.h"
#include "game/bullets/bullet_audio_facade.h"
#include "game/bullets/bullet_feedback.h"
#include "game/bullets/bullets_pool.h"
#include "game/hud/bullet_plack.h"
#include "game/player/character.h"
#include "game/player/character_service.h"
#include "game/player/character_weapon.h"
#include "game/player/player_input.h"
#include "game/player/weapon_slots.h"

namespace Tarvix {

void RegisterPlayerComponents(engine::Registry& r) {
  r.Enum<InputState>("InputState",
                     {{"Disable", InputState::Disable}, {"Enable", InputState::Enable}, {"Hold", InputState::Hold}});
  r.Register<PlayerInput>("PlayerInput");
  r.Register<Character>("Character");
  r.Register<CharacterWeapon>("CharacterWeapon");
  r.Register<CharacterService>("CharacterService");
  r.Register<CharacterAudioFacade>("CharacterAudioFacade");
  // WeaponSlot has no entry of its own here: it is a plain record, not a component, and is reached
  // through the facade's _weaponSlots field.
  r.Register<WeaponSlotsFacade>("WeaponSlotsFacade");
  r.Register<CharacterOneHandView>("CharacterOneHandView");
  r.Register<CharacterTwoHandView>("CharacterTwoHandView");
  r.Register<AimPoint>("AimPoint");
  r.Register<Bullet>("Bullet");
  r.Register<BulletFeedback>("BulletFeedback");
  r.Register<BulletsPool>("BulletsPool");
  r.Register<BulletAudioFacade>("BulletAudioFacade");
  r.Register<BulletPlack>("BulletPlack");
}

}  // namespace Tarvix
