/*
 * Turns a world point under the finger into a laser, a crosshair and frightened units, with the
 * pose of the one-hand and two-hand characters on top. Initialize comes first: it records the
 * authored laser points and rest rotations that later steps rely on. Each aiming step turns the
 * laser, places the crosshair, cuts the drawn lines at the bullet's first obstacle and then casts
 * a second ray for units. Both rays fill the same _hitBuffer, so one result must be used up before
 * the next cast. _lastAimedUnits carries the aimed units from step to step, so animations start
 * only on a change.
 */
#include "game/aiming/character_views.h"

#include "engine/anim/skeleton_component.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"
#include "engine/render/line_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/transform.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/rigidbody2d.h"
#include "game/aiming/aim_point.h"
#include "game/audio/character_audio_facade.h"
#include "game/combat/fearful_unit.h"
#include "game/combat/hittable.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace Tarvix {
namespace {

// `unit` is live; an entry matches when it is the same address and still alive
// (so a new unit made where a destroyed one lay is not taken for it).
bool Holds(const std::vector<AimedUnit>& units, const IFearfulUnit* unit) {
  return std::any_of(units.begin(), units.end(), [&](const AimedUnit& a) { return a.unit == unit && a.ref; });
}

// The same units in the same order. Handles are compared, not addresses, so
// a unit made where a destroyed one lay is not taken for it.
bool SameUnits(const std::vector<AimedUnit>& current, const std::vector<AimedUnit>& last) {
  // Both ends are passed, so lists of different length are unequal and two empty lists are equal.
  // A mere change of order counts as different, which costs a full pass but starts no animation.
  return std::equal(current.begin(), current.end(), last.begin(), last.end(),
                    [](const AimedUnit& a, const AimedUnit& b) { return a.ref.Handle() == b.ref.Handle(); });
}

}  // namespace

// --- CharacterBaseView --------------------------------------------------------

template <class Self>
void CharacterBaseView::Describe(engine::TypeBuilder<Self>& t) {
  t.Field("_linePoint", &CharacterBaseView::_linePoint)
      .Field("_aimable", &CharacterBaseView::_aimable)
      .Field("_lineRenderer", &CharacterBaseView::_lineRenderer)
      .Field("_aimPoint", &CharacterBaseView::_aimPoint)
      .Field("_audioFacade", &CharacterBaseView::_audioFacade)
      .Field("_impactMark", &CharacterBaseView::_impactMark)
      .Field("_aimGuide", &CharacterBaseView::_aimGuide);
}

void CharacterBaseView::Activate() { SetEnabled(true); }
void CharacterBaseView::Deactivate() { SetEnabled(false); }

void CharacterBaseView::Initialize() {
  if (AimPoint* aim = _aimPoint.Get()) aim->Initialize();
  _lastAimedUnits.clear();
  // Room for one unit per hit in both lists, so the swaps in RaycastUnits go on without allocating
  // while the player aims.
  _lastAimedUnits.reserve(_hitBufferSize);
  _currentUnits.reserve(_hitBufferSize);
  // Must run while the lines still have their authored ends, because LayLaser overwrites point 1.
  CollectLaserLines();
  ShowLaserParts(false);
}

// Records start and end of the lines at or below the laser's object. The first one kept serves as
// the main line in LayLaser, Aiming and SetCrosshairPosition, so the order of the list matters.
void CharacterBaseView::CollectLaserLines() {
  _laserLines.clear();
  engine::LineRenderer* laser = _lineRenderer.Get();
  if (laser == nullptr) return;
  const engine::GameObject* guide = _aimGuide.Get();
  std::vector<engine::LineRenderer*> lines;
  laser->GetGameObject().GetComponentsInChildren(lines, true);
  for (engine::LineRenderer* line : lines) {
    bool inGuide = false;
    // The walk starts at the line's own object, so a line on the guide itself is left out as well
    // as those below it. Guide lines follow the reflection and must not be cut with the laser.
    for (const engine::Transform* t = &line->GetTransform(); t != nullptr && guide != nullptr; t = t->Parent()) {
      if (&t->GetGameObject() == guide) inGuide = true;
    }
    if (inGuide || line->PositionCount() < 2) continue;
    _laserLines.push_back({line, line->GetPosition(0), line->GetPosition(1)});
  }
}

// The layers a bullet collides with, limited to the default raycast layers, so the drawn laser
// stops where a bullet would. With no layer of that name the fear ray's mask stands in.
unsigned CharacterBaseView::BulletMask() const {
  const int bullet = engine::Layers::NameToLayer("Bullet");
  return bullet >= 0 ? engine::CollisionMatrix::CollisionMask(bullet) & engine::kDefaultRaycastLayers
                     : FearRayMask();
}

