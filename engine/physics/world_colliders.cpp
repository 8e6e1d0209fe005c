// The world's colliders: attaching each to its body (or a static body of its
// own), building its Box2D fixtures and refiltering layers (see world_impl.h).

#include "engine/physics/world_impl.h"

#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

// Turns colliders into Box2D fixtures in two stages. Registering or changing a collider only
// queues it; Attach later picks the nearest registered body at or above its object, or creates a
// static body for it alone. BuildFixtures then maps the shapes into that body's frame, with scale
// baked into their points. Detach undoes either kind of attachment and raises shapeSerial_, which
// tells a CastMemo that the shapes it saw are gone.
constexpr float kMinPolygonArea = 1e-5f;  // m^2; below this a polygon is degenerate

// Welds near points and checks that what is left spans an area.
bool UsablePolygon(const b2Vec2* pts, int n, b2Vec2* out, int& outCount) {
  outCount = 0;
  for (int i = 0; i < n; ++i) {
    bool unique = true;
    for (int j = 0; j < outCount; ++j) {
      // The limit is half the linear slop, squared to match the squared distance: 2.5 mm at
      // Box2D's usual slop of 5 mm.
      if (b2DistanceSquared(pts[i], out[j]) < 0.25f * b2_linearSlop * b2_linearSlop) {
        unique = false;
        break;
      }
    }
    if (unique && outCount < b2_maxPolygonVertices) out[outCount++] = pts[i];
  }
  if (outCount < 3) return false;
  float area = 0;
  // The cross products add up to twice the signed area: for a unit square 0 + 1 + 1 + 0 = 2,
  // halved to 1. Points on one straight line give 0. The sign only tells the winding, so a
  // mirrored polygon passes as well.
  for (int i = 0; i < outCount; ++i) area += b2Cross(out[i], out[(i + 1) % outCount]);
  return std::fabs(0.5f * area) > kMinPolygonArea;
}

}  // namespace

void WorldImpl::AddCollider(Collider2D& c) {
  Unsynced();
  if (c.world_ != nullptr) return;
  c.world_ = this;
  c.layer_ = c.GetGameObject().Layer();
  CountLayer(c.layer_, 1);
  colliders_.push_back(&c);
  c.pending_ = true;
  pending_.push_back(&c);
}

// Detach comes first because it needs world_'s body and the fixture list intact. Leaving pending_
// as well keeps the next Flush from meeting a removed collider.
void WorldImpl::RemoveCollider(Collider2D& c) {
  Unsynced();
  if (c.world_ != this) return;
  Detach(c);
  CountLayer(c.layer_, -1);
  std::erase(colliders_, &c);
  std::erase(pending_, &c);
  c.pending_ = false;
  c.world_ = nullptr;
}

void WorldImpl::ColliderChanged(Collider2D& c) {
  Unsynced();
  if (c.world_ != this || c.pending_) return;
  c.pending_ = true;
  pending_.push_back(&c);
}

void WorldImpl::ColliderLayerChanged(Collider2D& c) {
  // The old layer is counted down before layer_ is overwritten. Going from 3 to 5 takes one from 3
  // and adds one to 5, and AnyOnLayers depends on these counts matching.
  if (c.world_ == this) CountLayer(c.layer_, -1);
  c.layer_ = c.GetGameObject().Layer();
  if (c.world_ == this) CountLayer(c.layer_, 1);
  for (b2Fixture* f : c.fixtures_) f->Refilter();
}

// Fixtures are kept, so shapeSerial_ stays as it is. Box2D mixes friction and restitution when a
// contact forms; contacts that already exist keep their values.
void WorldImpl::ColliderMaterialChanged(Collider2D& c) {
  for (b2Fixture* f : c.fixtures_) {
    f->SetFriction(c.friction_);
    f->SetRestitution(c.bounciness_);
  }
}

void WorldImpl::RefilterLayers(std::uint32_t layerMask) {
  for (Collider2D* c : colliders_) {
    if (InMask(layerMask, c->layer_)) {
      for (b2Fixture* f : c->fixtures_) f->Refilter();
    }
  }
}

void WorldImpl::Detach(Collider2D& c) {
  if (c.body_ != nullptr) {
    Rigidbody2D& rb = *c.body_;
    if (rb.body_ != nullptr) {
      for (b2Fixture* f : c.fixtures_) rb.body_->DestroyFixture(f);
    }
    std::erase(rb.colliders_, &c);
    // Losing a shape moves the centre of mass and changes the inertia, even though the total stays
    // mass_.
    rb.massDirty_ = true;
    massPending_ = true;
    c.body_ = nullptr;
  }
  if (c.staticBody_ != nullptr) {
    // Destroying the static body frees its fixtures with it, so they are not destroyed one by one.
    world_.DestroyBody(c.staticBody_);
    c.staticBody_ = nullptr;
  }
  c.fixtures_.clear();
  ++c.shapeSerial_;
}

