/*
 * Runs three kinds of moving obstacle, each set up by Initialize before it can work. Rolling
 * shapes react to hits and collisions, and poll their body every frame to switch the rolling sound
 * on or off. A platform steps its part toward a goal point, and the part first shifts the riders
 * on it by the same step. A rope only wires hinges between its bones and the attached bodies and
 * has no update of its own. Bodies, parts, points and bones are held by weak reference, so they
 * are checked for null at the point of use.
 */
#include "game/obstacles/moving_obstacles.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "game/bullets/bullet.h"
#include "game/obstacles/platform_rider.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tarvix {

// --- RollingShape --------------------------------------------------------------

void RollingShape::Describe(engine::TypeBuilder<RollingShape>& t) {
  t.Field("_bulletDurabilityDecrease", &RollingShape::_bulletDurabilityDecrease)
      .Range(0, 20)
      .Field("_isHittable", &RollingShape::_isHittable)
      .Field("_minAngularVelocityForRoll", &RollingShape::_minAngularVelocityForRoll)
      .Field("_minFallVelocityForSpinSound", &RollingShape::_minFallVelocityForSpinSound)
      .Field("_type", &RollingShape::_type);
}

void RollingShape::Initialize() {
  _rigidbody2D = GetGameObject().GetComponent<engine::Rigidbody2D>();
  if (!_rigidbody2D) engine::log::Error("{}: a rolling shape needs a Rigidbody2D on its object", GetGameObject().Path());
}

void RollingShape::GetHit(engine::Vec2 velocity) {
  engine::Rigidbody2D* body = _rigidbody2D.Get();
  // The mass test also guards the division below. A hit of (6, 0) on a body of mass 3 sets its
  // velocity to (2, 0), replacing the old motion instead of adding to it.
  if (!_isHittable || body == nullptr || body->Mass() <= 0.0f) return;
  body->SetLinearVelocity(velocity / body->Mass());
}

void RollingShape::DelayHit(float delay, engine::Vec2 velocity) {
  // A delayed hit on a switched-off object is dropped, not kept for later.
  if (!GetGameObject().ActiveInHierarchy()) return;
  StartRoutine(DelayedHit(delay, velocity));
}

engine::Routine RollingShape::DelayedHit(float delay, engine::Vec2 velocity) {
  // Both parameters are taken by value because they must outlive the caller during the wait.
  // GetHit looks at the body and _isHittable only afterwards, so a change made meanwhile counts.
  co_await engine::Wait(delay);
  GetHit(velocity);
}

void RollingShape::OnCollisionBegin(const engine::Collision2D& collision) {
  engine::Rigidbody2D* body = _rigidbody2D.Get();
  if (body == nullptr || collision.gameObject == nullptr) return;
  const engine::Vec2 velocity = body->LinearVelocity();
  // Running into another IHittable, a second rolling shape included, passes on this shape's
  // velocity and returns before the sounds below.
  if (IHittable* other = collision.gameObject->GetComponent<IHittable>(); other != nullptr && other != this) {
    other->GetHitBy(velocity, DeathCause::Impact);
    return;
  }
  // A bullet is what carries the Bullet component, whatever its body's settings.
  const bool isBullet = collision.gameObject->GetComponent<Bullet>() != nullptr;
  HittableAudioFacade* audio = AudioFacade();
  if (audio == nullptr) return;
  // A bullet sounds at any speed, even when the shape is at rest. Anything else needs the shape
  // itself to move faster than 0.5 m/s; exactly 0.5 stays silent.
  if (isBullet) {
    audio->HitPlay(_type);
  } else if (glm::length(velocity) > _minVelocityForCollisionSound) {
    audio->CollisionPlay(_type);
  }
}

namespace {
constexpr float kAngularSlack = 1e-3f;  // degrees per second
}  // namespace

bool RollingShape::CountsAsMoving() const {
  const engine::Rigidbody2D* body = _rigidbody2D.Get();
  if (body == nullptr) return false;
  switch (_type) {
    // A stone is judged by its speed in any direction, not just downward, and a cylinder by its
    // spin either way, so a wheel that slides without turning does not count.
    case RollingShapeType::Stone: return glm::length(body->LinearVelocity()) >= _minFallVelocityForSpinSound;
    case RollingShapeType::Cylinder:
      // The body keeps radians; degrees come back a few millionths off, so a
      // wheel set spinning at exactly the threshold still counts as rolling.
      return std::fabs(body->AngularVelocity()) + kAngularSlack >= _minAngularVelocityForRoll;
    case RollingShapeType::Other: break;
  }
  return false;
}

