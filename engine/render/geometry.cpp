/*
 * Turns lines, discs, polygons and sprite shapes into triangles appended to a caller's list.
 * Builders take the vertex count before they add anything and offset their indices by it, so many
 * pieces can share one list. AppendShape ties the parts together: ShapeBoundary gives a
 * counter-clockwise outline, which is filled as a fan or by ear clipping, recoloured for a
 * gradient, and edged with a band between that outline and an inset copy. The band pairs points by
 * index, so both copies need the same point count.
 */
#include "engine/render/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::geometry {
namespace {

constexpr int kArcSegmentsPerQuarter = 12;

// Positive when b points counter-clockwise of a; the winding and corner tests here rest on that
// sign.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 Normalized(Vec2 v) {
  const float l = Length(v);
  // A vector with almost no length gives zero instead of a huge or undefined direction; the join
  // code tests for that zero.
  return l > 1e-12f ? v / l : Vec2{0, 0};
}
// A quarter turn counter-clockwise, so {1, 0} becomes {0, 1}: the left side of a line's direction.
Vec2 Perp(Vec2 v) { return {-v.y, v.x}; }

std::uint32_t Base(const TriangleList& out) { return static_cast<std::uint32_t>(out.vertices.size()); }

void Tri(TriangleList& out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  out.indices.insert(out.indices.end(), {a, b, c});
}

Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Arc points from angle a0 to a1 (radians, counter-clockwise), `segments` steps.
void Arc(std::vector<Vec2>& out, Vec2 c, float r, float a0, float a1, int segments) {
  // Both ends are included, giving segments + 1 points; a full circle therefore repeats its first
  // point, which callers remove. segments must be at least 1.
  for (int i = 0; i <= segments; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
}

// A rounded rectangle centred at the origin with corner radius r (0 allowed:
// the corners' points coincide, keeping the point count fixed).
std::vector<Vec2> RoundedRect(Vec2 half, float r) {
  // A radius over half the shorter side would make the corner arcs cross: half (2, 1) with r = 3
  // uses 1. The halves must not be negative, or the clamp's bounds are reversed; ShapeBoundary
  // floors them at 0.
  r = std::clamp(r, 0.0f, std::min(half.x, half.y));
  std::vector<Vec2> pts;
  const float q = kPi * 0.5f;
  Arc(pts, {half.x - r, -half.y + r}, r, -q, 0, kArcSegmentsPerQuarter);
  Arc(pts, {half.x - r, half.y - r}, r, 0, q, kArcSegmentsPerQuarter);
  Arc(pts, {-half.x + r, half.y - r}, r, q, 2 * q, kArcSegmentsPerQuarter);
  Arc(pts, {-half.x + r, -half.y + r}, r, 2 * q, 3 * q, kArcSegmentsPerQuarter);
  return pts;
}

bool PointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  const float d1 = Cross(b - a, p - a), d2 = Cross(c - b, p - b), d3 = Cross(a - c, p - c);
  // Holds only for a counter-clockwise triangle. Points on an edge count as inside.
  return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Offsets a counter-clockwise polygon inward by d (mitred, mitres capped).
std::vector<Vec2> InsetPolygon(const std::vector<Vec2>& pts, float d) {
  const std::size_t n = pts.size();
  std::vector<Vec2> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before taking 1 keeps the unsigned index from wrapping below zero at i = 0.
    const Vec2 prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
    const Vec2 n0 = Perp(Normalized(cur - prev)), n1 = Perp(Normalized(next - cur));  // inward for CCW
    Vec2 m = Normalized(n0 + n1);
    // Going d / cosHalf along the bisector moves both edges inward by d: at a square corner
    // cosHalf is about 0.707 and the step about 1.41 d. Sharper corners stop at 4 d.
    const float cosHalf = m.x * n1.x + m.y * n1.y;
    float len = cosHalf > 0.25f ? d / cosHalf : d * 4;
    // Edges that fold straight back have normals that cancel, so there is no bisector; one edge's
    // normal is used instead.
    if (Length(m) == 0) m = n1, len = d;
    out[i] = cur + m * len;
  }
  return out;
}

}  // namespace

