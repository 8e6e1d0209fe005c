#pragma once
// Camera: an orthographic view of the world. Its object's position is the
// centre of the view and its rotation turns the view; `orthographicSize` is
// half the view's height in world units, and the width follows the screen's
// aspect (half width = size x width / height), so the camera fits any window.
//
// Screen points are pixels with the origin at the bottom left (device.h);
// their z is a distance in front of the camera, so the world point has
// z = camera z + screen z, and WorldToScreenPoint gives back that distance.
// The conversions without a screen size use the device's current screen.
//
// The main camera is the first live camera of the loop's render system; it
// is what the world is drawn through and what input code converts with.

#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"

namespace engine {

class RenderSystem;

class Camera final : public Component {
 public:
  ~Camera() override;
  static constexpr float kDefaultSize = 5.0f;

  template <class B>
  static void Describe(B& t) {
    t.Field("orthographicSize", &Camera::orthographicSize_).Field("backgroundColor", &Camera::backgroundColor_);
  }

  float OrthographicSize() const { return orthographicSize_; }
  // Sizes must be positive and finite; others are refused with an error.
  void SetOrthographicSize(float size);
  Color BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color color) { backgroundColor_ = color; }

  // The main camera of the current loop, or null.
  static Camera* Main();

  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen, Vec2i screenSize) const;
  Vec3 WorldToScreenPoint(Vec3 world, Vec2i screenSize) const;
  // Half the view's width and height in world units for this screen.
  Vec2 HalfExtents(Vec2i screenSize) const;
  // World -> screen pixels as a map for the renderer (the picture offset included).
  Affine2D WorldToScreenMatrix(Vec2i screenSize) const;

  // Moves the drawn picture by this many world units (a camera shake)
  // without moving the camera: the conversions between screen and world
  // points above ignore it, so the pointer keeps landing where it did.
  void SetPictureOffset(Vec2 offset) { pictureOffset_ = offset; }
  Vec2 PictureOffset() const { return pictureOffset_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;  // while joined
  float orthographicSize_ = kDefaultSize;  // world units; content may set any number, checked in OnEnable
  Color backgroundColor_{0.16f, 0.2f, 0.27f, 1.0f};
  Vec2 pictureOffset_{0, 0};
};

}  // namespace engine
