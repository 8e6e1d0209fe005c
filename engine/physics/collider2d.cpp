/*
 * Turns collider settings into circles and convex polygons in local space, and tells the physics
 * world when those settings change. Enabling hands the component to the world; the setters store
 * their value first and notify only if world_ is set, so a change made outside a world is simply
 * kept. BuildShapes appends what the current settings give and caches nothing. A polygon outline
 * takes the longest path: near-duplicate points are dropped, unusable outlines refused, the
 * winding made counter-clockwise, and the result passed on whole or cut into triangles.
 */
#include "engine/physics/collider2d.h"

#include "engine/core/log.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine {

Collider2D::~Collider2D() {
  // Covers a collider destroyed while still registered, so that the world does not keep a pointer
  // to a dead component.
  if (world_ != nullptr) world_->RemoveCollider(*this);
}

void Collider2D::OnEnable() { GetLoop().System<PhysicsWorld>().Impl().AddCollider(*this); }

void Collider2D::OnDisable() {
  if (world_ != nullptr) world_->RemoveCollider(*this);
}

void Collider2D::OnLayerChanged() {
  if (world_ != nullptr) world_->ColliderLayerChanged(*this);
  layer_ = GetGameObject().Layer();
}

// A new parent can change both the nearest body and the world matrix, so the shapes count as
// changed although no setting did.
void Collider2D::OnParentChanged() { ShapeChanged(); }

void Collider2D::ShapeChanged() {
  if (world_ != nullptr) world_->ColliderChanged(*this);
}

void Collider2D::SetOffset(Vec2 offset) {
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::SetFriction(float friction) {
  // With the constant first, std::max also turns NaN into 0, because 0 < NaN is false. Friction is
  // no part of LocalShape2D, so the material notice is enough and ShapeChanged is not called.
  friction_ = std::max(0.0f, friction);
  if (world_ != nullptr) world_->ColliderMaterialChanged(*this);
}

void Collider2D::SetBounciness(float bounciness) {
  bounciness_ = std::clamp(bounciness, 0.0f, 1.0f);
  if (world_ != nullptr) world_->ColliderMaterialChanged(*this);
}

// ---------------------------------------------------------------- box

void BoxCollider2D::SetSize(Vec2 size) {
  size_ = {std::fabs(size.x), std::fabs(size.y)};
  ShapeChanged();
}

void BoxCollider2D::BuildShapes(std::vector<LocalShape2D>& out) const {
  // Half extents around the offset: size (2, 1) at offset (1, 0) gives (0, -0.5), (2, -0.5), (2,
  // 0.5), (0, 0.5).
  const Vec2 h = 0.5f * size_, o = Offset();
  LocalShape2D s;
  s.points = {{o.x - h.x, o.y - h.y}, {o.x + h.x, o.y - h.y}, {o.x + h.x, o.y + h.y}, {o.x - h.x, o.y + h.y}};
  out.push_back(std::move(s));
}

// ---------------------------------------------------------------- circle

void CircleCollider2D::SetRadius(float radius) {
  radius_ = std::fabs(radius);
  ShapeChanged();
}

void CircleCollider2D::BuildShapes(std::vector<LocalShape2D>& out) const {
  LocalShape2D s;
  s.circle = true;
  s.center = Offset();
  s.radius = radius_;
  out.push_back(std::move(s));
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider2D::SetSize(Vec2 size) {
  size_ = {std::fabs(size.x), std::fabs(size.y)};
  ShapeChanged();
}

void CapsuleCollider2D::SetDirection(CapsuleDirection2D direction) {
  direction_ = direction;
  ShapeChanged();
}

void CapsuleCollider2D::BuildShapes(std::vector<LocalShape2D>& out) const {
  const bool vertical = direction_ == CapsuleDirection2D::Vertical;
  const float length = vertical ? size_.y : size_.x;  // along the direction
  const float width = vertical ? size_.x : size_.y;
  // The default size (0.5, 1), vertical, gives r 0.25 and half 0.25: circles at y -0.25 and 0.25
  // with a 0.5 by 0.5 box between them. When the width is at least the length, r is half the
  // length and half is exactly 0, which the equality test below relies on.
  const float r = 0.5f * std::min(width, length);
  const float half = std::max(0.0f, 0.5f * length - r);  // centre to each end circle's centre
  const Vec2 axis = vertical ? Vec2{0, 1} : Vec2{1, 0};
  const Vec2 side = vertical ? Vec2{1, 0} : Vec2{0, 1};
  const Vec2 o = Offset();
  for (float sign : {-1.0f, 1.0f}) {
    if (half == 0 && sign > 0) break;  // a round capsule is one circle
    LocalShape2D end;
    end.circle = true;
    end.center = o + sign * half * axis;
    end.radius = r;
    out.push_back(std::move(end));
  }
  if (half > 0) {
    LocalShape2D middle;
    const Vec2 a = half * axis, b = r * side;
    middle.points = {o - a - b, o + a - b, o + a + b, o - a + b};
    out.push_back(std::move(middle));
  }
}

// ---------------------------------------------------------------- polygon

namespace {

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one.
float SignedArea(const std::vector<Vec2>& p) {
  float area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) area += Cross(p[i], p[(i + 1) % p.size()]);
  return 0.5f * area;
}

// The ends of each segment must lie strictly on opposite sides of the other. A zero product, from
// a touching end or collinear segments, is not a crossing.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const float d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
  const float d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool SelfIntersecting(const std::vector<Vec2>& p) {
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a point
      if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
    }
  }
  return false;
}

