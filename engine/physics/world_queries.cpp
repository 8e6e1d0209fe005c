// Queries (ray casts, box casts, circle overlaps) into caller buffers, nearest
// first, and the debug drawing of the world (see world_impl.h).

#include "engine/physics/world_impl.h"

#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

// Answers ray, box and circle queries from the Box2D world and passes its debug drawing on. Each
// public entry first runs SyncIn and Flush, so moved transforms and waiting colliders count in the
// answer. Casts gather hits in scratch lists owned by the world, sort them nearest first, keep one
// per collider and copy out what fits the caller's span. Because the lists are shared, a query
// must finish with them before the next begins. BoxCastHits can skip the search when its memo
// still holds.
Color FromB2(const b2Color& c) { return {c.r, c.g, c.b, c.a}; }

// Hands Box2D's drawing callbacks to the engine's interface. Solid and outlined polygons are drawn
// alike. It holds only a reference, so it must not outlive the target it draws to.
class DrawAdapter final : public b2Draw {
 public:
  explicit DrawAdapter(IPhysicsDebugDraw& d) : d_(d) {}
  void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { Poly(v, n, c); }
  void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { Poly(v, n, c); }
  void DrawCircle(const b2Vec2& center, float radius, const b2Color& c) override {
    // The qualifier is needed: the colour overload above hides the vector one from plain lookup
    // inside this class.
    d_.DrawCircle(physics_detail::FromB2(center), radius, FromB2(c));
  }
  void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& c) override {
    d_.DrawCircle(physics_detail::FromB2(center), radius, FromB2(c));
    // The radius along the body's axis makes the rotation of a circle visible.
    d_.DrawSegment(physics_detail::FromB2(center), physics_detail::FromB2(center + radius * axis), FromB2(c));
  }
  void DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& c) override {
    d_.DrawSegment(physics_detail::FromB2(a), physics_detail::FromB2(b), FromB2(c));
  }
  void DrawTransform(const b2Transform& xf) override {
    const b2Vec2 p = xf.p;
    // The x axis is red and the y axis green, each 0.2 m long. Box2D calls this for centres of
    // mass.
    d_.DrawSegment(physics_detail::FromB2(p), physics_detail::FromB2(p + 0.2f * xf.q.GetXAxis()), {1, 0, 0, 1});
    d_.DrawSegment(physics_detail::FromB2(p), physics_detail::FromB2(p + 0.2f * xf.q.GetYAxis()), {0, 1, 0, 1});
  }
  void DrawPoint(const b2Vec2& p, float size, const b2Color& c) override {
    d_.DrawPoint(physics_detail::FromB2(p), size, FromB2(c));
  }

 private:
  void Poly(const b2Vec2* v, int32 n, const b2Color& c) {
    Vec2 pts[b2_maxPolygonVertices];
    const int count = std::min<int>(n, b2_maxPolygonVertices);
    for (int i = 0; i < count; ++i) pts[i] = physics_detail::FromB2(v[i]);
    d_.DrawPolygon(std::span<const Vec2>(pts, static_cast<std::size_t>(count)), FromB2(c));
  }
  IPhysicsDebugDraw& d_;
};

}  // namespace

// Box2D needs a finite end point. The distance to the farthest corner of the box around all
// shapes, plus a metre of slack, reaches everything: from (0, 0) with a box from (-3, 1) to (5,
// 12), dx = 5 and dy = 12 give 13 + 1 = 14.
float WorldImpl::RayLength(b2Vec2 origin) const {
  // An unbounded cast reaches as far as the farthest shape.
  bool any = false;
  b2AABB box;
  for (const b2Body* b = world_.GetBodyList(); b != nullptr; b = b->GetNext()) {
    // A disabled body's fixtures have no entry in the broad phase, so there is no box to ask for.
    if (!b->IsEnabled()) continue;
    for (const b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      const b2AABB& fa = f->GetAABB(0);
      if (!any) {
        box = fa;
        any = true;
      } else {
        box.Combine(fa);
      }
    }
  }
  if (!any) return 0;
  const float dx = std::max(std::fabs(box.lowerBound.x - origin.x), std::fabs(box.upperBound.x - origin.x));
  const float dy = std::max(std::fabs(box.lowerBound.y - origin.y), std::fabs(box.upperBound.y - origin.y));
  return std::hypot(dx, dy) + 1.0f;
}