void CharacterBaseView::ShowLaserParts(bool hit) {
  if (engine::GameObject* mark = _impactMark.Get()) {
    if (mark->ActiveSelf() != hit) mark->SetActive(hit);
  }
  if (engine::GameObject* guide = _aimGuide.Get()) {
    const bool show = hit && _showGuide;
    if (guide->ActiveSelf() != show) guide->SetActive(show);
  }
}

// Casts along the main line at its authored length and shortens all laser lines by the same
// fraction. It measures from the stored points, not the drawn ones; otherwise a cut laser could
// never grow back when the obstacle is gone.
void CharacterBaseView::LayLaser() {
  engine::LineRenderer* laser = _lineRenderer.Get();
  if (laser == nullptr || _laserLines.empty()) return;
  const engine::Transform& t = laser->GetTransform();
  const LaserLine& main = _laserLines.front();
  const engine::Vec3 s3 = t.TransformPoint(main.start);
  const engine::Vec3 e3 = t.TransformPoint(main.end);
  const engine::Vec2 s{s3.x, s3.y};
  const engine::Vec2 toEnd = engine::Vec2{e3.x, e3.y} - s;
  const float reach = glm::length(toEnd);
  // Too short to have a direction; dividing by it would give garbage, so lines and marks stay as
  // they were.
  if (reach <= 1e-6f) return;
  const engine::Vec2 d = toEnd / reach;
  const int count =
      GetLoop().System<engine::PhysicsWorld>().Raycast(s, d, _hitBuffer, reach, BulletMask());
  float distance = reach;
  _laserHit = false;
  for (int i = 0; i < count; ++i) {
    const engine::RaycastHit2D& hit = _hitBuffer[static_cast<std::size_t>(i)];
    if (!hit) break;
    // The body's object is preferred, so a hittable is found even when the struck collider sits on
    // another object of the same body.
    const engine::GameObject& struck =
        hit.rigidbody != nullptr ? hit.rigidbody->GetGameObject() : hit.collider->GetGameObject();
    if (const IHittable* hittable = struck.GetComponent<IHittable>(); hittable != nullptr && !hittable->IsRicocheting()) {
      continue;  // the bullet flies on through it
    }
    distance = hit.distance;
    _laserHit = true;
    const engine::Vec2 n = hit.normal;
    // Mirrors the direction about the surface normal: d (0.6, -0.8) on a floor with n (0, 1) has
    // dot -0.8 and gives (0.6, 0.8).
    _reflection = d - 2.0f * glm::dot(d, n) * n;
    break;
  }
  _laserEnd = s + d * distance;
  // A share of the length rather than a distance, so it holds in each line's local units. A hit at
  // 4 of a reach of 10 gives 0.4, and a line from x 0 to x 5 is drawn to x 2.
  const float fraction = distance / reach;
  for (const LaserLine& l : _laserLines) {
    if (engine::LineRenderer* line = l.line.Get()) line->SetPosition(1, l.start + (l.end - l.start) * fraction);
  }
  ShowLaserParts(_laserHit);
  if (!_laserHit) return;
  if (engine::GameObject* mark = _impactMark.Get()) mark->GetTransform().SetPosition({_laserEnd.x, _laserEnd.y, 0});
  if (engine::GameObject* guide = _aimGuide.Get(); guide != nullptr && _showGuide) {
    guide->GetTransform().SetPosition({_laserEnd.x, _laserEnd.y, 0});
    // Turns the guide's right axis along the reflection; a reflection of (0, 1) gives 90 degrees.
    guide->GetTransform().SetRotation(std::atan2(_reflection.y, _reflection.x) * engine::kRadToDeg);
  }
}

engine::LineRenderer* CharacterBaseView::Laser() const { return _lineRenderer.Get(); }
AimPoint* CharacterBaseView::Crosshair() const { return _aimPoint.Get(); }
// Falls back to the view's own object and so is never null; Aiming uses the result without a
// check.
engine::GameObject* CharacterBaseView::Pivot() const {
  engine::GameObject* pivot = _aimable.Get();
  return pivot != nullptr ? pivot : &GetGameObject();
}

engine::Vec3 CharacterBaseView::LaserPosition() const {
  const engine::LineRenderer* laser = _lineRenderer.Get();
  return laser != nullptr ? laser->GetTransform().Position() : GetTransform().Position();
}