bool Convex(const std::vector<Vec2>& ccw) {
  const std::size_t n = ccw.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Only a right turn fails. A zero product passes, so extra points along a straight edge leave
    // the outline convex.
    if (Cross(ccw[(i + 1) % n] - ccw[i], ccw[(i + 2) % n] - ccw[(i + 1) % n]) < 0) return false;
  }
  return true;
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

// Ear clipping of a simple counter-clockwise polygon into triangles.
void Triangulate(std::vector<Vec2> poly, std::vector<LocalShape2D>& out) {
  // Each pass removes one point or leaves the loop, so n * n passes are more than enough; the
  // guard only bounds the loop.
  std::size_t guard = poly.size() * poly.size();
  while (poly.size() > 3 && guard-- > 0) {
    const std::size_t n = poly.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
      if (Cross(b - a, c - b) <= 0) continue;  // reflex or flat corner
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        // InTriangle includes the edges, so the ear's own corners would count as inside and block
        // it.
        if (k == i || k == (i + n - 1) % n || k == (i + 1) % n) continue;
        empty = !InTriangle(poly[k], a, b, c);
      }
      if (!empty) continue;
      LocalShape2D t;
      t.points = {a, b, c};
      out.push_back(std::move(t));
      poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  if (poly.size() == 3) {
    LocalShape2D t;
    t.points = poly;
    out.push_back(std::move(t));
  }
}

}  // namespace

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

void PolygonCollider2D::BuildShapes(std::vector<LocalShape2D>& out) const {
  std::vector<Vec2> p;
  // Distance is taken from the last point kept, not the last one read, so a run of tiny steps
  // collapses into one point.
  for (Vec2 v : points_) {
    const Vec2 q = v + Offset();
    if (p.empty() || Distance(p.back(), q) > 1e-4f) p.push_back(q);
  }
  // An outline that repeats its first point at the end would otherwise have a closing edge of
  // almost no length.
  if (p.size() > 1 && Distance(p.front(), p.back()) <= 1e-4f) p.pop_back();
  if (p.size() < 3 || std::fabs(SignedArea(p)) < 1e-6f || SelfIntersecting(p)) {
    log::Error("PolygonCollider2D on '{}' refused: its {} points do not make a simple polygon with an area",
               GetGameObject().Path(), points_.size());
    return;
  }
  // Convex and Triangulate both take a left turn as an outward corner, so the winding must be
  // settled before either runs.
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  if (Convex(p) && p.size() <= 8) {
    LocalShape2D s;
    s.points = std::move(p);
    out.push_back(std::move(s));
    return;
  }
  Triangulate(std::move(p), out);
}

}  // namespace engine
