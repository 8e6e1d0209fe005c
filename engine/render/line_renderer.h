#pragma once
// LineRenderer: a polyline through points in its object's local space, drawn
// with its object (moved, turned and scaled with it; hidden with it). Width is
// in world units and does not scale with the object. The laser sight is one:
// its first point is the muzzle end, its second the far end.

#include "engine/render/render_system.h"

#include <vector>

namespace engine {

class LineRenderer : public RendererComponent {
 public:
  template <class B>
  static void Describe(B& t) {
    t.template Inherit<RendererComponent>()
        .Field("positions", &LineRenderer::points_)
        .Field("width", &LineRenderer::width_)
        .Field("color", &LineRenderer::color_)
        .Field("loop", &LineRenderer::loop_);
  }

  int PositionCount() const { return static_cast<int>(points_.size()); }
  // Resizes the point list; new points sit at the origin.
  void SetPositionCount(int count);
  // Out-of-range indices are refused with an error (and GetPosition gives 0).
  Vec3 GetPosition(int index) const;
  void SetPosition(int index, Vec3 localPoint);
  // Copies into the points it keeps, reusing their room: a trail written every
  // frame allocates nothing once it has been as long.
  void SetPositions(const std::vector<Vec3>& localPoints) { points_ = localPoints; }
  const std::vector<Vec3>& Positions() const { return points_; }

  float Width() const { return width_; }
  void SetWidth(float width) { width_ = width < 0 ? 0 : width; }
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }

  void Draw(Renderer& renderer, const Affine2D& worldToScreen) override;

 private:
  std::vector<Vec3> points_{{0, 0, 0}, {1, 0, 0}};
  float width_ = 0.05f;  // world units; zero or less draws nothing
  Color color_ = Color::White();
  bool loop_ = false;
};

}  // namespace engine
