/*
 * Converts between world units and screen pixels, and keeps the camera joined to the render system
 * while it is enabled. HalfExtents is the base of all the conversions. WorldToScreenPoint undoes
 * ScreenToWorldPoint step by step, and WorldToScreenMatrix is the same map in matrix form plus the
 * picture offset, so a change to one formula must be made in the others.
 */
#include "engine/render/camera.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/render/render_system.h"
#include "engine/scene/game_object.h"

#include <cmath>

namespace engine {

Camera::~Camera() {
  // Covers a camera destroyed while still joined, so that the render system is not left holding
  // it.
  if (system_ != nullptr) system_->Leave(*this);
}

void Camera::OnEnable() {
  // A loaded size bypasses SetOrthographicSize; a zero or negative one would
  // turn every screen point into infinity.
  if (!(orthographicSize_ > 0) || !std::isfinite(orthographicSize_)) {
    log::Error("Camera {}: orthographic size must be positive, not {}; using {}", GetGameObject().Name(),
               orthographicSize_, kDefaultSize);
    orthographicSize_ = kDefaultSize;
  }
  GetLoop().System<RenderSystem>().Join(*this);
}

void Camera::OnDisable() {
  if (system_ != nullptr) system_->Leave(*this);
}

Camera* Camera::Main() {
  Loop* loop = Loop::Current();
  if (loop == nullptr) return nullptr;
  auto* system = loop->FindSystem<RenderSystem>();
  return system != nullptr ? system->MainCamera() : nullptr;
}

void Camera::SetOrthographicSize(float size) {
  // Written as a negated test so that NaN, which fails every comparison, is refused too. The old
  // size stays.
  if (!(size > 0) || !std::isfinite(size)) {
    log::Error("Camera {}: orthographic size must be positive, not {}", GetGameObject().Name(), size);
    return;
  }
  orthographicSize_ = size;
}

Vec2 Camera::HalfExtents(Vec2i screen) const {
  // A screen without height counts as square, which avoids a division by zero. At 1280 x 720 and
  // size 5 the half extents are about (8.89, 5).
  const float aspect = screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.0f;
  return {orthographicSize_ * aspect, orthographicSize_};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ScreenToWorldPoint(screen, platform::Device::ScreenSize()); }
Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return WorldToScreenPoint(world, platform::Device::ScreenSize()); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen, Vec2i size) const {
  const Vec2 half = HalfExtents(size);
  const float w = static_cast<float>(std::max(1, size.x)), h = static_cast<float>(std::max(1, size.y));
  // Maps pixels to -1..1 across the view, then to world units: pixel (960, 540) of 1280 x 720 is
  // halfway to the top right corner, about (4.44, 2.5) at size 5.
  const Vec2 offset{(screen.x / w * 2 - 1) * half.x, (screen.y / h * 2 - 1) * half.y};
  const Transform& t = GetTransform();
  const Vec3 c = t.Position();
  const Vec2 world = Rotate(offset, t.Rotation()) + Vec2{c.x, c.y};
  return {world.x, world.y, c.z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2i size) const {
  const Vec2 half = HalfExtents(size);
  const float w = static_cast<float>(std::max(1, size.x)), h = static_cast<float>(std::max(1, size.y));
  const Transform& t = GetTransform();
  const Vec3 c = t.Position();
  // Position comes off before the turn is undone, the reverse of the order in ScreenToWorldPoint.
  const Vec2 offset = Rotate(Vec2{world.x - c.x, world.y - c.y}, -t.Rotation());
  return {(offset.x / half.x + 1) * 0.5f * w, (offset.y / half.y + 1) * 0.5f * h, world.z - c.z};
}

Affine2D Camera::WorldToScreenMatrix(Vec2i size) const {
  const Vec2 half = HalfExtents(size);
  const float w = static_cast<float>(std::max(1, size.x)), h = static_cast<float>(std::max(1, size.y));
  const Transform& t = GetTransform();
  // The offset shifts the view's centre, so in an unturned view a positive x draws the world
  // further left.
  const Vec3 c = t.Position() + Vec3{pictureOffset_.x, pictureOffset_.y, 0};
  // Pixels per world unit: 720 / (2 * 5) = 72 at size 5.
  const float sx = w / (2 * half.x), sy = h / (2 * half.y);
  const float r = -t.Rotation() * kDegToRad;
  const float cs = std::cos(r), sn = std::sin(r);
  // screen = centre + scale * rotate(-angle) * (world - camera)
  Affine2D m;
  m.a = sx * cs, m.b = -sx * sn;
  m.c = sy * sn, m.d = sy * cs;
  // Chosen so that the centre c lands on the middle of the screen.
  m.tx = w * 0.5f - (m.a * c.x + m.b * c.y);
  m.ty = h * 0.5f - (m.c * c.x + m.d * c.y);
  return m;
}

}  // namespace engine
