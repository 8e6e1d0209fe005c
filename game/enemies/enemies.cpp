/*
 * Spawns a level's enemies at its points and follows each from standing to falling or dying.
 * EnemiesService::Initialize gathers the points and must run before ConstructOld, which creates
 * the enemies. Each enemy then probes its footing in a routine, while strikes end in Launch. Both
 * paths release the ragdoll, raise an event that the flash or the voice listens to, and report to
 * the service, which signals the level and completes it when its list of living enemies runs
 * empty. A content check at the end finds points that could not spawn.
 */
#include "game/enemies/enemies.h"

#include "core/physics/ragdoll_service.h"
#include "core/runtime/game_factory.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/physics_world.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/time/routine.h"
#include "game/level/game_signals.h"
#include "game/level/level_service.h"
#include "game/level/points.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tarvix {

using Core::Yarnim::Scripts::Physics::RagdollService;

namespace {

// "Red", "Green".
std::string_view EnemyTypeName(EnemyType type) {
  // The switch has no default; a value outside the enumerators falls through to the text below.
  switch (type) {
    case EnemyType::Red: return "Red";
    case EnemyType::Green: return "Green";
  }
  return "(unknown)";
}

}  // namespace

unsigned LayerMaskOf(const std::vector<std::string>& layerNames) {
  unsigned mask = 0;
  for (const std::string& name : layerNames) {
    const int layer = engine::Layers::NameToLayer(name);
    // Unknown names add nothing, and the guard also avoids a shift by a negative count. Layers 1
    // and 3 give binary 1010, which is 10; an empty list gives 0.
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

// --- GroundedService -------------------------------------------------------

void GroundedService::Describe(engine::TypeBuilder<GroundedService>& t) {
  t.Field("_mask", &GroundedService::_mask)
      .Field("_raycastOrigin", &GroundedService::_raycastOrigin)
      .Field("_direction", &GroundedService::_direction);
}

bool GroundedService::IsGrounded() {
  const engine::Transform& origin = _raycastOrigin ? *_raycastOrigin : GetTransform();
  const engine::Vec3 at = origin.Position();
  // The vector's length doubles as the reach of the cast: {0, -2} sweeps 2 units along {0, -1}. A
  // zero vector skips the division and leaves a cast that goes nowhere.
  const float distance = std::hypot(_direction.x, _direction.y);
  const engine::Vec2 direction = distance > 0 ? engine::Vec2{_direction.x / distance, _direction.y / distance}
                                              : engine::Vec2{0, 0};
  auto& world = GetLoop().System<engine::PhysicsWorld>();
  // The names are turned into bits at the first probe and kept, so a later change to _mask has no
  // effect.
  if (!_maskResolved) {
    _maskBits = LayerMaskOf(_mask);
    _maskResolved = true;
  }
  return world.BoxCastHits({at.x, at.y}, {1.0f, 1.0f}, 0.0f, direction, distance, _maskBits, _probe);
}

// --- RagdollEnemy ----------------------------------------------------------

void RagdollEnemy::Describe(engine::TypeBuilder<RagdollEnemy>& t) {
  t.Field("_bulletDurabilityDecrease", &RagdollEnemy::_bulletDurabilityDecrease)
      .Range(0, 20)
      .Field("_ragdoll", &RagdollEnemy::_ragdoll)
      .Field("_grounded", &RagdollEnemy::_grounded);
}

RagdollService* RagdollEnemy::Ragdoll() const { return _ragdoll.Get(); }

void RagdollEnemy::Initialize() {
  // A missing ragdoll is logged but not fatal: the enemy can still die and be counted, since every
  // later use tests the handle.
  if (_ragdoll) {
    _ragdoll->Initialize();
  } else {
    engine::log::Error("RagdollEnemy '{}' has no ragdoll switch: its body is never released", GetGameObject().Path());
  }
  // The services receive this enemy before the footing routine starts, so what they add to Died
  // and Fell is in place before either can be raised from it.
  for (IEnemyService* service : GetGameObject().GetComponentsInChildren<IEnemyService>()) service->Initialize(*this);
  StartRoutine(CheckGrounded());
}

void RagdollEnemy::SetPosition(engine::Vec3 position) { GetTransform().SetPosition(position); }

void RagdollEnemy::RideBy(engine::Vec3 step) {
  // Once the ragdoll is released the physics moves the body, so a carried step no longer applies.
  if (_isDead || _fallen) return;
  GetTransform().SetPosition(GetTransform().Position() + step);
}

void RagdollEnemy::Construct(EnemiesService& enemiesService) { _enemiesService = &enemiesService; }

// Each call starts its own routine, so several blasts can be pending at once; the first to run out
// kills and the rest end at Launch's _isDead test.
void RagdollEnemy::DelayHit(float delay, engine::Vec2 velocity) { StartRoutine(Delay(delay, velocity)); }

engine::Routine RagdollEnemy::Delay(float delay, engine::Vec2 velocity) {
  co_await engine::Wait(delay);
  // An enemy killed by something else during the wait keeps that first cause.
  Launch(velocity, DeathCause::Explosion);
}

engine::Routine RagdollEnemy::CheckGrounded() {
  // The first probe runs after the spawn has placed the enemy.
  co_await engine::EndOfFrame();
  // Without a probe the enemy simply stands until it is killed.
  if (!_grounded) co_return;
  while (!_isDead && _grounded && _grounded->IsGrounded()) co_await engine::NextFrame();
  // The loop ends either by death or by lost footing, and only the second counts as a fall. A
  // fallen enemy is not dead: it stays in the service's list, and a later Launch can still kill
  // it.
  _fallen = !_isDead;
  if (_ragdoll) _ragdoll->SetPhysical(true);
  // Listeners on the enemy hear of the fall before the level does.
  if (!_isDead) Fell.Raise();
  if (!_isDead && _enemiesService) _enemiesService->EnemyFell(*this);
}

void RagdollEnemy::Launch(engine::Vec2 /*launchVelocity*/, DeathCause cause) {
  // Later strikes on a dead enemy stop here, so they neither report nor raise Died again.
  if (_isDead) return;
  // The level may be completed here, before the body goes limp.
  if (_enemiesService) _enemiesService->EnemyDied(*this, cause);
  if (_ragdoll) _ragdoll->SetPhysical(true);
  // Set before Died is raised, so listeners find the enemy already dead and its body released. It
  // also ends the footing loop at its next test.
  _isDead = true;
  Died.Raise(cause);
}

// --- EnemyHitFlash -----------------------------------------------------------

void EnemyHitFlash::Describe(engine::TypeBuilder<EnemyHitFlash>& t) {
  t.Field("_flashColor", &EnemyHitFlash::_flashColor).Field("_flashDuration", &EnemyHitFlash::_flashDuration);
}

void EnemyHitFlash::Initialize(RagdollEnemy& facade) {
  // The event outlives no promise about this component, so the handler captures a weak handle and
  // does nothing once the component is gone.
  const engine::Ref<EnemyHitFlash> self(this);
  facade.Died.Add([self](DeathCause) {
    if (EnemyHitFlash* flash = self.Get()) flash->Flash();
  });
}

void EnemyHitFlash::Flash() {
  // A filled list means a flash is still running. Starting another would record the tinted colours
  // as the originals, and Restore would then leave the tint in place.
  if (!_tinted.empty()) return;
  for (engine::SpriteRenderer* sprite : GetGameObject().GetComponentsInChildren<engine::SpriteRenderer>()) {
    _tinted.push_back({sprite, sprite->GetColor()});
    const engine::Color c = sprite->GetColor();
    // The flash multiplies the sprite's own colour and keeps its alpha: {1, 0.5, 0.5} over {0.8,
    // 0.8, 0.8} gives {0.8, 0.4, 0.4}.
    sprite->SetColor({_flashColor.r * c.r, _flashColor.g * c.g, _flashColor.b * c.b, c.a});
  }
  StartRoutine(Restore());
}

engine::Routine EnemyHitFlash::Restore() {
  co_await engine::Wait(_flashDuration);
  for (const Tinted& t : _tinted) {
    // A sprite destroyed during the wait is skipped.
    if (engine::SpriteRenderer* sprite = t.sprite.Get()) sprite->SetColor(t.color);
  }
  // Emptying the list is what lets Flash run again.
  _tinted.clear();
}

// --- EnemyVoice ------------------------------------------------------------

void EnemyVoice::Describe(engine::TypeBuilder<EnemyVoice>& t) {
  t.Field("_taunts", &EnemyVoice::_taunts)
      .Field("_fears", &EnemyVoice::_fears)
      .Field("_minTauntInterval", &EnemyVoice::_minTauntInterval)
      .Field("_maxTauntInterval", &EnemyVoice::_maxTauntInterval)
      .Field("_fearRadius", &EnemyVoice::_fearRadius);
}

void EnemyVoice::Initialize(RagdollEnemy& facade) {
  _enemy = &facade;
  _animator = facade.GetGameObject().GetComponent<engine::Animator>();
  _silent = false;
  _bulletNear = false;
  // Looked up once; a negative result, for a project without that layer, turns the fear reaction
  // off in OnUpdate.
  _bulletLayer = engine::Layers::NameToLayer("Bullet");
  const engine::Vec3 at = facade.GetTransform().Position();
  std::uint32_t x = 0, y = 0;
  std::memcpy(&x, &at.x, sizeof x);
  std::memcpy(&y, &at.y, sizeof y);
  _random = engine::random::CurrentSeed() ^ (static_cast<std::uint64_t>(x) << 32 | y) ^ 0x5EED5EED5EED5EEDull;
  const engine::Ref<EnemyVoice> self(this);
  facade.Died.Add([self](DeathCause) {
    EnemyVoice* voice = self.Get();
    if (voice == nullptr) return;
    // Silence stops taunts and fears, which go through Set. PlayState does not test it, so the
    // death state still plays, even after a fall has already silenced the voice.
    voice->_silent = true;
    voice->PlayState("dead");
  });
  facade.Fell.Add([self] {
    EnemyVoice* voice = self.Get();
    if (voice == nullptr) return;
    voice->_silent = true;
    voice->PlayState("scream");
  });
  // Without taunts no routine runs, but fears and the death and fall states still work.
  if (!_taunts.empty()) StartRoutine(Taunts());
}

void EnemyVoice::PlayState(std::string_view state) {
  engine::Animator* animator = _animator.Get();
  const engine::AnimatorController* controller = animator != nullptr ? animator->Controller() : nullptr;
  // An enemy without an animator or controller stays mute without an error.
  if (controller == nullptr) return;
  const std::int32_t hash = engine::StringToHash(state);
  // The voice's states are on a layer of their own, above the body's idle.
  for (int layer = 0; layer < animator->LayerCount(); ++layer) {
    // The first layer that has the state plays it; if none has it, nothing changes.
    if (controller->FindState(layer, hash) >= 0) {
      animator->Play(hash, layer);
      return;
    }
  }
}

// splitmix64: small, fast and the same on every compiler.
std::uint64_t EnemyVoice::Next() {
  // The state lives in this component, so drawing from it leaves the engine's shared random
  // sequence untouched. Unsigned arithmetic wraps, which the mixing relies on.
  std::uint64_t z = (_random += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float EnemyVoice::Between(float min, float max) {
  // Keeps the top 24 bits, which a float holds exactly, so unit runs from 0 up to
  // 16777215/16777216 and does not reach 1. Between(4, 10) with a unit of 0.5 gives 7.
  const float unit = static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24);
  return min + (max - min) * unit;
}

void EnemyVoice::Set(const std::vector<std::string>& triggers) {
  engine::Animator* animator = _animator.Get();
  // The empty test also protects the modulo below from a division by zero.
  if (animator == nullptr || triggers.empty() || _silent) return;
  animator->SetTrigger(triggers[static_cast<std::size_t>(Next() % triggers.size())]);
}

engine::Routine EnemyVoice::Taunts() {
  while (!_silent) {
    // A voice silenced during this wait still wakes once; Set then refuses the trigger and the
    // loop ends.
    co_await engine::Wait(Between(_minTauntInterval, _maxTauntInterval));
    Set(_taunts);
  }
}

void EnemyVoice::OnUpdate() {
  if (_silent || _fears.empty() || !_enemy) return;
  const int bulletLayer = _bulletLayer;
  if (bulletLayer < 0) return;
  const engine::Vec3 at = GetTransform().Position();
  // Only the number of hits matters, so four slots are enough and the colliders themselves are not
  // read.
  std::array<engine::Collider2D*, 4> found{};
  const int near = GetLoop().System<engine::PhysicsWorld>().OverlapCircle({at.x, at.y + 1.0f}, _fearRadius, found,
                                                                          1u << static_cast<unsigned>(bulletLayer));
  const bool bulletNear = near > 0;
  // Reacts to the change from no bullet to some, not to each bullet. Counts of 0, 1, 2, 0, 1 on
  // successive frames call Set at the second and the fifth.
  if (bulletNear && !_bulletNear) Set(_fears);
  _bulletNear = bulletNear;
}

// --- EnemiesService --------------------------------------------------------

void EnemiesService::Variant::Describe(engine::TypeBuilder<Variant>& t) {
  t.Field("Type", &Variant::Type).Field("LeftSided", &Variant::LeftSided).Field("RightSided", &Variant::RightSided);
}

void EnemiesService::Describe(engine::TypeBuilder<EnemiesService>& t) {
  t.Field("_enemiesList", &EnemiesService::_enemiesList).Construct(&EnemiesService::Construct);
}

void EnemiesService::Construct(Core::GameFactory& gameFactory) { _gameFactory = &gameFactory; }

void EnemiesService::Initialize() {
  // Both lists start afresh, so running this again drops the points and enemies of an earlier
  // setup.
  _points.clear();
  for (EnemyPoint* point : GetGameObject().GetComponentsInChildren<EnemyPoint>(true)) _points.emplace_back(point);
  _enemies.clear();
}

const EnemiesService::Variant* EnemiesService::FindVariant(EnemyType type) const {
  const Variant* found = nullptr;
  for (const Variant& v : _enemiesList) {
    if (v.Type == type) found = &v;  // the last match counts
  }
  return found;
}

void EnemiesService::ConstructOld(LevelService& levelService) {
  _levelService = &levelService;
  const ICharacter* character = levelService.GetCharacter();
  if (character == nullptr) {
    engine::log::Warning("EnemiesService '{}': the level has no character; enemies face as if it stood at x = 0",
                         GetGameObject().Path());
  }
  const float characterX = character != nullptr ? character->Position().x : 0.0f;
  // Checked before the loop, so this is logged once rather than for each point.
  if (!_gameFactory) {
    engine::log::Error("EnemiesService '{}' was never injected with a GameFactory: no enemy spawns",
                       GetGameObject().Path());
    return;
  }
  for (const engine::Ref<EnemyPoint>& pointRef : _points) {
    EnemyPoint* point = pointRef.Get();
    if (point == nullptr) continue;
    const Variant* variant = FindVariant(point->GetEnemyType());
    const engine::Vec3 at = point->GetPosition();
    // The template faces the character: with the character at x = 2, a point at -3 takes the
    // right-sided one and a point at 5 the left-sided one. The comparison is strict, so a point
    // exactly at 2 is left-sided too.
    const engine::Ref<RagdollEnemy>& templ =
        variant == nullptr ? engine::Ref<RagdollEnemy>() : (at.x < characterX ? variant->RightSided : variant->LeftSided);
    // Covers both a type without a variant and a variant lacking the side needed; only this point
    // is skipped.
    if (!templ) {
      engine::log::Error("EnemiesService '{}': enemy point '{}' of type {} has no {}; no enemy spawns there",
                         GetGameObject().Path(), point->GetGameObject().Path(), EnemyTypeName(point->GetEnemyType()),
                         variant == nullptr ? "variant" : (at.x < characterX ? "right-sided template" : "left-sided template"));
      continue;
    }
    RagdollEnemy& enemy = _gameFactory->Create(*templ, &GetGameObject());
    enemy.Initialize();  // its first footing probe waits for the end of the frame
    enemy.SetPosition(at);
    // Without this handle the enemy would still raise its own events, but neither its fall nor its
    // death would reach the level.
    enemy.Construct(*this);
    // This list is the count of the living: the level completes when EnemyDied empties it.
    _enemies.emplace_back(&enemy);
  }
}

void EnemiesService::EnemyDied(RagdollEnemy& enemy, DeathCause cause) {
  auto it = std::find_if(_enemies.begin(), _enemies.end(), [&](const auto& e) { return e.Get() == &enemy; });
  if (it == _enemies.end()) return;  // not one of ours, or reported already
  // Removed before the count is sent, so with three alive the signal for one death says 2. Removal
  // also makes a second report for the same enemy return above.
  _enemies.erase(it);
  // Stale references (enemies destroyed with their objects) are not alive either.
  std::erase_if(_enemies, [](const auto& e) { return !e; });
  if (LevelService* level = _levelService.Get()) {
    if (GameSignals* signals = level->Signals()) {
      signals->EnemyDiedOf(static_cast<std::int32_t>(_enemies.size()), std::string(DeathCauseName(cause)));
    }
    // The signal for the last death, with a count of 0, goes out before the level completes.
    if (_enemies.empty()) level->CompleteLevel();
  }
}

void EnemiesService::EnemyFell(RagdollEnemy&) {
  if (LevelService* level = _levelService.Get()) {
    // A fall is only signalled. The enemy stays in the list, so falling alone does not complete
    // the level.
    if (GameSignals* signals = level->Signals()) signals->EnemyFell();
  }
}

// --- Content check ---------------------------------------------------------

std::string JsonPointerBelow(const engine::GameObject& root, const engine::Component& component) {
  // The pointer is built from the inside out: first the component's index on its owner, then one
  // child step put in front for each object up to the root. Component 2 on child 0 of the root's
  // child 3 gives "/children/3/children/0/components/2"; a component on the root itself has no
  // child steps.
  const engine::GameObject& owner = component.GetGameObject();
  std::string pointer;
  const auto& components = owner.Components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (components[i].get() == &component) pointer = "/components/" + std::to_string(i);
  }
  // Stops at the root or at an object without a parent, so a component outside the root's tree
  // does not run past the top.
  for (const engine::GameObject* o = &owner; o != &root && o->Parent() != nullptr; o = o->Parent()) {
    pointer = "/children/" + std::to_string(o->SiblingIndex()) + pointer;
  }
  return pointer;
}

void CheckEnemyPoints(const engine::GameObject& root, std::string_view file) {
  for (const EnemiesService* service : root.GetComponentsInChildren<EnemiesService>(true)) {
    // Points are searched below each service's own object, the same reach that Initialize uses for
    // spawning.
    for (const EnemyPoint* point : service->GetGameObject().GetComponentsInChildren<EnemyPoint>(true)) {
      const EnemyType type = point->GetEnemyType();
      const EnemiesService::Variant* variant = nullptr;
      for (const EnemiesService::Variant& v : service->Variants()) {
        if (v.Type == type) variant = &v;  // the last match counts, as when spawning
      }
      std::string problem;
      if (variant == nullptr) {
        problem = "has no variant";
      } else if (!variant->LeftSided || !variant->RightSided) {
        problem = "has a variant without both its left-sided and right-sided templates";
      }
      if (!problem.empty()) {
        // Throwing ends the check at the first bad point, so several mistakes show up one run at a
        // time.
        throw engine::ContentError(std::string(file), JsonPointerBelow(root, *point) + "/_enemyType",
                                   "an enemy type with a variant, but the point '" + point->GetGameObject().Name() +
                                       "' of type " + std::string(EnemyTypeName(type)) + " " + problem +
                                       " in the EnemiesService on '" + service->GetGameObject().Name() + "'");
      }
    }
  }
}

}  // namespace Tarvix