void RollingShape::OnUpdate() {
  if (_type != RollingShapeType::Stone && _type != RollingShapeType::Cylinder) return;
  HittableAudioFacade* audio = AudioFacade();
  if (audio == nullptr) return;
  const bool moving = CountsAsMoving();
  // The flag makes the facade hear only the changes, not every frame. It is set only once the loop
  // has really been asked for, so a shape that gets its facade late still starts its sound.
  if (moving && !_isPlayingRollingSound) {
    audio->RollLoopPlay(_type);
    _isPlayingRollingSound = true;
  } else if (!moving && _isPlayingRollingSound) {
    audio->RollLoopStop(_type);
    _isPlayingRollingSound = false;
  }
}

// --- MovingPlatform ------------------------------------------------------------

namespace {
// Components of type T below `root` (itself included) on objects switched on
// relative to it, in hierarchy order: what an active root would see, whether
// or not the root itself is active when it is started.
template <class T>
void ActiveBelow(const engine::GameObject& object, std::vector<T*>& out) {
  // The starting object's own switch is not tested. A child that is off hides its whole subtree,
  // even descendants that are on. Parents come before their children, and this order becomes the
  // platform's route.
  object.GetComponents(out);
  for (const auto& child : object.Children()) {
    if (child->ActiveSelf()) ActiveBelow(*child, out);
  }
}
template <class T>
T* FirstActiveBelow(const engine::GameObject& object) {
  std::vector<T*> found;
  ActiveBelow(object, found);
  return found.empty() ? nullptr : found.front();
}
}  // namespace

void MovingPart::SetPosition(engine::Vec3 position) { GetTransform().SetPosition(position); }
void MovingPart::Translate(engine::Vec3 deltaPos) { GetTransform().SetPosition(GetTransform().Position() + deltaPos); }

namespace {

// How far above the part's top a rider's feet may be and still ride (a
// standing enemy's feet rest a little above what it stands on), and how far
// below it.
constexpr float kRiderAbove = 0.3f;
constexpr float kRiderBelow = 0.15f;

}  // namespace

void MovingPart::CarryRiders(engine::Vec3 step) {
  const auto* box = GetGameObject().GetComponent<engine::BoxCollider2D>();
  if (box == nullptr) return;
  // The part's extent along the world axes, however it is turned.
  const engine::Transform& t = GetTransform();
  const engine::Vec3 scale = t.LossyScale();
  const float w = box->Size().x * std::fabs(scale.x), h = box->Size().y * std::fabs(scale.y);
  const float angle = t.Rotation() * 3.14159265f / 180.0f;
  // Half extents of the upright rectangle around the turned box: a 2 x 0.5 box at 90 degrees gives
  // halfX 0.25 and halfY 1.
  const float halfX = 0.5f * (std::fabs(std::cos(angle)) * w + std::fabs(std::sin(angle)) * h);
  const float halfY = 0.5f * (std::fabs(std::sin(angle)) * w + std::fabs(std::cos(angle)) * h);
  const engine::Vec3 at = t.Position();
  const float top = at.y + halfY;
  // A circle over the part that holds the colliders of whatever stands on it
  // (an enemy's root collider sits about a metre above its feet).
  auto& world = GetLoop().System<engine::PhysicsWorld>();
  // The centre lies 1 m above the top, so the 1.2 m minimum lets the circle reach 0.2 m below the
  // top even for a narrow part.
  const float radius = std::max(halfX, 1.2f);
  const engine::Vec2 centre{at.x, top + 1.0f};
  std::vector<engine::Collider2D*> found(32);
  int n = 0;
  for (;;) {
    n = world.OverlapCircle(centre, radius, found, ~0u);
    // A completely full buffer may have cut the result short, so it is doubled (32, 64, ...) and
    // the query repeated until room is left over.
    if (static_cast<std::size_t>(n) < found.size()) break;
    found.resize(found.size() * 2);
  }
  std::vector<IPlatformRider*> riders;
  for (int i = 0; i < n; ++i) {
    engine::GameObject& other = found[static_cast<std::size_t>(i)]->GetGameObject();
    IPlatformRider* rider = other.GetComponent<IPlatformRider>();
    // One rider can own several colliders on its object; without the duplicate test it would be
    // moved once for each.
    if (rider == nullptr || std::find(riders.begin(), riders.end(), rider) != riders.end()) continue;
    const engine::Vec3 feet = other.GetTransform().Position();
    // The circle only gathers candidates; this decides. With the top at 2.0, feet from 1.85 to 2.3
    // ride, provided they are within halfX of the part's centre.
    if (std::fabs(feet.x - at.x) > halfX || feet.y < top - kRiderBelow || feet.y > top + kRiderAbove) continue;
    riders.push_back(rider);
  }
  // Riders move only after all have been chosen, so no move affects the choice.
  for (IPlatformRider* rider : riders) rider->RideBy(step);
}

