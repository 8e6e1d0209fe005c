#pragma once
// The obstacles that move: rolling shapes (stones, wheels and cylinders,
// other loose objects), moving platforms, and ropes that hang objects.
//
// Who owns what: each is an ObstacleBase under the level's ObstacleService,
// which hands it the HittableAudioFacade and calls Initialize. A rolling
// shape looks up the Rigidbody2D on its own object; a platform holds weak
// references to the MovingPart and MovingPoints among its descendants; a
// rope holds its first and last bones (its descendants) and, by weak
// reference, the bodies it hangs from and carries. The hinge a rope adds to
// its end attachment belongs to that attachment's object.
//
// Rolling shapes: bullets bounce off them and replace their motion
// (velocity / mass); they strike any IHittable they run into with their own
// velocity; impacts, bullet hits and rolling make sounds. The rolling loop is
// one sound per type in the audio service, shared by every shape of that
// type, so the first shape of a type to stop ends the loop for all of them.
//
// Platforms move their part toward the goal point at _speed in the frame
// update (not the physics step), wait _delayOnPoint at each point, then pick
// the next goal: round a closed loop (Cycle) or back and forth (PingPong).
// The part carries the standing enemies on it (IPlatformRider) by its step.
//
// Ropes are set up once in Initialize and then left to the physics engine.
// Main thread only.

#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/combat/hittable.h"
#include "game/obstacles/obstacles.h"

#include <cstdint>
#include <vector>

namespace engine {
class HingeJoint2D;
class Rigidbody2D;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

enum class MovingType : std::int32_t { Cycle = 0, PingPong = 1 };

class RollingShape final : public ObstacleBase, public IHittable {
 public:
  static constexpr float _minVelocityForCollisionSound = 0.5f;  // m/s an impact must exceed to sound

  static void Describe(engine::TypeBuilder<RollingShape>& t);

  // Looks up the body on this object.
  void Initialize() override;
  int DurabilityDecreaseCount() const override { return _bulletDurabilityDecrease; }
  bool IsRicocheting() const override { return true; }
  // When hittable, the body moves at velocity / mass, whatever it did before.
  void GetHit(engine::Vec2 velocity) override;
  void DelayHit(float delay, engine::Vec2 velocity) override;

  RollingShapeType Type() const { return _type; }
  void SetType(RollingShapeType type) { _type = type; }
  void SetHittable(bool hittable) { _isHittable = hittable; }
  bool IsPlayingRollingSound() const { return _isPlayingRollingSound; }

 protected:
  void OnUpdate() override;
  void OnCollisionBegin(const engine::Collision2D& collision) override;

 private:
  engine::Routine DelayedHit(float delay, engine::Vec2 velocity);
  bool CountsAsMoving() const;

  std::int32_t _bulletDurabilityDecrease = 1;  // bullet hit budget one strike uses up
  bool _isHittable = true;                     // whether hits move the shape
  float _minAngularVelocityForRoll = 30.0f;    // degrees per second at which a cylinder rolls
  float _minFallVelocityForSpinSound = 2.5f;   // m/s at which a stone tumbles
  RollingShapeType _type = RollingShapeType::Stone;
  bool _isPlayingRollingSound = false;
  engine::Ref<engine::Rigidbody2D> _rigidbody2D;
};

// What a platform carries: the part that moves, and with it whatever
// stands on it. A standing enemy is posed by its animator, not pushed by the
// part, so the part moves each IPlatformRider whose feet rest on its top (and
// lie within its width) by the step it took itself.
class MovingPart final : public engine::Component {
 public:
  void SetPosition(engine::Vec3 position);
  void Translate(engine::Vec3 deltaPos);
  // Moves the riders standing on the part (its BoxCollider2D's top) by `step`,
  // the step the part is about to take (found where the part stands now, so
  // a step of any length keeps them); a part without a box carries nothing.
  void CarryRiders(engine::Vec3 step);
};

// A waypoint: its world position is the point. The gizmo fields only draw it in the editor.
class MovingPoint final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<MovingPoint>& t);

 private:
  engine::Color _gizmosColor{0.2f, 0.8f, 1.0f, 1.0f};
  float _gizmosRadius = 0.2f;  // 0 to 1
};

class MovingPlatform final : public ObstacleBase {
 public:
  static void Describe(engine::TypeBuilder<MovingPlatform>& t);

  // Collects the active points and the first active part below; the part
  // starts at the first point.
  void Initialize() override;
  void ChangeGoalPoint();
  void PingPong();

  std::int32_t PointIndex() const { return _pointIndex; }
  MovingType Type() const { return _type; }
  void SetMotion(MovingType type, float speed, float delayOnPoint) {
    _type = type;
    _speed = speed;
    _delayOnPoint = delayOnPoint;
  }

 protected:
  void OnUpdate() override;

 private:
  MovingType _type = MovingType::PingPong;
  float _speed = 1.0f;         // m/s (0 to 3)
  float _delayOnPoint = 0.5f;  // seconds of pause at each point (0 to 5)
  float _timer = 0.0f;
  engine::Ref<MovingPart> _movingPart;
  std::vector<engine::Ref<MovingPoint>> _points;
  std::int32_t _pointIndex = 0;
  std::int32_t _addition = 1;
  bool initialized_ = false;
};

// The rope's first bone; its object carries the hinge that pins it.
class FirstRopeBone final : public engine::Component, public Core::IInitializable {
 public:
  void Initialize() override;
  // Pins the bone's origin to `attachment`'s origin.
  void SetAttachment(engine::Rigidbody2D* attachment);
  engine::HingeJoint2D* Hinge() const { return _hinge.Get(); }

 private:
  engine::Ref<engine::HingeJoint2D> _hinge;
};

// The rope's last bone; its object carries the body that the end hangs on.
class LastRopeBone final : public engine::Component, public Core::IInitializable {
 public:
  void Initialize() override;
  engine::Rigidbody2D* GetRigidBody2D() const { return _rigidbody2D.Get(); }

 private:
  engine::Ref<engine::Rigidbody2D> _rigidbody2D;
};

class Rope final : public ObstacleBase {
 public:
  static void Describe(engine::TypeBuilder<Rope>& t);

  // Pins the first bone to the start attachment (or shows the hook and pins
  // it there) and hangs the end attachment on the last bone within the angle limit.
  void Initialize() override;

  // Code-built ropes: what a template would set.
  void SetAttachments(engine::Rigidbody2D* start, engine::Rigidbody2D* end, engine::Rigidbody2D* hook);
  void SetCentering(bool centering) { _isCentering = centering; }
  bool HasStartAttachment() const { return static_cast<bool>(_startAttachment); }
  // What the rope hangs from and what hangs on it (null: none), for the editor's drawing.
  engine::Rigidbody2D* StartAttachment() const { return _startAttachment.Get(); }
  engine::Rigidbody2D* EndAttachment() const { return _endAttachment.Get(); }
  bool HasHook() const { return static_cast<bool>(_hook); }
  void SetAngleLimitLastAttachment(float degrees) { _angleLimitLastAttachment = degrees; }

 private:
  bool _isCentering = false;
  engine::Ref<engine::Rigidbody2D> _startAttachment;
  engine::Ref<engine::Rigidbody2D> _endAttachment;
  engine::Ref<engine::Rigidbody2D> _hook;
  float _angleLimitLastAttachment = 30.0f;  // degrees either way relative to the last bone
  engine::Ref<FirstRopeBone> _firstBone;
  engine::Ref<LastRopeBone> _lastBone;
};

}  // namespace Tarvix
