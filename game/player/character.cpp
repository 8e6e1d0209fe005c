/*
 * Turns aiming and firing commands into calls on the one-hand view and on the weapon of the same
 * object. Construct stores the level and the pool, and Initialize passes them on to the weapon, so
 * Construct must run first. The aiming and firing commands look up their weak handles afresh and
 * do nothing when the weapon or view is gone or the budget is spent.
 */
#include "game/player/character.h"

#include "core/physics/ragdoll_service.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "game/aiming/character_views.h"
#include "game/audio/character_audio_facade.h"
#include "game/bullets/bullets_pool.h"
#include "game/level/game_signals.h"
#include "game/level/level_service.h"
#include "game/player/character_weapon.h"

#include <array>

namespace Tarvix {

void Character::Describe(engine::TypeBuilder<Character>& t) {
  t.Field("_audioFacade", &Character::_audioFacade)
      .Field("_aimable", &Character::_aimable)
      .Field("_ragdoll", &Character::_ragdoll);
}

void Character::Construct(LevelService& levelService, IBulletsPool* bulletsPool, engine::Vec2 startPosition) {
  _levelService = &levelService;
  _bulletsPool = bulletsPool;
  SetPosition({startPosition.x, startPosition.y, 0.0f});
  MarkConstructed();
}

void Character::Initialize() {
  CheckInitialize("Character");
  // The ragdoll is optional: without one the weapon is still set up.
  if (auto* ragdoll = _ragdoll.Get()) ragdoll->Initialize();
  _weapon = GetGameObject().GetComponent<CharacterWeapon>();
  CharacterWeapon* weapon = _weapon.Get();
  if (weapon == nullptr) {
    // Returning here leaves _weapon empty, which later aiming and firing commands test for, so the
    // character stands in the level but ignores them.
    engine::log::Error("Character on '{}' has no CharacterWeapon: it cannot shoot", GetGameObject().Path());
    return;
  }
  LevelService* level = _levelService.Get();
  // ConstructOld comes before Initialize because Initialize shows the budget stored here. With no
  // level the budget is 0, so CanShoot is false from the start.
  weapon->ConstructOld(_bulletsPool.Get(), level != nullptr ? level->BulletsForLevel() : 0);
  weapon->Initialize();
}

void Character::SetPosition(engine::Vec3 position) { GetTransform().SetPosition(position); }

engine::Vec3 Character::Position() const { return GetTransform().Position(); }

void Character::SetHandSelection(CharacterType) {
  CharacterOneHandView* view = _aimable.Get();
  if (view == nullptr) {
    engine::log::Error("Character on '{}' has no aiming view", GetGameObject().Path());
    return;
  }
  view->Activate();
  view->Initialize();
}

void Character::StartAiming(engine::Vec3 worldPoint) {
  CharacterWeapon* weapon = _weapon.Get();
  CharacterOneHandView* view = _aimable.Get();
  // Leaving here also skips AimStarted, so listeners hear only of aims that can end in a shot.
  if (weapon == nullptr || !weapon->CanShoot() || view == nullptr) return;
  view->StartAiming(worldPoint);
  if (LevelService* level = GetLevelService(); level != nullptr && level->Signals() != nullptr) level->Signals()->AimStarted();
}

void Character::RotateHand(engine::Vec3 worldPoint) {
  CharacterWeapon* weapon = _weapon.Get();
  CharacterOneHandView* view = _aimable.Get();
  if (weapon != nullptr && weapon->CanShoot() && view != nullptr) view->Aiming(worldPoint);
}

void Character::Shoot(engine::Vec3 worldPoint) {
  CharacterWeapon* weapon = _weapon.Get();
  CharacterOneHandView* view = _aimable.Get();
  if (weapon == nullptr || !weapon->CanShoot() || view == nullptr) return;
  // The view settles on the final point first; the gun position and direction are read from it
  // afterwards, so the bullet leaves along the pose the view ends in.
  view->StopAiming(worldPoint);
  weapon->Shoot(view->GetGunPosition(), view->GetGunDirection());
  if (CharacterAudioFacade* audio = _audioFacade.Get()) audio->PlayShot();
  // Must follow the weapon's Shoot, which lowers the count. With 1 bullet left, CanShoot passes,
  // the shot leaves 0, and PreFailLevel is called at once, without waiting for the bullet to land.
  CheckBulletCounter();
}

void Character::ShowAimGuide(bool on) {
  if (CharacterOneHandView* view = _aimable.Get()) view->SetAimGuide(on);
}

void Character::CancelAiming(engine::Vec3 worldPoint) {
  CharacterWeapon* weapon = _weapon.Get();
  CharacterOneHandView* view = _aimable.Get();
  if (weapon == nullptr || !weapon->CanShoot() || view == nullptr) return;  // no aim was shown
  view->StopAiming(worldPoint);
}

bool Character::IsOnCharacter(engine::Vec2 worldPoint) const {
  std::array<engine::Collider2D*, 16> found{};
  // The tiny radius makes the circle act as a point test, and the mask of all ones takes in every
  // layer.
  const int count = GetLoop().System<engine::PhysicsWorld>().OverlapCircle(worldPoint, 0.01f, found, ~0u);
  for (int i = 0; i < count; ++i) {
    // Climbs from the collider towards the root, so a collider on a child such as a limb counts as
    // the character too.
    for (const engine::Transform* t = &found[static_cast<std::size_t>(i)]->GetTransform(); t != nullptr; t = t->Parent()) {
      if (t == &GetTransform()) return true;
    }
  }
  return false;
}

void Character::CheckBulletCounter() {
  CharacterWeapon* weapon = _weapon.Get();
  LevelService* level = _levelService.Get();
  if (weapon != nullptr && level != nullptr && weapon->BulletsLeft() <= 0) level->PreFailLevel();
}

}  // namespace Tarvix
