/*
 * Spends the bullet budget and moves bullets between the pool and flight. ConstructOld sets the
 * budget, Shoot takes a bullet out and lowers the count, and BulletDied brings the bullet back
 * without restoring the count. The plaque and the level's signals are told of changes when they
 * are there, and the weapon works without them.
 */
#include "game/player/character_weapon.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "game/bullets/bullets_pool.h"
#include "game/hud/bullet_plack.h"
#include "game/level/game_signals.h"
#include "game/level/level_service.h"
#include "game/player/character.h"

namespace Tarvix {
namespace {

// Follows character, level and signals in turn and gives null at the first missing link, so
// callers need one test.
GameSignals* SignalsOf(const Character* character) {
  LevelService* level = character != nullptr ? character->GetLevelService() : nullptr;
  return level != nullptr ? level->Signals() : nullptr;
}

}  // namespace

void CharacterWeapon::Describe(engine::TypeBuilder<CharacterWeapon>& t) {
  t.Field("_bulletMaxHitCount", &CharacterWeapon::_bulletMaxHitCount)
      .Range(0, 20)
      .Construct(&CharacterWeapon::Construct);
}

void CharacterWeapon::Construct(BulletPlack& bulletPlack) { _bulletPlack = &bulletPlack; }

void CharacterWeapon::ConstructOld(IBulletsPool* bulletsPool, std::int32_t bulletsForLevel) {
  _bulletsPool = bulletsPool;
  if (bulletsPool != nullptr) bulletsPool->Construct(*this);
  _bulletsLeft = bulletsForLevel;
  MarkConstructed();
}

void CharacterWeapon::Initialize() {
  CheckInitialize("CharacterWeapon");
  _character = GetGameObject().GetComponent<Character>();
  if (BulletPlack* plack = _bulletPlack.Get()) plack->SetUpPlack(_bulletsLeft);
}

void CharacterWeapon::Shoot(engine::Vec3 originPosition, engine::Vec3 direction) {
  if (!CanShoot()) return;
  if (IBulletsPool* pool = _bulletsPool.Get()) {
    if (Bullet* bullet = pool->Pop()) {
      bullet->SetPosition(originPosition);
      bullet->SetUpDirection({direction.x, direction.y});
      bullet->Initialize();
      // Set again for each shot, since the budget lasts one flight: 5 gives this flight 5 hits, 0
      // skips the call.
      if (_bulletMaxHitCount > 0) bullet->SetFlightMaxHitCount(_bulletMaxHitCount);
      bullet->Shoot(direction);
    }
  } else {
    engine::log::Error("CharacterWeapon on '{}' has no bullet pool: the shot flies nowhere", GetGameObject().Path());
  }
  // Spent even if no bullet was launched. With 3 left, the plaque and the Shot signal both receive
  // 2, the count after the shot.
  --_bulletsLeft;
  if (BulletPlack* plack = _bulletPlack.Get()) plack->HideBullet(_bulletsLeft);
  if (GameSignals* signals = SignalsOf(_character.Get())) signals->Shot.Raise(_bulletsLeft);
}

void CharacterWeapon::BulletDied(Bullet& bullet, BulletDeathReason reason) {
  if (IBulletsPool* pool = _bulletsPool.Get()) {
    pool->Push(bullet);
  } else {
    // With no pool to take it, the bullet is switched off instead.
    bullet.Deactivate();
  }
  if (GameSignals* signals = SignalsOf(_character.Get())) {
    // Any reason other than Lifetime is reported as "budget".
    signals->BulletDied.Raise(reason == BulletDeathReason::Lifetime ? "lifetime" : "budget");
  }
}

}  // namespace Tarvix