engine::Vec3 CharacterBaseView::LaserDirection() const {
  const engine::LineRenderer* laser = _lineRenderer.Get();
  const engine::Vec2 right = laser != nullptr ? laser->GetTransform().Right() : GetTransform().Right();
  return {right.x, right.y, 0.0f};
}

// Takes the Character layer's bit out of the default mask. A hit there without a fearful unit
// would end the walk in GetAllRaycastUnits before it reached anyone.
unsigned CharacterBaseView::FearRayMask() const {
  const int own = engine::Layers::NameToLayer("Character");
  return own >= 0 ? engine::kDefaultRaycastLayers & ~(1u << own) : engine::kDefaultRaycastLayers;
}

void CharacterBaseView::ActivateAiming() {
  if (AimPoint* aim = _aimPoint.Get()) aim->Show();
  if (engine::LineRenderer* laser = _lineRenderer.Get()) laser->GetGameObject().SetActive(true);
}

// Calms whoever was under aim and forgets them, so the next aim starts from an empty list and
// frightens its units anew.
void CharacterBaseView::DeactivateAiming() {
  if (AimPoint* aim = _aimPoint.Get()) aim->Hide();
  if (engine::LineRenderer* laser = _lineRenderer.Get()) laser->GetGameObject().SetActive(false);
  if (_lastAimedUnits.empty()) return;
  for (const AimedUnit& unit : _lastAimedUnits) {
    if (IFearfulUnit* u = unit.Get()) u->PlayIdleAnimation();
  }
  _lastAimedUnits.clear();
}

// The angle is measured from the pivot, while the laser is drawn from the muzzle. With the pivot
// at (1, 1) and the finger at (1, 4), atan2(3, 0) gives 90 degrees. Without a laser nothing
// further happens, neither crosshair nor fear.
void CharacterBaseView::Aiming(engine::Vec3 worldPoint) {
  const engine::Vec3 q = Pivot()->GetTransform().Position();
  // atan2(0, 0) is 0: a finger right at the pivot points the laser along the world's right axis.
  const float a = std::atan2(worldPoint.y - q.y, worldPoint.x - q.x) * engine::kRadToDeg;
  engine::LineRenderer* laser = _lineRenderer.Get();
  if (laser == nullptr) return;
  engine::Transform& laserTransform = laser->GetTransform();
  laserTransform.SetRotation(a);
  // Rotation and position are both set before the far point is transformed below, as that point is
  // read through this transform.
  if (engine::GameObject* muzzle = _linePoint.Get()) laserTransform.SetPosition(muzzle->GetTransform().Position());
  // The authored far point gives the line of fire (the drawn end is cut).
  const engine::Vec3 e = laserTransform.TransformPoint(_laserLines.empty() ? laser->GetPosition(1) : _laserLines.front().end);
  SetCrosshairPosition(worldPoint, {e.x, e.y});
  LayLaser();
  RaycastUnits({q.x, q.y}, {e.x, e.y});
}

// Puts the crosshair on the laser line, as far from the laser's start as the finger is. With the
// start at (0, 0), the laser along x and the finger at (3, 4), the distance is 5 and the crosshair
// goes to (5, 0).
void CharacterBaseView::SetCrosshairPosition(engine::Vec3 worldPoint, engine::Vec2 laserPoint) {
  AimPoint* aim = _aimPoint.Get();
  engine::LineRenderer* laser = _lineRenderer.Get();
  if (aim == nullptr || laser == nullptr) return;
  const engine::Vec3 s3 = laser->GetTransform().TransformPoint(_laserLines.empty() ? laser->GetPosition(0) : _laserLines.front().start);
  const engine::Vec2 s{s3.x, s3.y};
  const engine::Vec2 toEnd = laserPoint - s;
  const float length = glm::length(toEnd);
  // A laser authored with no length has no line to sit on: its object's right axis stands in.
  const engine::Vec2 d = length > 1e-6f ? toEnd / length : laser->GetTransform().Right();
  const float r = glm::length(engine::Vec2{worldPoint.x, worldPoint.y} - s);
  aim->Reposition({s.x + d.x * r, s.y + d.y * r, 0.0f});
}

