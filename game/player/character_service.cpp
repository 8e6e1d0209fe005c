/*
 * Makes a character from a random template under this object, wires it to the level and the pool,
 * then hands it to the input. The factory must have arrived through Construct before
 * CreateCharacter is called. The character is fully set up before the input can send it a command,
 * and the input stays disabled until a routine started last enables it.
 */
#include "game/player/character_service.h"

#include "core/runtime/game_factory.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "game/bullets/bullets_pool.h"
#include "game/level/level_service.h"
#include "game/level/points.h"
#include "game/player/character.h"

namespace Tarvix {

void CharacterService::Describe(engine::TypeBuilder<CharacterService>& t) {
  t.Field("_characterTemplates", &CharacterService::_characterTemplates).Construct(&CharacterService::Construct);
}

void CharacterService::Construct(Core::GameFactory& gameFactory) { _gameFactory = &gameFactory; }

ICharacter* CharacterService::CurrentCharacter() const { return _currentCharacter.Get(); }

void CharacterService::CreateCharacter(LevelService& levelService, IBulletsPool* bulletsPool, IPlayerInput* input) {
  _characterPoint = GetGameObject().GetComponentInChildren<CharacterPoint>();
  CharacterPoint* point = _characterPoint.Get();
  Core::GameFactory* factory = _gameFactory.Get();
  if (point == nullptr || factory == nullptr || _characterTemplates.empty()) {
    engine::log::Error("CharacterService on '{}' needs a CharacterPoint in its tree, a factory and a template; "
                       "the level has no character",
                       GetGameObject().Path());
    return;
  }
  const int index = engine::random::Range(0, static_cast<int>(_characterTemplates.size()));
  const Character* original = _characterTemplates[static_cast<std::size_t>(index)].Get();
  if (original == nullptr) {
    engine::log::Error("CharacterService on '{}': character template {} is missing", GetGameObject().Path(), index);
    return;
  }
  Character& character = factory->Create(*original, &GetGameObject());
  _currentCharacter = &character;
  const engine::Vec3 at = point->GetPosition();
  character.Construct(levelService, bulletsPool, {at.x, at.y});
  character.Initialize();
  character.SetHandSelection(point->Type);
  // Without an input the character still exists and is the current one; it just receives no
  // commands from here.
  if (input == nullptr) return;
  input->Construct(&character);
  // Presses are ignored from here until StartDelay enables the input. The start length is 0.0
  // seconds, yet enabling still goes through the routine.
  input->ChangeState(InputState::Disable);
  StartRoutine(StartDelay(character.GetStartAnimationLength(), input));
}

// The handle is taken by value, so the suspended routine keeps its own copy; it is resolved again
// after the wait because the input may be gone by then.
engine::Routine CharacterService::StartDelay(float time, engine::Ref<IPlayerInput> input) {
  co_await engine::WaitRealtime(time);
  if (IPlayerInput* live = input.Get()) live->ChangeState(InputState::Enable);
}

}  // namespace Tarvix