void MovingPoint::Describe(engine::TypeBuilder<MovingPoint>& t) {
  t.Field("_gizmosColor", &MovingPoint::_gizmosColor).Field("_gizmosRadius", &MovingPoint::_gizmosRadius).Range(0, 1);
}

void MovingPlatform::Describe(engine::TypeBuilder<MovingPlatform>& t) {
  t.Field("_type", &MovingPlatform::_type)
      .Field("_speed", &MovingPlatform::_speed)
      .Range(0, 3)
      .Field("_delayOnPoint", &MovingPlatform::_delayOnPoint)
      .Range(0, 5);
}

void MovingPlatform::Initialize() {
  // Clearing first lets a repeated call start the route afresh instead of appending the points
  // again.
  _points.clear();
  std::vector<MovingPoint*> points;
  ActiveBelow(GetGameObject(), points);
  for (MovingPoint* point : points) _points.emplace_back(point);
  _movingPart = FirstActiveBelow<MovingPart>(GetGameObject());
  _addition = 1;
  _timer = 0.0f;
  if (!_points.empty()) {
    // The part is put on point 0 with that point also the goal, so the first update finds it
    // arrived and the platform pauses there before setting off.
    _pointIndex = 0;
    if (MovingPart* part = _movingPart.Get()) part->SetPosition(_points[0]->GetTransform().Position());
  }
  if (!_movingPart) engine::log::Error("{}: a moving platform without a MovingPart", GetGameObject().Path());
  if (_points.empty()) engine::log::Error("{}: a moving platform without points", GetGameObject().Path());
  initialized_ = true;
}

void MovingPlatform::OnUpdate() {
  if (!initialized_ || _points.empty()) return;
  MovingPart* part = _movingPart.Get();
  MovingPoint* goal = _points[static_cast<std::size_t>(_pointIndex)].Get();
  if (part == nullptr || goal == nullptr) return;
  const engine::Vec3 at = part->GetTransform().Position();
  const engine::Vec3 to = goal->GetTransform().Position();
  // Only x and y count toward the distance and the step, so the part keeps the depth it was given
  // at the first point.
  const engine::Vec2 offset{to.x - at.x, to.y - at.y};
  const float distance = glm::length(offset);
  const float dt = engine::Time::DeltaTime();
  // Within 0.1 m counts as arrived, and the part is not snapped onto the point. The same test
  // keeps the division below away from zero.
  if (distance > 0.1f) {
    const engine::Vec2 step = offset / distance * _speed * dt;
    // Riders are found where the part stands before its step: a long frame's
    // step could otherwise leave them out of its reach.
    part->CarryRiders({step.x, step.y, 0.0f});
    part->Translate({step.x, step.y, 0.0f});
  } else if (_timer < _delayOnPoint) {
    // With a 0.5 s delay and 0.25 s frames, two frames fill the timer, the third picks the next
    // goal and the fourth moves.
    _timer += dt;
  } else {
    _timer = 0.0f;
    ChangeGoalPoint();
  }
}

void MovingPlatform::ChangeGoalPoint() {
  const auto count = static_cast<std::int32_t>(_points.size());
  if (count == 0) return;
  switch (_type) {
    // Wraps round: of three points, index 2 is followed by 0. The empty check above keeps the
    // modulo from dividing by zero.
    case MovingType::Cycle: _pointIndex = (_pointIndex + 1) % count; break;
    case MovingType::PingPong: PingPong(); break;
  }
}