// Compares the units under aim with those of the step before. If A and B were aimed at and now B
// and C are, A goes idle, C shows fear and B is left alone. The list returned is _currentUnits
// itself, so after a swap the reference shows the old units and must not be read.
void CharacterBaseView::RaycastUnits(engine::Vec2 origin, engine::Vec2 goalPosition) {
  const std::vector<AimedUnit>& current = GetAllRaycastUnits(origin, goalPosition);
  // Held still or dragged along the same line, the aim keeps its units:
  // nobody to calm or to frighten, and nothing to look up.
  if (SameUnits(current, _lastAimedUnits)) {
    // Swapped even though the units match: an entry may name another object of the same unit, and
    // LastAimedOn searches by object.
    _lastAimedUnits.swap(_currentUnits);
    return;
  }
  // Has to come before the swap, while _lastAimedUnits still holds the previous step.
  DeactivateLastAimedUnits(current);
  for (const AimedUnit& unit : current) {
    IFearfulUnit* u = unit.Get();
    if (u != nullptr && !Holds(_lastAimedUnits, u)) u->PlayFearAnimation();
  }
  _lastAimedUnits.swap(_currentUnits);  // both keep their capacity
}

// Collects the units along the ray up to the first object that is not one, so a wall shields those
// behind it. This relies on hits arriving nearest first. The goal only sets the direction: the
// distance is infinite, so units beyond the laser's far point count too.
const std::vector<AimedUnit>& CharacterBaseView::GetAllRaycastUnits(engine::Vec2 origin,
                                                                                   engine::Vec2 goalPosition) {
  _currentUnits.clear();
  const int count = GetLoop().System<engine::PhysicsWorld>().Raycast(origin, goalPosition - origin, _hitBuffer, engine::kInfiniteDistance,
                                              FearRayMask());
  for (int i = 0; i < count; ++i) {
    const engine::RaycastHit2D& hit = _hitBuffer[static_cast<std::size_t>(i)];
    if (!hit) break;
    const engine::GameObject& object = hit.collider->GetGameObject();
    AimedUnit found;
    // The number of units found so far is a good guess at the entry's old index, since a steady
    // aim meets the same units in the same order.
    if (const AimedUnit* last = LastAimedOn(object, _currentUnits.size())) {
      found = *last;
    } else if (IFearfulUnit* unit = object.GetComponent<IFearfulUnit>()) {
      found = {unit, unit, &object};
    } else {
      break;
    }
    if (!Holds(_currentUnits, found.unit)) _currentUnits.push_back(found);  // a unit with two colliders counts once
  }
  return _currentUnits;
}

const AimedUnit* CharacterBaseView::LastAimedOn(const engine::GameObject& object, std::size_t hint) const {
  // An object still under aim keeps the unit and handle found for it before:
  // looking through its components and making a handle from an interface
  // each cost a dynamic_cast, which was most of a steady update's time.
  const std::size_t n = _lastAimedUnits.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Starts at the hint and wraps round: with 3 entries and hint 2 the order is 2, 0, 1. An empty
    // list never enters the loop, so the remainder by zero is not reached.
    const AimedUnit& last = _lastAimedUnits[(hint + k) % n];
    if (last.object == &object) return last.ref ? &last : nullptr;  // a unit gone: ask the object afresh
  }
  return nullptr;
}

void CharacterBaseView::DeactivateLastAimedUnits(const std::vector<AimedUnit>& currentAimedUnits) {
  for (const AimedUnit& unit : _lastAimedUnits) {
    IFearfulUnit* u = unit.Get();
    if (u != nullptr && !Holds(currentAimedUnits, u)) u->PlayIdleAnimation();
  }
}

// --- CharacterOneHandView -----------------------------------------------------

void Offset::Describe(engine::TypeBuilder<Offset>& t) {
  t.Field("Target", &Offset::Target).Field("Rotation", &Offset::Rotation);
}

void CharacterOneHandView::Describe(engine::TypeBuilder<CharacterOneHandView>& t) {
  t.Inherit<CharacterBaseView>()
      .Field("_aimAngleOffset", &CharacterOneHandView::_aimAngleOffset)
      .Field("_rotatables", &CharacterOneHandView::_rotatables);
}

// Remembers each part's local rotation for StopAiming to restore, so it must run while the parts
// are at rest. Clearing first keeps a repeated call from listing a part twice.
void CharacterOneHandView::Initialize() {
  CharacterBaseView::Initialize();
  _offsets.clear();
  for (const engine::Ref<engine::GameObject>& part : _rotatables) {
    engine::GameObject* p = part.Get();
    _offsets.push_back({part, p != nullptr ? p->GetTransform().LocalRotation() : 0.0f});
  }
  if (CharacterAudioFacade* audio = _audioFacade.Get()) audio->PlayPistolStart();
}

