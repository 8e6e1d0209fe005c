/*
 * Turns strikes on one hostage into a fixed sequence: a monster is released, the pet goes off and
 * the service hears the cause. A first bullet is handled inside the collision callback; later
 * bullets, other contacts, blasts and breaking planks end in Launch. GetHit runs beside this and
 * deals with the hit effect and the collider alone, so the two paths meet in _hitCount and _isHit.
 * Initialize has to find the pieces, and Construct has to set the service, before a strike can
 * take full effect.
 */
#include "game/hostages/hostage_facade.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/types.h"
#include "engine/render/particle_system.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/time/routine.h"
#include "game/bullets/bullet.h"
#include "game/hostages/hostage_figures.h"
#include "game/hostages/hostage_service.h"

namespace Tarvix {

namespace {
constexpr const char* kStruckLayer = "Layer 2";
constexpr const char* kTouchableLayer = "Default";

// An unknown name gives a negative index; the object then keeps the layer it has.
void MoveToLayer(engine::GameObject& object, const char* name) {
  const int layer = engine::Layers::NameToLayer(name);
  if (layer < 0) {
    engine::log::Error("Hostage '{}': the project has no layer '{}'", object.Path(), name);
    return;
  }
  object.SetLayer(layer);
}
}  // namespace

void HostageFacade::Describe(engine::TypeBuilder<HostageFacade>&) {}

void HostageFacade::Construct(HostageService& hostageService, float monsterSpawnDelay) {
  _hostageService = &hostageService;
  _monsterSpawnDelay = monsterSpawnDelay;
}

void HostageFacade::Initialize() {
  engine::GameObject& self = GetGameObject();
  // The searches come before any switching: the monster and the effect are inactive by the end,
  // and the search is for active ones.
  _monster = self.GetComponentInChildren<HostageMonster>();
  _pet = self.GetComponentInChildren<HostagePet>();
  _particle = self.GetComponentInChildren<engine::ParticleSystem>();
  _collider2D = self.GetComponent<engine::Collider2D>();
  if (!_monster || !_pet || !_particle || !_collider2D) {
    engine::log::Error("HostageFacade on '{}' is missing:{}{}{}{}", self.Path(), _monster ? "" : " an active HostageMonster",
                       _pet ? "" : " an active HostagePet", _particle ? "" : " an active ParticleSystem",
                       _collider2D ? "" : " a Collider2D on its object");
  }
  if (HostageMonster* monster = _monster.Get()) monster->Initialize();
  if (HostagePet* pet = _pet.Get()) pet->Initialize();
  if (HostageMonster* monster = _monster.Get()) monster->Deactivate();
  if (HostagePet* pet = _pet.Get()) pet->Activate();
  if (engine::ParticleSystem* particle = _particle.Get()) particle->GetGameObject().SetActive(false);
}

void HostageFacade::SetPosition(engine::Vec2 position) { GetTransform().SetPosition({position.x, position.y, 0.0f}); }

void HostageFacade::GetHit(engine::Vec2) {
  if (engine::Collider2D* collider = _collider2D.Get()) collider->SetEnabled(false);
  MoveToLayer(GetGameObject(), kStruckLayer);
  if (engine::ParticleSystem* particle = _particle.Get()) {
    particle->GetGameObject().SetActive(true);
    particle->Play();  // again on a later strike, when the object is already on
  }
  // On a ragdoll this strike starts no routine, so nothing here brings the collider back.
  if (!_isHit) StartRoutine(Delay());
}

engine::Routine HostageFacade::Delay() {
  co_await engine::Wait(kTouchableAgainDelay);
  // The count is read after the wait, not at the strike. After one bullet it is 1 and the collider
  // returns; if a second bullet has raised it to 2 meanwhile, the collider stays off.
  if (_hitCount <= 1) {
    if (engine::Collider2D* collider = _collider2D.Get()) collider->SetEnabled(true);
    MoveToLayer(GetGameObject(), kTouchableLayer);
  }
}

void HostageFacade::DelayHit(float delay, engine::Vec2) { StartRoutine(Delay(delay)); }

engine::Routine HostageFacade::Delay(float delay) {
  co_await engine::Wait(delay);
  Launch(DeathCause::Explosion);
}

void HostageFacade::OnCollisionBegin(const engine::Collision2D& collision) {
  if (_isHit) return;
  // Only contacts of the hostage's own collider count, and never one with a
  // part of this hostage (its monster's bones, should a layer let them meet).
  if (collision.collider == nullptr || collision.collider != _collider2D.Get() || collision.gameObject == nullptr) return;
  if (collision.gameObject->IsChildOf(GetGameObject())) return;
  if (collision.gameObject->GetComponent<Bullet>() != nullptr) {
    // The count still holds the bullets before this one. At 0 the monster is released alive and
    // _isHit stays false, so later contacts are still handled; at 1 Launch makes it a ragdoll and
    // the count becomes 2.
    if (_hitCount <= 0) {
      StartRoutine(ActivateMonsterDelayed(false));
      if (HostagePet* pet = _pet.Get()) pet->Deactivate();
    } else {
      Launch(DeathCause::Bullet);
      ++_hitCount;
      return;  // Launch reported the loss
    }
    ++_hitCount;
    Report(DeathCause::Bullet);
    return;
  }
  Launch(DeathCause::Impact);
}

void HostageFacade::Launch(DeathCause cause) {
  // From here on OnCollisionBegin and FallWithPlank return at once.
  _isHit = true;
  StartRoutine(ActivateMonsterDelayed(true));
  if (HostagePet* pet = _pet.Get()) pet->Deactivate();
  Report(cause);
}

void HostageFacade::FallWithPlank() {
  if (_isHit) return;  // the collapse finds a rider once per collider
  Launch(DeathCause::Plank);
}

engine::Routine HostageFacade::ActivateMonsterDelayed(bool isRagdoll) {
  HostageMonster* monster = _monster.Get();
  if (monster == nullptr) co_return;
  // Activate plays the idle state and ActivateRagdoll the death state, so this order lets the
  // death state win.
  monster->Activate();
  monster->Hide();
  if (isRagdoll) monster->ActivateRagdoll();
  co_await engine::Wait(_monsterSpawnDelay);
  // Looked up again because the weak handle may have emptied during the wait. A second release
  // hides the monster anew: with a 0.5 s delay and releases at 0 and 0.7 s, it is shown at 0.5,
  // hidden at 0.7 and shown at 1.2.
  if (HostageMonster* shown = _monster.Get()) {
    shown->Show();
    if (HostageService* service = _hostageService.Get()) service->MonsterShown();
  }
}

void HostageFacade::Report(DeathCause cause) {
  if (HostageService* service = _hostageService.Get()) {
    service->KillHostage(cause);
  } else {
    engine::log::Warning("Hostage '{}' was struck but has no HostageService to report to", GetGameObject().Path());
  }
}

void HostageFacade::PlayIdleAnimation() {
  if (HostagePet* pet = _pet.Get()) pet->PlayIdle();
}

void HostageFacade::PlayFearAnimation() {
  if (HostagePet* pet = _pet.Get()) pet->PlayFear();
}

void HostageFacade::PlayWinAnimation() {
  if (HostagePet* pet = _pet.Get()) pet->PlayLevelCompleted();
}

void HostageFacade::PlayLoseAnimation() {
  if (HostagePet* pet = _pet.Get()) pet->PlayLevelFailed();
}

}  // namespace Tarvix
