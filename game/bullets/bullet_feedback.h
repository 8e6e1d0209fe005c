#pragma once
// BulletFeedback: what a flying bullet shows besides itself. A short trail
// (the line renderer `_trail`, a child of the bullet, through the bullet's
// last `_trailLength` frame positions, newest first) and, at each contact
// the bullet bounces off (what the bullet solves: no IHittable, or one that
// ricochets: the bullet's Bounced), a burst of `_sparkCount` sparks from the pool's shared "Sparks"
// particle system (a child of the bullet's parent), moved to the contact
// point first. The sparks live in the world, so the last bounce's sparks
// fly on after the bullet is gone.
//
// Drawing only, and deterministic: the trail reads positions the physics has
// already written, the sparks come from the particle system's own seeded
// generator, and nothing here touches a body.
//
// Who owns what: a component of the bullet template beside Bullet; the
// trail line is the bullet's, the sparks system is the pool's (weak handle).

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <vector>

namespace engine {
class LineRenderer;
class ParticleSystem;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class Bullet;

class BulletFeedback final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<BulletFeedback>& t);

  // World positions the trail runs through, newest first.
  const std::vector<engine::Vec2>& TrailPoints() const { return _points; }
  engine::ParticleSystem* Sparks();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnLateUpdate() override;

 private:
  void DrawTrail();
  void Spark(engine::Vec2 at);

  engine::Ref<engine::LineRenderer> _trail;
  int _trailLength = 6;
  int _sparkCount = 10;
  engine::Ref<engine::ParticleSystem> _sparks;
  engine::Ref<Bullet> _bullet;
  std::vector<engine::Vec2> _points;
  std::vector<engine::Vec3> _local;
};

}  // namespace Tarvix