namespace {

// Nearest first, one hit per collider (its nearest). In place and without
// allocating, since queries run every frame (the aiming ray): an insertion
// sort is stable and quick for the few dozen hits a query sees.
void SortAndUnique(std::vector<RaycastHit2D>& hits) {
  for (std::size_t i = 1; i < hits.size(); ++i) {
    const RaycastHit2D h = hits[i];
    std::size_t j = i;
    // Strictly greater, so hits at equal distance keep the order in which they were found.
    for (; j > 0 && hits[j - 1].distance > h.distance; --j) hits[j] = hits[j - 1];
    hits[j] = h;
  }
  // After sorting, the first hit of a collider is its nearest, so later ones are dropped: A at 1,
  // B at 2, A at 3 leaves A and B. kept never passes i, so no unread hit is overwritten.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const auto end = hits.begin() + static_cast<std::ptrdiff_t>(kept);
    const bool seen = std::any_of(hits.begin(), end, [&](const RaycastHit2D& u) { return u.collider == hits[i].collider; });
    if (!seen) hits[kept++] = hits[i];
  }
  hits.resize(kept);
}

int CopyOut(const std::vector<RaycastHit2D>& hits, std::span<RaycastHit2D> results) {
  // A short span gets the nearest hits; the rest are dropped without notice.
  const std::size_t n = std::min(hits.size(), results.size());
  std::copy_n(hits.begin(), n, results.begin());
  return static_cast<int>(n);
}

// The fixtures whose boxes overlap the query's, on the layers asked, in the
// order the broad phase reports them.
struct FixtureCollector final : b2QueryCallback {
  std::vector<b2Fixture*>& found;  // the world's scratch list, emptied first
  unsigned mask;
  FixtureCollector(std::vector<b2Fixture*>& scratch, unsigned layers) : found(scratch), mask(layers) { found.clear(); }
  bool ReportFixture(b2Fixture* f) override {
    // The broad phase works with enlarged boxes, so a fixture found here may still miss the real
    // shape; callers test it exactly.
    if (InMask(mask, WorldImpl::LayerOf(f))) found.push_back(f);
    return true;
  }
};

}  // namespace

int WorldImpl::Raycast(Vec2 origin, Vec2 direction, std::span<RaycastHit2D> results, float distance, unsigned mask) {
  SyncIn(false);
  Flush();
  const float len = std::hypot(direction.x, direction.y);
  // Written as negated comparisons so that NaN is turned away along with zero and negative values.
  // A distance of zero finds nothing here, while CastBox accepts it.
  if (results.empty() || !(len > 0) || !std::isfinite(len) || !(distance > 0)) return 0;
  const b2Vec2 o = ToB2(origin);
  const b2Vec2 dir(direction.x / len, direction.y / len);
  if (!AnyOnLayers(mask)) return 0;
  const float length = std::isinf(distance) ? RayLength(o) : distance;
  if (!(length > 0)) return 0;

  struct Collector final : b2RayCastCallback {
    std::vector<RaycastHit2D>& hits;
    unsigned mask = 0;
    float length = 0;
    explicit Collector(std::vector<RaycastHit2D>& scratch) : hits(scratch) { hits.clear(); }
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
      Collider2D* c = ColliderOf(f);
      // To Box2D, -1 means to ignore this fixture and leave the ray at its full length.
      if (!InMask(mask, c->layer_)) return -1.0f;  // not seen: go on unclipped
      // The fraction runs from 0 to 1 along the ray: 0.25 of 8 m is 2 m. Box2D reports no hit on a
      // circle or polygon that the ray starts inside.
      hits.push_back({c, c->AttachedRigidbody(), FromB2(point), FromB2(normal), fraction * length});
      return 1.0f;  // every hit, not only the nearest
    }
  } collector(queryHits_);
  collector.mask = mask;
  collector.length = length;
  world_.RayCast(&collector, o, o + length * dir);
  // Box2D reports fixtures in tree order, not by distance, and once for each shape of a collider.
  SortAndUnique(queryHits_);
  return CopyOut(queryHits_, results);
}

// False is certain, true is only a maybe: the counts include registered colliders that have no
// fixtures.
bool WorldImpl::AnyOnLayers(unsigned mask) const {
  for (unsigned layer = 0; layer < 32; ++layer) {
    if (layerColliders_[layer] > 0 && InMask(mask, static_cast<int>(layer))) return true;
  }
  return false;
}

int WorldImpl::BoxCast(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results,
                       float distance, unsigned mask) {
  SyncIn(false);
  Flush();
  return CastBox(origin, size, angle, direction, results, distance, mask);
}

