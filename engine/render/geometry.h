#pragma once
// Module-private: turning shapes into triangles. Everything here works in
// whatever units its caller uses and appends to the caller's buffers.

#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

#include <span>
#include <vector>

namespace engine::geometry {

struct TriangleList {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  void Clear() {
    vertices.clear();
    indices.clear();
  }
};

// A polyline of constant width with mitred joins (mitres longer than three
// half-widths are cut to that length, so sharp turns do not spike).
void AppendPolyline(std::span<const Vec2> points, float width, Color color, bool closed, TriangleList& out);
void AppendConvexFan(std::span<const Vec2> points, Color color, TriangleList& out);
void AppendCircle(Vec2 center, float radius, Color color, int segments, TriangleList& out);
// Ear clipping of a simple polygon in either winding; false (nothing added)
// when the polygon is degenerate or self-intersecting beyond repair.
bool AppendPolygon(std::span<const Vec2> points, Color color, TriangleList& out);

// Appends a shape's fill and outline.
void AppendShape(const SpriteShape& shape, TriangleList& out);

// No two edges cross or touch except neighbours at their shared corner.
bool IsSimplePolygon(std::span<const Vec2> points);

// Twice the signed area; positive when counter-clockwise.
float SignedArea2(std::span<const Vec2> points);

}  // namespace engine::geometry
