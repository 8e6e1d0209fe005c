#pragma once
// PhysicsDebugView: shows the physics world over the picture while it is on:
// collider outlines coloured by body type, hinge anchors, contact points and
// their normals (contacts a body passes through in yellow). The P key
// switches it; code and tests use SetVisible. It draws through the main
// camera as an overlay after the world and below the canvases, so a level
// designer sees exactly where the shapes sit on the sprites.
//
// Who owns what: the view is a LoopSystem (loop.System<PhysicsDebugView>());
// it reads the loop's PhysicsWorld and draws with the RenderSystem's back
// end. With either missing it draws nothing.

#include "engine/core/loop.h"
#include "engine/physics/debug_draw.h"
#include "engine/platform/input.h"
#include "engine/render/renderer.h"

namespace engine {

class PhysicsDebugView final : public LoopSystem, private IPhysicsDebugDraw {
 public:
  static constexpr platform::Key kToggleKey = platform::Key::P;
  static constexpr int kOverlayOrder = -1000;        // below every canvas
  static constexpr float kLineWidthPixels = 1.5f;

  ~PhysicsDebugView() override;

  int Order() const override { return 110; }  // after the platform's input and the render system
  void BeginFrame() override;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // What is drawn (engine::debug_draw flags).
  void SetFlags(unsigned flags) { flags_ = flags; }

 private:
  void Draw(Renderer& renderer);
  void DrawSegment(Vec2 from, Vec2 to, Color color) override;
  void DrawCircle(Vec2 center, float radius, Color color) override;
  void DrawPolygon(std::span<const Vec2> points, Color color) override;
  void DrawPoint(Vec2 point, float sizePixels, Color color) override;

  bool visible_ = false;
  unsigned flags_ = debug_draw::kDefault;
  bool joined_ = false;
  std::uint64_t overlay_ = 0;
  Renderer* renderer_ = nullptr;  // while drawing
  float unitsPerPixel_ = 0.01f;   // world units of one screen pixel, while drawing
};

}  // namespace engine