void MovingPlatform::PingPong() {
  const auto count = static_cast<std::int32_t>(_points.size());
  // Back and forth needs two points; with one the part simply stays on it.
  if (count < 2) return;
  // Direction changes only at the ends and is remembered in between, so three points are visited
  // as 0, 1, 2, 1, 0.
  if (_pointIndex == count - 1) {
    _addition = -1;
  } else if (_pointIndex == 0) {
    _addition = 1;
  }
  _pointIndex += _addition;
}

// --- Rope ------------------------------------------------------------------------

void FirstRopeBone::Initialize() {
  _hinge = GetGameObject().GetComponent<engine::HingeJoint2D>();
  if (!_hinge) engine::log::Error("{}: a rope's first bone needs a HingeJoint2D", GetGameObject().Path());
}

void FirstRopeBone::SetAttachment(engine::Rigidbody2D* attachment) {
  // The hinge is found by Initialize, so calling this earlier does nothing.
  engine::HingeJoint2D* hinge = _hinge.Get();
  if (hinge == nullptr) return;
  hinge->SetConnectedBody(attachment);
  hinge->SetAutoConfigureConnectedAnchor(true);
  hinge->SetAnchor({0, 0});
  hinge->SetConnectedAnchor({0, 0});
}

void LastRopeBone::Initialize() {
  _rigidbody2D = GetGameObject().GetComponent<engine::Rigidbody2D>();
  if (!_rigidbody2D) engine::log::Error("{}: a rope's last bone needs a Rigidbody2D", GetGameObject().Path());
}

void Rope::Describe(engine::TypeBuilder<Rope>& t) {
  t.Field("_isCentering", &Rope::_isCentering)
      .Field("_startAttachment", &Rope::_startAttachment)
      .Field("_endAttachment", &Rope::_endAttachment)
      .Field("_hook", &Rope::_hook)
      .Field("_angleLimitLastAttachment", &Rope::_angleLimitLastAttachment);
}

void Rope::SetAttachments(engine::Rigidbody2D* start, engine::Rigidbody2D* end, engine::Rigidbody2D* hook) {
  _startAttachment = start;
  _endAttachment = end;
  _hook = hook;
}

void Rope::Initialize() {
  _firstBone = FirstActiveBelow<FirstRopeBone>(GetGameObject());
  _lastBone = FirstActiveBelow<LastRopeBone>(GetGameObject());
  FirstRopeBone* first = _firstBone.Get();
  LastRopeBone* last = _lastBone.Get();
  if (first == nullptr || last == nullptr) {
    engine::log::Error("{}: a rope needs a FirstRopeBone and a LastRopeBone", GetGameObject().Path());
    return;
  }
  // The bones must look up their hinge and body before the wiring below uses them.
  first->Initialize();
  last->Initialize();

  if (engine::Rigidbody2D* start = _startAttachment.Get()) {
    first->SetAttachment(start);
    if (_isCentering) start->GetTransform().SetPosition(first->GetTransform().Position());
  } else if (engine::Rigidbody2D* hook = _hook.Get()) {
    hook->GetGameObject().SetActive(true);
    first->SetAttachment(hook);
  } else {
    engine::log::Error("{}: a rope with neither a start attachment nor a hook", GetGameObject().Path());
  }

  engine::Rigidbody2D* end = _endAttachment.Get();
  if (end == nullptr) return;  // hangs free
  // Each call adds another hinge to the end attachment's object, so a rope should be initialised
  // only once.
  auto& joint = end->GetGameObject().AddSceneryComponent<engine::HingeJoint2D>();
  if (_isCentering) end->GetTransform().SetPosition(last->GetTransform().Position());
  joint.SetConnectedBody(last->GetRigidBody2D());
  // Automatic placement is turned off because the connected anchor is given by hand, 0.1 along x
  // from the last bone's origin.
  joint.SetAutoConfigureConnectedAnchor(false);
  joint.SetConnectedAnchor({0.1f, 0.0f});
  joint.SetUseLimits(true);
  joint.SetLimits(-_angleLimitLastAttachment, _angleLimitLastAttachment);
}

}  // namespace Tarvix
