/*
 * Draws the physics world's debug shapes through a render system overlay. BeginFrame handles the
 * toggle key and registers the overlay; its callback, Draw, sets the camera's transform and passes
 * the view to the physics world, which reports shapes through the private overrides. Those
 * overrides use the renderer pointer and pixel scale that Draw stores beforehand, so they work
 * only during that call.
 */
#include "engine/render/physics_debug_view.h"

#include "engine/physics/physics_world.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

#include <array>
#include <cmath>

namespace engine {

PhysicsDebugView::~PhysicsDebugView() {
  // The overlay's callback captures this view, so it has to be removed before the view is gone.
  if (!joined_) return;
  if (Loop* loop = Loop::Current(); loop != nullptr) {
    if (auto* render = loop->FindSystem<RenderSystem>()) render->RemoveOverlay(overlay_);
  }
}

void PhysicsDebugView::BeginFrame() {
  if (platform::Input::GetKeyDown(kToggleKey)) visible_ = !visible_;
  // Joining is retried each frame until a render system is found, then stops, so one view adds one
  // overlay.
  if (joined_) return;
  Loop* loop = Loop::Current();
  auto* render = loop != nullptr ? loop->FindSystem<RenderSystem>() : nullptr;
  if (render == nullptr) return;
  overlay_ = render->AddOverlay(kOverlayOrder, [this](Renderer& renderer) { Draw(renderer); });
  joined_ = true;
}

void PhysicsDebugView::Draw(Renderer& renderer) {
  if (!visible_) return;
  Loop* loop = Loop::Current();
  auto* world = loop != nullptr ? loop->FindSystem<PhysicsWorld>() : nullptr;
  const Camera* camera = Camera::Main();
  if (world == nullptr || camera == nullptr) return;
  const Affine2D toScreen = camera->WorldToScreenMatrix(platform::Device::ScreenSize());
  const float pixelsPerUnit = std::sqrt(toScreen.a * toScreen.a + toScreen.c * toScreen.c);
  // The negated test rejects NaN as well as zero, either of which would spoil the division below.
  if (!(pixelsPerUnit > 0.0f)) return;
  // At 100 pixels per unit this is 0.01, so a 1.5 pixel line becomes 0.015 units wide and looks
  // equally thick at any zoom.
  unitsPerPixel_ = 1.0f / pixelsPerUnit;
  renderer.SetTransform(toScreen);
  renderer_ = &renderer;
  world->DrawDebug(*this, flags_);
  renderer_ = nullptr;
}

void PhysicsDebugView::DrawSegment(Vec2 from, Vec2 to, Color color) {
  const std::array<Vec2, 2> points{from, to};
  renderer_->DrawPolyline(points, kLineWidthPixels * unitsPerPixel_, color);
}

void PhysicsDebugView::DrawCircle(Vec2 center, float radius, Color color) {
  constexpr int kSides = 24;
  std::array<Vec2, kSides> points;
  // Corners lie 15 degrees apart; the closed polyline supplies the last side, so the first corner
  // is not repeated.
  for (int i = 0; i < kSides; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / kSides;
    points[static_cast<std::size_t>(i)] = center + radius * Vec2{std::cos(a), std::sin(a)};
  }
  renderer_->DrawPolyline(points, kLineWidthPixels * unitsPerPixel_, color, true);
}

void PhysicsDebugView::DrawPolygon(std::span<const Vec2> points, Color color) {
  renderer_->DrawPolyline(points, kLineWidthPixels * unitsPerPixel_, color, true);
}

void PhysicsDebugView::DrawPoint(Vec2 point, float sizePixels, Color color) {
  // The size is a diameter, hence the half.
  renderer_->FillCircle(point, 0.5f * sizePixels * unitsPerPixel_, color);
}

}  // namespace engine