void CharacterOneHandView::StartAiming(engine::Vec3 worldPoint) {
  ActivateAiming();
  SetHandRotation(worldPoint);
}

void CharacterOneHandView::Aiming(engine::Vec3 worldPoint) { SetHandRotation(worldPoint); }

void CharacterOneHandView::StopAiming(engine::Vec3 worldPoint) {
  DeactivateAiming();
  SetHandRotation(worldPoint);
  // Comes last because SetHandRotation has just turned these same parts towards the finger.
  for (const Offset& offset : _offsets) {
    if (engine::GameObject* part = offset.Target.Get()) part->GetTransform().SetLocalRotation(offset.Rotation);
  }
}

// Turns each part to face the finger, less the authored offset: a finger at 45 degrees with an
// offset of 10 sets 35. A parent should be listed before its child, because turning it afterwards
// would swing the child away again.
void CharacterOneHandView::SetHandRotation(engine::Vec3 worldPoint) {
  for (const Offset& offset : _offsets) {
    engine::GameObject* part = offset.Target.Get();
    if (part == nullptr) continue;
    const engine::Vec3 p = part->GetTransform().Position();
    const float a = std::atan2(worldPoint.y - p.y, worldPoint.x - p.x) * engine::kRadToDeg;
    part->GetTransform().SetRotation(a - _aimAngleOffset);
  }
  // Runs after the parts are turned, so the laser picks up the muzzle where the new pose has put
  // it.
  CharacterBaseView::Aiming({worldPoint.x, worldPoint.y, 0.0f});
}

engine::Vec3 CharacterOneHandView::GetGunPosition() const { return LaserPosition(); }
engine::Vec3 CharacterOneHandView::GetGunDirection() const { return LaserDirection(); }

// --- CharacterTwoHandView -----------------------------------------------------

void CharacterTwoHandView::Describe(engine::TypeBuilder<CharacterTwoHandView>& t) {
  t.Inherit<CharacterBaseView>()
      .Field("_utilityBone", &CharacterTwoHandView::_utilityBone)
      .Field("_upperAngleLimit", &CharacterTwoHandView::_upperAngleLimit)
      .Field("_lowerAngleLimit", &CharacterTwoHandView::_lowerAngleLimit);
}

void CharacterTwoHandView::Initialize() {
  CharacterBaseView::Initialize();
  if (CharacterAudioFacade* audio = _audioFacade.Get()) audio->PlayRifleStart();
}

void CharacterTwoHandView::StartAiming(engine::Vec3 worldPoint) {
  // StopAiming sets Follow again; the two settings must stay paired or the bone would remain
  // overridden after the aim ends.
  if (engine::SkeletonUtilityBone* bone = _utilityBone.Get()) bone->mode = engine::SkeletonUtilityBone::Mode::Override;
  ActivateAiming();
  Aiming(worldPoint);
}

void CharacterTwoHandView::StopAiming(engine::Vec3 worldPoint) {
  if (engine::SkeletonUtilityBone* bone = _utilityBone.Get()) bone->mode = engine::SkeletonUtilityBone::Mode::Follow;
  DeactivateAiming();
  Aiming(worldPoint);
}

engine::Vec3 CharacterTwoHandView::GetGunPosition() const { return LaserPosition(); }
engine::Vec3 CharacterTwoHandView::GetGunDirection() const { return LaserDirection(); }

// Gives the direction from p to w in degrees, 0..360, kept out of a band around straight up and
// one around straight down.
float CharacterTwoHandView::ClampAimAngle(engine::Vec3 w, engine::Vec3 p, float upperAngleLimit,
                                          float lowerAngleLimit) {
  // Signed angle from the left axis (-1, 0) to v: atan2(cross, dot) = atan2(-v.y, -v.x).
  const float vx = w.x - p.x;
  const float vy = w.y - p.y;
  // The half turn moves the zero to the right axis: right is 0, up 90, left 180 and down 270.
  float angle = std::atan2(-vy, -vx) * engine::kRadToDeg + 180.0f;
  // Pushes an angle inside the band to the edge on its own side, so the aim does not jump across.
  // With centre 90 and limit 20, 80 becomes 70 and 100 becomes 110, while 60 is left as it is.
  auto band = [&angle](float centre, float limit) {
    if (angle > centre - limit && angle < centre) {
      angle = centre - limit;
    } else if (angle > centre && angle < centre + limit) {
      angle = centre + limit;
    }
  };
  band(90.0f, upperAngleLimit);
  band(270.0f, lowerAngleLimit);
  return angle;
}

}  // namespace Tarvix