bool IsSimplePolygon(std::span<const Vec2> pts) {
  const std::size_t n = pts.size();
  auto orient = [](Vec2 a, Vec2 b, Vec2 c) {
    const float v = Cross(b - a, c - a);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  auto onSegment = [](Vec2 a, Vec2 b, Vec2 p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
  };
  // Compares each pair of edges once, skipping neighbours. With three points or fewer there is no
  // pair left and the result is true.
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % n];
    for (std::size_t j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a corner
      const Vec2 c = pts[j], d = pts[(j + 1) % n];
      const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
      // Each edge has its ends on different sides of the other, so they cross. The test after this
      // one finds edges that lie along each other or touch at an end.
      if (o1 != o2 && o3 != o4) return false;
      if ((o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) || (o3 == 0 && onSegment(c, d, a)) ||
          (o4 == 0 && onSegment(c, d, b))) {
        return false;
      }
    }
  }
  return true;
}

float SignedArea2(std::span<const Vec2> pts) {
  float a = 0;
  // The modulo adds the closing edge. The unit square taken counter-clockwise sums to 2, and an
  // empty list to 0.
  for (std::size_t i = 0, n = pts.size(); i < n; ++i) a += Cross(pts[i], pts[(i + 1) % n]);
  return a;
}

// Each kept point gets two vertices, one on either side of the line, and each segment is two
// triangles between neighbouring pairs. Segments share the pair at a joint, so bends leave no gap.
void AppendPolyline(std::span<const Vec2> points, float width, Color color, bool closed, TriangleList& out) {
  // Drop repeated points: they have no direction.
  std::vector<Vec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) {
    if (pts.empty() || Length(p - pts.back()) > 1e-6f) pts.push_back(p);
  }
  // A closed path that repeats its first point at the end would have a closing edge of no length.
  if (closed && pts.size() > 2 && Length(pts.front() - pts.back()) <= 1e-6f) pts.pop_back();
  const std::size_t n = pts.size();
  if (n < 2 || !(width > 0)) return;
  // Closing two points would only draw the same segment again.
  if (n == 2) closed = false;
  const float hw = width * 0.5f;
  const std::uint32_t base = Base(out);
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 normal;
    float len = hw;
    const bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
    const Vec2 dPrev = hasPrev ? Normalized(pts[i] - pts[(i + n - 1) % n]) : Vec2{};
    const Vec2 dNext = hasNext ? Normalized(pts[(i + 1) % n] - pts[i]) : Vec2{};
    if (hasPrev && hasNext) {
      const Vec2 n0 = Perp(dPrev), n1 = Perp(dNext);
      normal = Normalized(n0 + n1);
      // Dividing by the cosine of half the turn keeps the width constant through the bend: a
      // right-angled bend needs about 1.41 half-widths. The floor of 1/3 is what caps the mitre at
      // three.
      const float cosHalf = normal.x * n1.x + normal.y * n1.y;
      if (Length(normal) == 0) normal = n1;  // a full turn back
      else len = hw / std::max(cosHalf, 1.0f / 3.0f);
    } else {
      // An open end has one direction only, so it is cut square at the point.
      normal = Perp(hasNext ? dNext : dPrev);
    }
    out.vertices.push_back({pts[i] + normal * len, color, {0, 0}});
    out.vertices.push_back({pts[i] - normal * len, color, {0, 0}});
  }
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    // Point i owns vertices 2i and 2i + 1. For i = 1 and base 0 the pairs are 2, 3 and 4, 5,
    // giving triangles 2, 3, 5 and 2, 5, 4. The modulo leads the last segment of a closed path
    // back to the first pair.
    const auto a = base + static_cast<std::uint32_t>(2 * i);
    const auto b = base + static_cast<std::uint32_t>(2 * ((i + 1) % n));
    Tri(out, a, a + 1, b + 1);
    Tri(out, a, b + 1, b);
  }
}

