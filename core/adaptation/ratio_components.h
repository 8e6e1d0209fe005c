#pragma once
// The two ratio components a RatioHandler drives (see ratio.h).
//
// CameraRatioComponent sits on the orthographic camera. On screens narrower
// than the layout (coefficient below 0.98, so 4:3 and portrait, not the small
// differences between 16:9 phones) the camera takes a prepared distant
// framing, `_distantSize` and `_distantPosition`, that a level designer
// chooses to show the whole level; otherwise it goes back to the framing it
// had when the handler initialised it. A distant framing only holds the
// level's width down to some shape (size 8 shows 21.3 units across on 4:3,
// fewer on a portrait phone), so `_fitHalfWidth`, when positive, is the half
// width that must always show: on a screen too narrow for it the distant
// size grows to width / (2 x aspect), about the same centre, and the level
// is letterboxed above and below instead of cut at its sides.
//
// HorizontalRatioComponent spreads a side element on screens clearly wider
// than the layout (coefficient above 1.2): its local x becomes the authored x
// x (`_offset` x coefficient), so an element at x = 0 never moves and one at
// the edge follows the edge out. Otherwise it sits at the authored x. Its
// local z is always set to 0.

#include "core/adaptation/ratio.h"
#include "engine/core/math.h"
#include "engine/scene/ref.h"

namespace engine {
class Camera;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class CameraRatioComponent final : public RatioComponent {
 public:
  static constexpr float _coefficientBorder = 0.98f;  // below it the distant framing applies

  static void Describe(engine::TypeBuilder<CameraRatioComponent>& t);

  // Finds the Camera on this object and records its orthographic size and the
  // object's world position as the normal framing. Without a camera it
  // reports an error and its updates do nothing.
  void Initialize() override;
  void UpdateState(float coefficient) override;

  float NormalSize() const { return _normalSize; }
  engine::Vec3 NormalPosition() const { return _normalPosition; }

  // For scenes built in code; content files set these fields by name.
  void SetDistantFraming(float size, engine::Vec3 position, float fitHalfWidth = 0.0f) {
    _distantSize = size;
    _distantPosition = position;
    _fitHalfWidth = fitHalfWidth;
  }
  // The orthographic size the distant framing takes on a screen of this
  // width / height: `_distantSize`, grown to show `_fitHalfWidth` each side.
  float DistantSizeFor(float aspect) const;

 private:
  float _distantSize = 0.0f;         // orthographic size (half the view's height, world units) on narrow screens
  engine::Vec3 _distantPosition{};   // the camera's world position on narrow screens
  float _fitHalfWidth = 0.0f;        // world units that always show each side of the centre on narrow screens; 0: none
  float _normalSize = 0.0f;          // recorded by Initialize
  engine::Vec3 _normalPosition{};    // recorded by Initialize
  engine::Ref<engine::Camera> _camera;
  bool _reportedMissingCamera = false;
};

class HorizontalRatioComponent final : public RatioComponent {
 public:
  static constexpr float _coefficientBorder = 1.2f;  // above it the element spreads

  static void Describe(engine::TypeBuilder<HorizontalRatioComponent>& t);

  // Records the object's local x and y.
  void Initialize() override;
  void UpdateState(float coefficient) override;

  engine::Vec2 OriginPosition() const { return _originPosition; }
  void SetOffset(float offset) { _offset = offset; }

 private:
  float _offset = 1.0f;             // spread factor
  engine::Vec2 _originPosition{};   // local x and y, recorded by Initialize
};

}  // namespace Core
