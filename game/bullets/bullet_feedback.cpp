/*
 * Draws what trails and bursts from a flying bullet. Each late update puts the current position at
 * the front of a bounded list and hands that list, converted to local space, to the line renderer.
 * Bounces come in separately, through a handler added to the bullet's event on creation, and
 * become sparks.
 */
#include "game/bullets/bullet_feedback.h"

#include "engine/data/registry.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "game/bullets/bullet.h"

#include <algorithm>

namespace Tarvix {

void BulletFeedback::Describe(engine::TypeBuilder<BulletFeedback>& t) {
  t.Field("_trail", &BulletFeedback::_trail)
      .Field("_trailLength", &BulletFeedback::_trailLength)
      .Field("_sparkCount", &BulletFeedback::_sparkCount);
}

void BulletFeedback::OnCreate() {
  _bullet = GetGameObject().GetComponent<Bullet>();
  if (Bullet* bullet = _bullet.Get()) {
    // The handler holds a weak handle, so a bounce raised after this component is gone does
    // nothing.
    bullet->Bounced.Add([self = engine::Ref<BulletFeedback>(this)](engine::Vec2 at) {
      if (BulletFeedback* f = self.Get()) f->Spark(at);
    });
  }
}

void BulletFeedback::OnEnable() {
  // Points kept from an earlier flight would join the new trail to the old place.
  _points.clear();
  DrawTrail();
}

engine::ParticleSystem* BulletFeedback::Sparks() {
  // The search repeats while the handle is empty, then the found system is reused.
  if (!_sparks) {
    if (const engine::Transform* parent = GetTransform().Parent()) {
      for (const auto& child : parent->GetGameObject().Children()) {
        if (child->Name() != "Sparks") continue;
        _sparks = child->GetComponent<engine::ParticleSystem>();
        break;
      }
    }
  }
  return _sparks.Get();
}

void BulletFeedback::OnLateUpdate() {
  const Bullet* bullet = _bullet.Get();
  if (bullet == nullptr || !bullet->IsFlying()) {
    // The emptied line is sent once; later idle frames find no points and skip the redraw.
    if (!_points.empty()) {
      _points.clear();
      DrawTrail();
    }
    return;
  }
  const engine::Vec3 at = GetTransform().Position();
  _points.insert(_points.begin(), engine::Vec2{at.x, at.y});
  // With a length of 6 the seventh point pushes out the oldest. A length of 0 or less still keeps
  // one point, which draws nothing.
  if (static_cast<int>(_points.size()) > std::max(1, _trailLength)) _points.pop_back();
  DrawTrail();
}

void BulletFeedback::DrawTrail() {
  engine::LineRenderer* trail = _trail.Get();
  if (trail == nullptr) return;
  _local.clear();
  const engine::Transform& t = trail->GetTransform();
  // The stored points are world positions, so they are converted afresh each time, as the line's
  // transform may have moved or turned since.
  for (const engine::Vec2& p : _points) _local.push_back(t.InverseTransformPoint({p.x, p.y, 0}));
  trail->SetPositions(_local);  // fewer than two points draw nothing
}

void BulletFeedback::Spark(engine::Vec2 at) {
  engine::ParticleSystem* sparks = _sparkCount > 0 ? Sparks() : nullptr;
  if (sparks == nullptr) return;
  sparks->GetTransform().SetPosition({at.x, at.y, 0});
  sparks->Emit(_sparkCount);
}

}  // namespace Tarvix