void WorldImpl::Attach(Collider2D& c) {
  Rigidbody2D* owner = nullptr;
  // The search starts at the collider's own object and climbs, so the nearest body wins. A body
  // that was refused or belongs to another world is passed over.
  for (GameObject* o = &c.GetGameObject(); o != nullptr && owner == nullptr; o = o->Parent()) {
    for (const auto& comp : o->Components()) {
      auto* rb = dynamic_cast<Rigidbody2D*>(comp.get());
      if (rb != nullptr && rb->world_ == this && rb->body_ != nullptr) {
        owner = rb;
        break;
      }
    }
  }
  const Affine2D m = c.GetTransform().WorldMatrix();
  if (!Finite(m) || !AllFinite(c.friction_, c.bounciness_)) {
    LogRefused(c.refusedLogged_, c, "collider", "pose, friction or bounciness");
    return;
  }
  if (owner != nullptr) {
    const Frame f = Decompose(owner->GetTransform().WorldMatrix());
    // The inverse frame takes out the body's position and rotation but leaves scale in the matrix.
    // With the owner at (10, 0) turned 90 degrees, a collider at (10, 2) lands at (2, 0) in the
    // body.
    BuildFixtures(c, *owner->body_, FrameMatrix(f.x, f.y, f.angle).Inverse() * m);
    c.body_ = owner;
    owner->colliders_.push_back(&c);
    owner->massDirty_ = true;
    massPending_ = true;
  } else {
    const Frame f = Decompose(m);
    // No user data is set here, so BodyOf gives null for such a body.
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(f.x, f.y);
    def.angle = f.angle;
    c.staticBody_ = world_.CreateBody(&def);
    BuildFixtures(c, *c.staticBody_, FrameMatrix(f.x, f.y, f.angle).Inverse() * m);
    const float s[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    std::copy(s, s + 6, c.staticSynced_);
    CacheLocal(c.GetTransform(), c.staticLocal_);
  }
}

void WorldImpl::BuildFixtures(Collider2D& c, b2Body& body, const Affine2D& toBody) {
  std::vector<LocalShape2D> shapes;
  c.BuildShapes(shapes);
  b2FixtureDef def;
  // Equal density makes each shape count by its area; ApplyMass then scales the sum to the body's
  // mass.
  def.density = 1.0f;
  def.friction = c.friction_;
  def.restitution = c.bounciness_;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
  // The matrix columns are the scaled axes. A circle cannot become an ellipse, so it takes the
  // larger scale: radius 0.5 under scale (2, 3) becomes 1.5.
  const float scale = std::max(std::hypot(toBody.a, toBody.c), std::hypot(toBody.b, toBody.d));
  for (const LocalShape2D& s : shapes) {
    if (s.circle) {
      b2CircleShape circle;
      const Vec3 p = toBody.Apply({s.center.x, s.center.y, 0});
      circle.m_p.Set(p.x, p.y);
      circle.m_radius = s.radius * scale;
      if (!AllFinite(p.x, p.y, circle.m_radius)) {
        LogRefused(c.refusedLogged_, c, "collider", "shape");
        continue;
      }
      // A circle this small gets no fixture; the collider's other shapes are still built.
      if (!(circle.m_radius > 0.5f * b2_linearSlop)) continue;
      def.shape = &circle;
      c.fixtures_.push_back(body.CreateFixture(&def));
    } else {
      b2Vec2 mapped[b2_maxPolygonVertices];
      const int n = std::min<int>(static_cast<int>(s.points.size()), b2_maxPolygonVertices);
      for (int i = 0; i < n; ++i) {
        const Vec3 p = toBody.Apply({s.points[static_cast<std::size_t>(i)].x, s.points[static_cast<std::size_t>(i)].y, 0});
        mapped[i].Set(p.x, p.y);
      }
      if (!std::all_of(mapped, mapped + n, [](const b2Vec2& v) { return AllFinite(v.x, v.y); })) {
        LogRefused(c.refusedLogged_, c, "collider", "shape");
        continue;
      }
      b2Vec2 usable[b2_maxPolygonVertices];
      int count = 0;
      if (!UsablePolygon(mapped, n, usable, count)) continue;  // zero scale or size: no shape
      b2PolygonShape polygon;
      // Set builds the convex hull of the points, so their winding does not matter and a dent in
      // the outline is filled.
      polygon.Set(usable, count);
      def.shape = &polygon;
      c.fixtures_.push_back(body.CreateFixture(&def));
    }
  }
}

}  // namespace engine::physics_detail
