#pragma once
// The character's aiming views. While the finger is down the view turns the
// aim toward it: a laser line runs from the gun's muzzle, a crosshair sits
// on that line at the finger's distance, and a ray from the pivot frightens
// the fearful units (hostages) at the front of the line of fire and calms
// those it no longer reaches. On release it gives the gun's muzzle position
// and unit direction for the shot.
//
//   CharacterBaseView      the shared laser, crosshair and fear update
//   CharacterOneHandView   turns a set of arm parts; what every character uses
//   CharacterTwoHandView   switches a skeleton bone between following the
//                          animation and being overridden; turns nothing
//
// The laser ends where the bullet would first bounce: a ray from the muzzle
// along the line of fire, over the layers the bullet collides with, stops at
// the first collider whose struck object (its body's, or its own) is no
// IHittable or one that ricochets (walls, ground, stones, steel); what a
// bullet flies through (enemies, limbs, pets, planks, charges) it passes.
// Every line of the laser's object is cut there (the authored far point is
// the reach when nothing is met), the impact mark sits on the point, and,
// with the aim guide on, the guide (dashes authored along its own x axis)
// starts there along the mirror reflection of the line of fire. All of it is
// drawing only: no physics, no gun direction and no checker figure depends on it.
//
// The fear ray starts at the pivot, inside the character. It looks at the
// layers rays see by default minus the layer named "Character" (where the
// character templates put their colliders), so the character never hides
// the units from itself. Only the unbroken run of fearful units at the front
// of the ray counts: the first collider of any other kind hides everything
// behind it. At most _hitBufferSize hits are examined.
//
// Who owns what: components of the character template. The muzzle, pivot,
// laser, crosshair and arm parts are objects of the same template (weak
// handles); the units under aim are weak handles too, so a unit destroyed
// while aimed at simply drops out. The hit buffer and the unit lists are
// allocated once: a steady aiming update allocates nothing.
//
// Lifecycle: Initialize once when the character is set up; StartAiming,
// Aiming (every drag and every held frame), StopAiming per shot.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/physics/types.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <array>
#include <vector>

namespace engine {
class GameObject;
class LineRenderer;
class SkeletonUtilityBone;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class AimPoint;
class CharacterAudioFacade;
class IFearfulUnit;

// A unit under aim: the handle that says whether it still lives, its
// address, which the bookkeeping compares without touching the handle table,
// and the object it was found on, so that the next update knows that object
// again without looking through its components.
struct AimedUnit {
  IFearfulUnit* unit = nullptr;
  engine::Ref<IFearfulUnit> ref;
  const engine::GameObject* object = nullptr;
  IFearfulUnit* Get() const { return ref.Get(); }
};

class CharacterBaseView : public engine::Component, public Core::IInitializable, public Core::IActivable {
 public:
  template <class Self>
  static void Describe(engine::TypeBuilder<Self>& t);

  static constexpr int _hitBufferSize = 20;

  void Activate() override;
  void Deactivate() override;
  // The crosshair hidden; no unit under aim.
  void Initialize() override;
  virtual engine::Vec3 GetGunPosition() const { return {0, 0, 0}; }
  virtual engine::Vec3 GetGunDirection() const { return {0, 0, 0}; }
  virtual void StartAiming(engine::Vec3 worldPoint) { (void)worldPoint; }
  // Laser toward the point, crosshair on it, fear bookkeeping.
  virtual void Aiming(engine::Vec3 worldPoint);
  virtual void StopAiming(engine::Vec3 worldPoint) { (void)worldPoint; }

  void ActivateAiming();
  // Hides laser and crosshair and calms every unit under aim.
  void DeactivateAiming();
  void SetCrosshairPosition(engine::Vec3 worldPoint, engine::Vec2 laserPoint);
  // Cuts the laser at the first surface the bullet would bounce off, places
  // the impact mark there and, with the guide on, the reflection stub.
  void LayLaser();
  // The aim guide: the first reflection drawn as a short dashed stub.
  void SetAimGuide(bool on) { _showGuide = on; }
  bool AimGuide() const { return _showGuide; }
  // Where the laser ends now, and whether it met a surface there.
  engine::Vec2 LaserEnd() const { return _laserEnd; }
  bool LaserMetSurface() const { return _laserHit; }
  engine::Vec2 ReflectionDirection() const { return _reflection; }
  engine::GameObject* ImpactMark() const { return _impactMark.Get(); }
  engine::GameObject* Guide() const { return _aimGuide.Get(); }
  void RaycastUnits(engine::Vec2 origin, engine::Vec2 goalPosition);
  // The fearful units at the front of the ray, nearest first (into a reused buffer).
  const std::vector<AimedUnit>& GetAllRaycastUnits(engine::Vec2 origin, engine::Vec2 goalPosition);
  void DeactivateLastAimedUnits(const std::vector<AimedUnit>& currentAimedUnits);

