#pragma once
// Spawn points of a level tree: where the character, the enemies and the
// hostages appear. A point is only a position with a kind; the services that
// spawn read them. The box size and colour are authoring aids for editors
// and debug views (a solid box standing on the point) and do nothing in play.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "game/level/level_types.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Tarvix {

class Point : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<Point>& t);
  // The world position of the point's object.
  engine::Vec3 GetPosition() const;
  engine::Vec3 GizmosSize() const { return _gizmosSize; }
  engine::Color GizmosColor() const { return _gizmosColor; }

 protected:
  engine::Vec3 _gizmosSize{0.5f, 1.0f, 0.0f};    // metres: the marker box standing on the point
  engine::Color _gizmosColor{1.0f, 1.0f, 1.0f, 0.5f};
};

class CharacterPoint final : public Point {
 public:
  static void Describe(engine::TypeBuilder<CharacterPoint>& t);
  CharacterType Type = CharacterType::OneHand;
};

class EnemyPoint final : public Point {
 public:
  static void Describe(engine::TypeBuilder<EnemyPoint>& t);
  EnemyType GetEnemyType() const { return _enemyType; }

 private:
  EnemyType _enemyType = EnemyType::Red;
};

class HostagePoint final : public Point {
 public:
  static void Describe(engine::TypeBuilder<HostagePoint>& t);
  HostageType Type = HostageType::Panda;
};

}  // namespace Tarvix