// The checks run from existence to exact pose. The layer is tested again because changing it does
// not raise shapeSerial_. The remembered body pointer is only compared, never followed, so it may
// be stale.
bool WorldImpl::MemoStands(const CastMemo& memo) const {
  const auto* c = static_cast<const Collider2D*>(Object::Resolve(memo.collider));  // the handle names a collider
  if (c == nullptr || c->world_ != this || c->pending_ || c->fixtures_.empty() || c->shapeSerial_ != memo.shapes ||
      !InMask(memo.mask, c->layer_)) {
    return false;
  }
  const b2Body* b = c->body_ != nullptr ? c->body_->body_ : c->staticBody_;
  if (b == nullptr || b != memo.body || !b->IsEnabled()) return false;
  const b2Transform& xf = b->GetTransform();
  return xf.p.x == memo.pose[0] && xf.p.y == memo.pose[1] && xf.q.s == memo.pose[2] && xf.q.c == memo.pose[3];
}

// Only a yes is remembered. Other colliders moving about cannot undo a hit on one that has not
// moved, but after a miss something may have come into the way, so a miss is cast again each time.
bool WorldImpl::BoxCastHits(Vec2 origin, Vec2 size, float angle, Vec2 direction, float distance, unsigned mask,
                            CastMemo& memo) {
  SyncIn(false);
  Flush();
  // The floats are compared exactly: the slightest change in the question leads to a new cast.
  if (memo.hit && memo.origin == origin && memo.size == size && memo.angle == angle && memo.direction == direction &&
      memo.distance == distance && memo.mask == mask && MemoStands(memo)) {
    return true;
  }
  // Cleared before the cast, so a miss cannot leave an old yes behind.
  memo.hit = false;
  // Room for one hit is enough, since CastBox puts the nearest first.
  RaycastHit2D first;
  if (CastBox(origin, size, angle, direction, std::span<RaycastHit2D>(&first, 1), distance, mask) == 0) return false;
  const Collider2D* c = first.collider;
  const b2Body* b = c->body_ != nullptr ? c->body_->body_ : c->staticBody_;
  if (b == nullptr) return true;  // found, but nothing to remember it by
  memo.hit = true;
  memo.origin = origin;
  memo.size = size;
  memo.angle = angle;
  memo.direction = direction;
  memo.distance = distance;
  memo.mask = mask;
  memo.collider = c->Handle();
  memo.shapes = c->shapeSerial_;
  memo.body = b;
  // The pose is stored as Box2D holds it, sine and cosine included, so MemoStands can compare it
  // without rounding.
  const b2Transform& xf = b->GetTransform();
  memo.pose[0] = xf.p.x;
  memo.pose[1] = xf.p.y;
  memo.pose[2] = xf.q.s;
  memo.pose[3] = xf.q.c;
  return true;
}

// Does no syncing of its own; BoxCast and BoxCastHits do that before they call it. The box keeps
// its angle while it travels. A distance of zero is allowed and tests only the starting place.
int WorldImpl::CastBox(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results,
                       float distance, unsigned mask) {
  const float len = std::hypot(direction.x, direction.y);
  if (results.empty() || !(len > 0) || !std::isfinite(len) || !(distance >= 0) || !AnyOnLayers(mask)) return 0;
  const b2Vec2 o = ToB2(origin);
  const b2Vec2 dir(direction.x / len, direction.y / len);
  const float length = std::isinf(distance) ? RayLength(o) : distance;

  b2PolygonShape box;
  const float minHalf = 0.5f * b2_linearSlop;
  // Half sizes are made positive and at least half the slop, since a polygon with no area is
  // degenerate. A box of zero width is cast about 5 mm wide at the usual slop.
  box.SetAsBox(std::max(0.5f * std::fabs(size.x), minHalf), std::max(0.5f * std::fabs(size.y), minHalf));
  const b2Transform start(o, b2Rot(angle * kDegToRad));
  const b2Vec2 translation = length * dir;
  const b2Transform end(o + translation, start.q);
  b2AABB a0, a1;
  box.ComputeAABB(&a0, start, 0);
  box.ComputeAABB(&a1, end, 0);
  // As the box does not turn, the boxes around its start and end together cover the whole sweep. A
  // unit box moved 10 m along x from the origin searches from about -0.5 to 10.5.
  a0.Combine(a1);

  FixtureCollector candidates(queryFixtures_, mask);
  world_.QueryAABB(&candidates, a0);
  std::vector<RaycastHit2D>& hits = queryHits_;
  hits.clear();
  for (b2Fixture* f : candidates.found) {
    Collider2D* c = ColliderOf(f);
    const b2Transform& xf = f->GetBody()->GetTransform();
    // A shape already overlapping at the start is handled apart, because the shape cast looks for
    // a first touch between separate shapes. It counts as a hit at distance 0, with a normal
    // straight back along the cast.
    if (b2TestOverlap(f->GetShape(), 0, &box, 0, xf, start)) {
      hits.push_back({c, c->AttachedRigidbody(), origin, FromB2(-dir), 0.0f});
      continue;
    }
    if (length <= 0) continue;
    b2ShapeCastInput in;
    in.proxyA.Set(f->GetShape(), 0);
    in.proxyB.Set(&box, 0);
    in.transformA = xf;
    in.transformB = start;
    // Only the box moves; the fixture stands still at its body's present pose.
    in.translationB = translation;
    b2ShapeCastOutput out;
    if (!b2ShapeCast(&out, &in) || out.lambda > 1.0f) continue;
    b2Vec2 n = out.normal;
    // Turns the normal against the direction of travel, so that it faces the caster as
    // RaycastHit2D promises.
    if (b2Dot(n, dir) > 0) n = -n;
    // Lambda is the fraction of the sweep done at first touch: 0.5 of a 4 m cast is 2 m.
    hits.push_back({c, c->AttachedRigidbody(), FromB2(out.point), FromB2(n), out.lambda * length});
  }
  SortAndUnique(hits);
  return CopyOut(hits, results);
}

