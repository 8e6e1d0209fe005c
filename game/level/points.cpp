/*
 * Binds the spawn points' fields to the names that templates spell, each kind inheriting the base
 * marker fields, and reads a point's position afresh from its object's transform, so a moved
 * object gives its new place.
 */
#include "game/level/points.h"

#include "engine/data/registry.h"
#include "engine/scene/transform.h"

namespace Tarvix {

void Point::Describe(engine::TypeBuilder<Point>& t) {
  t.Field("_gizmosSize", &Point::_gizmosSize).Field("_gizmosColor", &Point::_gizmosColor);
}

engine::Vec3 Point::GetPosition() const { return GetTransform().Position(); }

void CharacterPoint::Describe(engine::TypeBuilder<CharacterPoint>& t) {
  t.Inherit<Point>().Field("Type", &CharacterPoint::Type);
}

void EnemyPoint::Describe(engine::TypeBuilder<EnemyPoint>& t) {
  t.Inherit<Point>().Field("_enemyType", &EnemyPoint::_enemyType);
}

void HostagePoint::Describe(engine::TypeBuilder<HostagePoint>& t) {
  t.Inherit<Point>().Field("Type", &HostagePoint::Type);
}

}  // namespace Tarvix
