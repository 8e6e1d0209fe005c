#include "core/runtime/game_factory.h"

#include "engine/data/registry.h"
#include "engine/inject/context.h"

namespace Core {

void GameFactory::Describe(engine::TypeBuilder<GameFactory>& t) { t.Construct(&GameFactory::Construct); }

engine::Context& GameFactory::Container() const {
  // Every scene that creates objects binds its factory; one that was never
  // injected would copy templates whose Constructs never ran.
  if (_container == nullptr) {
    throw std::logic_error("GameFactory on '" + GetGameObject().Path() +
                           "' was never injected: bind it in the scene's installer");
  }
  return *_container;
}

engine::GameObject& GameFactory::Create(const engine::GameObject& original, engine::GameObject* parent) {
  return Container().Instantiate(original, parent);
}

engine::Component& GameFactory::CreateComponent(const engine::Component& original, engine::GameObject* parent) {
  return Container().InstantiateComponent(original, parent);
}

}  // namespace Core