// Colliders come in the order of the broad phase, not by distance, so when the span is too short,
// the ones returned need not be the nearest.
int WorldImpl::OverlapCircle(Vec2 center, float radius, std::span<Collider2D*> results, unsigned mask) {
  SyncIn(false);
  Flush();
  if (results.empty() || !(radius >= 0) || !std::isfinite(radius) || !AnyOnLayers(mask)) return 0;
  b2CircleShape circle;
  // A radius of zero is allowed and acts as a point probe with half the slop as its radius.
  circle.m_radius = std::max(radius, 0.5f * b2_linearSlop);
  const b2Transform at(ToB2(center), b2Rot(0));
  b2AABB box;
  circle.ComputeAABB(&box, at, 0);
  FixtureCollector candidates(queryFixtures_, mask);
  world_.QueryAABB(&candidates, box);
  int n = 0;
  for (b2Fixture* f : candidates.found) {
    Collider2D* c = ColliderOf(f);
    // A collider with several shapes is listed once. The entries already written serve as the
    // record of what was seen.
    if (std::find(results.begin(), results.begin() + n, c) != results.begin() + n) continue;
    if (!b2TestOverlap(&circle, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform())) continue;
    results[static_cast<std::size_t>(n++)] = c;
    // Stops at a full span, since the next write would go past its end.
    if (n == static_cast<int>(results.size())) break;
  }
  return n;
}

void WorldImpl::DrawDebug(IPhysicsDebugDraw& draw, unsigned flags) {
  SyncIn(false);
  Flush();
  DrawAdapter adapter(draw);
  std::uint32_t bits = 0;
  if (flags & debug_draw::kShapes) bits |= b2Draw::e_shapeBit;
  if (flags & debug_draw::kJoints) bits |= b2Draw::e_jointBit;
  if (flags & debug_draw::kBounds) bits |= b2Draw::e_aabbBit;
  if (flags & debug_draw::kCenters) bits |= b2Draw::e_centerOfMassBit;
  adapter.SetFlags(bits);
  world_.SetDebugDraw(&adapter);
  world_.DebugDraw();
  // The adapter lives on this stack frame, so the world must let go of it before returning.
  world_.SetDebugDraw(nullptr);
  if (flags & debug_draw::kContacts) {
    for (b2Contact* c = world_.GetContactList(); c != nullptr; c = c->GetNext()) {
      // A contact exists as soon as the enlarged boxes overlap; only a touching one has points to
      // draw.
      if (!c->IsTouching()) continue;
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      // Red contacts push; yellow ones were disabled for the step and let the bodies through.
      const Color colour = c->IsEnabled() ? Color{1, 0.2f, 0.2f, 1} : Color{1, 0.9f, 0.1f, 1};
      for (int i = 0; i < c->GetManifold()->pointCount; ++i) {
        const Vec2 p = FromB2(wm.points[i]);
        draw.DrawPoint(p, 5.0f, colour);
        // The normal is drawn 0.3 m long and points from the contact's first fixture toward its
        // second.
        draw.DrawSegment(p, p + 0.3f * FromB2(wm.normal), colour);
      }
    }
  }
}

}  // namespace engine::physics_detail
