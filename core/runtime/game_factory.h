#pragma once
// GameFactory: how scene code creates objects from templates. Copies go
// through the scene's injection container, so every Construct of the copy's
// components receives its collaborators before the copy is activated. Used
// for levels, characters, bullets, enemies and hostages.

#include "engine/scene/component.h"

#include <stdexcept>

namespace engine {
class Context;
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class GameFactory final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<GameFactory>& t);

  void Construct(engine::Context& container) { _container = &container; }

  // A copy of the template object, as a root of the scene or under `parent`.
  engine::GameObject& Create(const engine::GameObject& original, engine::GameObject* parent = nullptr);

  // A copy of the template component's object; returns the copy's component.
  template <class T>
  T& Create(const T& original, engine::GameObject* parent = nullptr) {
    return static_cast<T&>(CreateComponent(original, parent));
  }

 private:
  engine::Component& CreateComponent(const engine::Component& original, engine::GameObject* parent);
  engine::Context& Container() const;

  engine::Context* _container = nullptr;
};

}  // namespace Core
