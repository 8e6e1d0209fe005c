#pragma once
// CharacterService: one per level tree. Creates the level's character from
// one of its templates (picked at random) at the level's CharacterPoint,
// hands it to the player input and enables the input after the character's
// start delay (real time).
//
// Who owns what: the character is a child of the service's object and dies
// with the level; the start-delay routine runs on the service and ends with
// it. The input is the game scene's and is held weakly.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/time/routine.h"
#include "game/level/level_collaborators.h"

#include <vector>

namespace Core {
class GameFactory;
}
namespace engine {
template <class T>
class TypeBuilder;
}

namespace Tarvix {

class Character;
class CharacterPoint;

class CharacterService final : public engine::Component, public ICharacterService {
 public:
  static void Describe(engine::TypeBuilder<CharacterService>& t);

  void Construct(Core::GameFactory& gameFactory);
  void CreateCharacter(LevelService& levelService, IBulletsPool* bulletsPool, IPlayerInput* input) override;
  ICharacter* CurrentCharacter() const override;
  Character* GetCharacter() const { return _currentCharacter.Get(); }
  engine::Routine StartDelay(float time, engine::Ref<IPlayerInput> input);

 private:
  std::vector<engine::Ref<Character>> _characterTemplates;
  engine::Ref<Core::GameFactory> _gameFactory;
  engine::Ref<CharacterPoint> _characterPoint;
  engine::Ref<Character> _currentCharacter;
};

}  // namespace Tarvix