void AppendConvexFan(std::span<const Vec2> points, Color color, TriangleList& out) {
  if (points.size() < 3) return;
  const std::uint32_t base = Base(out);
  for (Vec2 p : points) out.vertices.push_back({p, color, {0, 0}});
  // All triangles share the first point, which is right only for convex outlines; n points give n
  // - 2 triangles.
  for (std::uint32_t i = 1; i + 1 < points.size(); ++i) Tri(out, base, base + i, base + i + 1);
}

void AppendCircle(Vec2 center, float radius, Color color, int segments, TriangleList& out) {
  if (!(radius > 0)) return;
  std::vector<Vec2> pts;
  segments = std::max(segments, 3);
  Arc(pts, center, radius, 0, 2 * kPi, segments);
  pts.pop_back();
  AppendConvexFan(pts, color, out);
}

// Cuts off one convex corner at a time until a triangle is left. Work stays in local lists and
// reaches `out` only at the end, so a failure leaves the caller's list as it was.
bool AppendPolygon(std::span<const Vec2> points, Color color, TriangleList& out) {
  std::vector<Vec2> pts(points.begin(), points.end());
  if (pts.size() < 3) return false;
  const float area = SignedArea2(pts);
  if (std::abs(area) < 1e-12f) return false;
  // The corner and inside tests below expect counter-clockwise order.
  if (area < 0) std::reverse(pts.begin(), pts.end());
  std::vector<std::uint32_t> idx(pts.size());
  for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::vector<std::uint32_t> tris;
  std::size_t guard = 0;
  // Each pass removes one corner or returns, so n points take n - 3 passes.
  while (idx.size() > 3 && guard++ < pts.size() * pts.size()) {
    bool clipped = false;
    for (std::size_t i = 0; i < idx.size(); ++i) {
      const std::uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      const Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
      // Straight corners are skipped as well, since their triangle would have no area.
      if (Cross(b - a, c - b) <= 0) continue;  // reflex corner
      bool inside = false;
      for (std::uint32_t j : idx) {
        // Only corners still in the outline can block an ear; those already cut off lie outside
        // it.
        if (j == ia || j == ib || j == ic) continue;
        if (PointInTriangle(pts[j], a, b, c)) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      // For a counter-clockwise square 0, 1, 2, 3 the first ear is 3, 0, 1, and the triangle left
      // at the end is 1, 2, 3.
      tris.insert(tris.end(), {ia, ib, ic});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) return false;
  }
  if (idx.size() != 3) return false;
  tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
  const std::uint32_t base = Base(out);
  for (Vec2 p : pts) out.vertices.push_back({p, color, {0, 0}});
  for (std::uint32_t t : tris) out.indices.push_back(base + t);
  return true;
}

namespace {

// The boundary of a shape, counter-clockwise; `inset` shrinks it by that
// distance (for the inside edge of an outline) with the same number of points.
std::vector<Vec2> ShapeBoundary(const SpriteShape& s, float inset) {
  std::vector<Vec2> pts;
  switch (s.type) {
    case ShapeType::Rect:
      // Radius 0 still yields 13 points per corner, 52 in all, whatever the inset.
      pts = RoundedRect({std::max(0.0f, s.size.x * 0.5f - inset), std::max(0.0f, s.size.y * 0.5f - inset)}, 0);
      break;
    case ShapeType::RoundedRect:
      // The radius shrinks with the sides, so inner and outer arcs share a centre and the band
      // keeps its width round the corner. Once the inset passes the radius, the inner corner is
      // square.
      pts = RoundedRect({std::max(0.0f, s.size.x * 0.5f - inset), std::max(0.0f, s.size.y * 0.5f - inset)},
                        std::max(0.0f, s.radius - inset));
      break;
    case ShapeType::Capsule: {
      const Vec2 half{std::max(0.0f, s.size.x * 0.5f - inset), std::max(0.0f, s.size.y * 0.5f - inset)};
      // Rounds the shorter sides fully: a 4 x 2 capsule has halves (2, 1) and radius 1.
      pts = RoundedRect(half, std::min(half.x, half.y));
      break;
    }
    case ShapeType::Circle: {
      Arc(pts, {0, 0}, std::max(0.0f, s.radius - inset), 0, 2 * kPi, 4 * kArcSegmentsPerQuarter);
      pts.pop_back();
      break;
    }
    case ShapeType::Polygon: {
      pts = s.points;
      // InsetPolygon moves points to the left of each edge, which is inward only in this order.
      if (SignedArea2(pts) < 0) std::reverse(pts.begin(), pts.end());
      if (inset > 0 && pts.size() >= 3) pts = InsetPolygon(pts, inset);
      return pts;  // polygon points are absolute
    }
  }
  // Turned about the shape's own centre first, then moved into place.
  for (Vec2& p : pts) p = Rotate(p, s.rotation) + s.center;
  return pts;
}

}  // namespace

void AppendShape(const SpriteShape& shape, TriangleList& out) {
  const std::vector<Vec2> outer = ShapeBoundary(shape, 0);
  if (outer.size() < 3) return;
  // Marks where this shape's vertices begin, so the gradient leaves earlier shapes in the list
  // alone.
  const std::uint32_t fillStart = Base(out);
  if (shape.type == ShapeType::Polygon) {
    // A polygon that cannot be filled gets no outline either.
    if (!AppendPolygon(outer, shape.fill, out)) return;
  } else {
    AppendConvexFan(outer, shape.fill, out);
  }
  if (shape.gradient) {
    // Colour each fill vertex by its place along the gradient's direction.
    const Vec2 dir = Rotate({1, 0}, shape.gradient->angle);
    float lo = 1e30f, hi = -1e30f;
    for (Vec2 p : outer) {
      const float t = p.x * dir.x + p.y * dir.y;
      lo = std::min(lo, t), hi = std::max(hi, t);
    }
    // An extent of nearly nothing is replaced by 1 to avoid dividing by zero.
    const float span = hi - lo > 1e-9f ? hi - lo : 1.0f;
    for (std::size_t i = fillStart; i < out.vertices.size(); ++i) {
      const Vec2 p = out.vertices[i].position;
      // With the gradient along x and a shape from x = -2 to 2, a vertex at x = 1 has t = (1 + 2)
      // / 4 = 0.75.
      out.vertices[i].color = Lerp(shape.gradient->from, shape.gradient->to, ((p.x * dir.x + p.y * dir.y) - lo) / span);
    }
  }
  if (shape.outlineColor && shape.outlineWidth > 0) {
    // Appended after the fill, so with triangles drawn in list order the band covers the fill's
    // edge.
    const std::vector<Vec2> inner = ShapeBoundary(shape, shape.outlineWidth);
    const std::size_t n = outer.size();
    if (inner.size() != n) return;
    const std::uint32_t base = Base(out);
    // Outer and inner points alternate, so pair i is at 2i and 2i + 1, and the quads below wrap
    // round to pair 0.
    for (std::size_t i = 0; i < n; ++i) {
      out.vertices.push_back({outer[i], *shape.outlineColor, {0, 0}});
      out.vertices.push_back({inner[i], *shape.outlineColor, {0, 0}});
    }
    for (std::size_t i = 0; i < n; ++i) {
      const auto a = base + static_cast<std::uint32_t>(2 * i);
      const auto b = base + static_cast<std::uint32_t>(2 * ((i + 1) % n));
      Tri(out, a, b, b + 1);
      Tri(out, a, b + 1, a + 1);
    }
  }
}

}  // namespace engine::geometry