  const std::vector<AimedUnit>& LastAimedUnits() const { return _lastAimedUnits; }
  unsigned FearRayMask() const;
  engine::LineRenderer* Laser() const;
  AimPoint* Crosshair() const;
  engine::GameObject* Pivot() const;

 protected:
  // The laser object's world position and right axis: the gun of both forms.
  engine::Vec3 LaserPosition() const;
  engine::Vec3 LaserDirection() const;

  engine::Ref<engine::GameObject> _linePoint;  // the muzzle: the laser starts here
  engine::Ref<engine::GameObject> _aimable;    // the pivot of aim angles and of the fear ray
  engine::Ref<engine::LineRenderer> _lineRenderer;
  engine::Ref<AimPoint> _aimPoint;
  engine::Ref<CharacterAudioFacade> _audioFacade;
  engine::Ref<engine::GameObject> _impactMark;  // shown where the laser meets a surface
  engine::Ref<engine::GameObject> _aimGuide;    // the reflection stub; its x axis is turned along the bounce
  std::array<engine::RaycastHit2D, _hitBufferSize> _hitBuffer{};
  std::vector<AimedUnit> _lastAimedUnits;
  std::vector<AimedUnit> _currentUnits;  // the buffer GetAllRaycastUnits fills

 private:
  // The last update's entry for `object` (a hit collider's object) when its
  // unit still lives, else null; `hint` is where the object is likely to
  // stand in that list (where the ray finds it now).
  const AimedUnit* LastAimedOn(const engine::GameObject& object, std::size_t hint) const;
  // The laser's lines (not the guide's) with their authored far points.
  struct LaserLine {
    engine::Ref<engine::LineRenderer> line;
    engine::Vec3 start{0, 0, 0};
    engine::Vec3 end{0, 0, 0};
  };
  void CollectLaserLines();
  unsigned BulletMask() const;
  void ShowLaserParts(bool hit);

  std::vector<LaserLine> _laserLines;
  bool _showGuide = false;
  bool _laserHit = false;
  engine::Vec2 _laserEnd{0, 0};
  engine::Vec2 _reflection{0, 0};
};

// One rest angle of an arm part.
struct Offset {
  engine::Ref<engine::GameObject> Target;
  float Rotation = 0.0f;  // degrees about the depth axis, local
  static void Describe(engine::TypeBuilder<Offset>& t);
};

class CharacterOneHandView final : public CharacterBaseView {
 public:
  static void Describe(engine::TypeBuilder<CharacterOneHandView>& t);

  // Records each arm part's rest angle; plays the pistol's start sound.
  void Initialize() override;
  void StartAiming(engine::Vec3 worldPoint) override;
  void Aiming(engine::Vec3 worldPoint) override;
  // Calms and hides, aims once more at the release point, puts the arm parts back at rest.
  void StopAiming(engine::Vec3 worldPoint) override;
  // The laser object's world position and its right axis (unit length).
  engine::Vec3 GetGunPosition() const override;
  engine::Vec3 GetGunDirection() const override;
  void SetHandRotation(engine::Vec3 worldPoint);

  const std::vector<Offset>& Offsets() const { return _offsets; }
  float AimAngleOffset() const { return _aimAngleOffset; }

 private:
  float _aimAngleOffset = 120.0f;  // degrees subtracted from the aim angle, to match how the arm is drawn
  std::vector<engine::Ref<engine::GameObject>> _rotatables;
  std::vector<Offset> _offsets;
};

class CharacterTwoHandView final : public CharacterBaseView {
 public:
  static void Describe(engine::TypeBuilder<CharacterTwoHandView>& t);

  void Initialize() override;
  void StartAiming(engine::Vec3 worldPoint) override;
  void Aiming(engine::Vec3 worldPoint) override { (void)worldPoint; }
  void StopAiming(engine::Vec3 worldPoint) override;
  engine::Vec3 GetGunPosition() const override;
  engine::Vec3 GetGunDirection() const override;
  void Turn(bool facingLeft) { (void)facingLeft; }

  // The aim angle of world point `w` seen from `p`, measured from the world's
  // left axis plus 180 (90 straight up, 270 straight down), kept out of the
  // open bands (90 - upper, 90), (90, 90 + upper) and likewise around 270
  // with `lower`: an angle inside a band moves to its outer edge.
  static float ClampAimAngle(engine::Vec3 w, engine::Vec3 p, float upperAngleLimit, float lowerAngleLimit);
  float ClampAimAngle(engine::Vec3 w, engine::Vec3 p) const {
    return ClampAimAngle(w, p, _upperAngleLimit, _lowerAngleLimit);
  }

 private:
  engine::Ref<engine::SkeletonUtilityBone> _utilityBone;
  float _upperAngleLimit = 30.0f;  // degrees
  float _lowerAngleLimit = 30.0f;
};

}  // namespace Tarvix
