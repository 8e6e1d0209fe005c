#include "engine/physics/world_impl.h"

#include "engine/core/log.h"
#include "engine/physics/collision_matrix.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <unordered_map>

namespace engine {
namespace physics_detail {
namespace {

// No number that is not finite ever reaches Box2D: it asserts on one, and an
// infinity in one body spreads to every body it touches. Content is checked
// when it loads; this is the last guard, for poses that code computes.
template <class... F>
bool AllFinite(F... values) {
  return (std::isfinite(values) && ...);
}
bool Finite(const Frame& f) { return AllFinite(f.x, f.y, f.angle, f.s[0], f.s[1], f.s[2], f.s[3]); }
bool Finite(const Affine2D& m) { return AllFinite(m.a, m.b, m.c, m.d, m.tx, m.ty); }

// Logs once per component that the physics world left it out.
void LogRefused(bool& logged, const Component& who, const char* kind, const char* what) {
  if (logged) return;
  logged = true;
  log::Error("The physics world leaves out the {} on '{}': its {} is not a finite number", kind,
             who.GetGameObject().Path(), what);
}

std::vector<WorldImpl*>& LiveWorlds() {
  static std::vector<WorldImpl*> worlds;
  return worlds;
}

constexpr float kTwoPi = 2.0f * kPi;
// A kinematic body moved further than this in one step is teleported, not
// driven: Box2D caps motion at 2 m per step.
constexpr float kMaxDriveDistance = 0.9f * b2_maxTranslation;
constexpr float kMaxDriveAngle = 0.5f * kPi;
constexpr float kMinPolygonArea = 1e-5f;  // m^2; below this a polygon is degenerate

float WrapPi(float a) { return std::remainder(a, kTwoPi); }

int DepthOf(const GameObject& o) {
  int depth = 0;
  for (const GameObject* p = o.Parent(); p != nullptr; p = p->Parent()) ++depth;
  return depth;
}

bool SameMatrix(const Affine2D& m, const Affine2D& n) {
  return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty;
}

Affine2D FrameMatrix(float x, float y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Affine2D m;
  m.a = c;
  m.b = -s;
  m.c = s;
  m.d = c;
  m.tx = x;
  m.ty = y;
  return m;
}

b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

bool InMask(unsigned mask, int layer) { return ((mask >> (static_cast<unsigned>(layer) & 31u)) & 1u) != 0; }

std::pair<const void*, const void*> PairKey(const Collider2D* a, const Collider2D* b) {
  return std::less<const void*>()(a, b) ? std::pair<const void*, const void*>(a, b) : std::pair<const void*, const void*>(b, a);
}

Color FromB2(const b2Color& c) { return {c.r, c.g, c.b, c.a}; }

class DrawAdapter final : public b2Draw {
 public:
  explicit DrawAdapter(IPhysicsDebugDraw& d) : d_(d) {}
  void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { Poly(v, n, c); }
  void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { Poly(v, n, c); }
  void DrawCircle(const b2Vec2& center, float radius, const b2Color& c) override {
    d_.DrawCircle(physics_detail::FromB2(center), radius, FromB2(c));
  }
  void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& c) override {
    d_.DrawCircle(physics_detail::FromB2(center), radius, FromB2(c));
    d_.DrawSegment(physics_detail::FromB2(center), physics_detail::FromB2(center + radius * axis), FromB2(c));
  }
  void DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& c) override {
    d_.DrawSegment(physics_detail::FromB2(a), physics_detail::FromB2(b), FromB2(c));
  }
  void DrawTransform(const b2Transform& xf) override {
    const b2Vec2 p = xf.p;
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

// Welds near points and checks that what is left spans an area.
bool UsablePolygon(const b2Vec2* pts, int n, b2Vec2* out, int& outCount) {
  outCount = 0;
  for (int i = 0; i < n; ++i) {
    bool unique = true;
    for (int j = 0; j < outCount; ++j) {
      if (b2DistanceSquared(pts[i], out[j]) < 0.25f * b2_linearSlop * b2_linearSlop) {
        unique = false;
        break;
      }
    }
    if (unique && outCount < b2_maxPolygonVertices) out[outCount++] = pts[i];
  }
  if (outCount < 3) return false;
  float area = 0;
  for (int i = 0; i < outCount; ++i) area += b2Cross(out[i], out[(i + 1) % outCount]);
  return std::fabs(0.5f * area) > kMinPolygonArea;
}

void CacheLocal(const Transform& t, float* local) {
  const Vec3 p = t.LocalPosition(), s = t.LocalScale();
  local[0] = p.x;
  local[1] = p.y;
  local[2] = t.LocalRotation();
  local[3] = s.x;
  local[4] = s.y;
}

bool SameLocal(const Transform& t, const float* local) {
  const Vec3 p = t.LocalPosition(), s = t.LocalScale();
  return p.x == local[0] && p.y == local[1] && t.LocalRotation() == local[2] && s.x == local[3] && s.y == local[4];
}

}  // namespace

Frame Decompose(const Affine2D& m) {
  Frame f;
  f.x = m.tx;
  f.y = m.ty;
  const float det = m.a * m.d - m.b * m.c;
  if (det >= 0) {
    f.angle = (m.a == 0 && m.c == 0) ? 0.0f : std::atan2(m.c, m.a);
  } else {
    // Mirrored: take the angle from the up axis, so that an object mirrored
    // in x and not turned has the angle 0.
    f.angle = (m.b == 0 && m.d == 0) ? 0.0f : std::atan2(-m.b, m.d);
  }
  const float c = std::cos(f.angle), s = std::sin(f.angle);
  f.s[0] = c * m.a + s * m.c;
  f.s[1] = c * m.b + s * m.d;
  f.s[2] = -s * m.a + c * m.c;
  f.s[3] = -s * m.b + c * m.d;
  return f;
}

void RefilterAllWorlds(std::uint32_t layerMask) {
  for (WorldImpl* w : LiveWorlds()) w->RefilterLayers(layerMask);
}

WorldImpl::WorldImpl(const PhysicsSettings& settings) : settings_(settings), world_(ToB2(settings.gravity)) {
  world_.SetContactFilter(this);
  world_.SetContactListener(this);
  world_.SetAllowSleeping(settings.allowSleeping);
  // Room for a level's usual contacts up front, so the first bounces of a
  // level do not grow the lists mid-play.
  begun_.reserve(32);
  delivering_.reserve(32);
  touching_.reserve(128);
  LiveWorlds().push_back(this);
}

WorldImpl::~WorldImpl() {
  // The components outlive us only when a loop is torn down oddly; tell them
  // their simulated parts are gone (b2World frees them with itself).
  for (Rigidbody2D* rb : bodies_) {
    rb->world_ = nullptr;
    rb->body_ = nullptr;
    rb->colliders_.clear();
  }
  for (Collider2D* c : colliders_) {
    c->world_ = nullptr;
    c->body_ = nullptr;
    c->staticBody_ = nullptr;
    c->fixtures_.clear();
    c->pending_ = false;
  }
  for (HingeJoint2D* j : joints_) {
    j->world_ = nullptr;
    j->joint_ = nullptr;
    j->pending_ = false;
  }
  world_.SetContactListener(nullptr);
  std::erase(LiveWorlds(), this);
}

// ---------------------------------------------------------------- bodies

void WorldImpl::AddBody(Rigidbody2D& rb) {
  Unsynced();
  if (rb.world_ != nullptr) return;
  Transform& t = rb.GetTransform();
  const Affine2D m = t.WorldMatrix();
  const Frame f = Decompose(m);
  if (!Finite(m) || !Finite(f)) {
    LogRefused(rb.refusedLogged_, rb, "Rigidbody2D", "pose");
    return;
  }
  if (!AllFinite(rb.linearVelocity_.x, rb.linearVelocity_.y, rb.angularVelocity_, rb.linearDamping_,
                 rb.angularDamping_, rb.gravityScale_, rb.mass_)) {
    LogRefused(rb.refusedLogged_, rb, "Rigidbody2D", "velocity, damping, gravity scale or mass");
    return;
  }

  b2BodyDef def;
  def.type = ToB2(rb.bodyType_);
  def.position.Set(f.x, f.y);
  def.angle = f.angle;
  def.linearVelocity = ToB2(rb.linearVelocity_);
  def.angularVelocity = rb.angularVelocity_ * kDegToRad;
  def.linearDamping = rb.linearDamping_;
  def.angularDamping = rb.angularDamping_;
  def.gravityScale = rb.gravityScale_;
  def.bullet = rb.bullet_;
  def.enabled = rb.simulated_;
  def.fixedRotation = rb.freezeRotation_;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&rb);
  rb.body_ = world_.CreateBody(&def);
  rb.world_ = this;

  rb.synced_ = m;
  rb.syncedLocalPosition_ = t.LocalPosition();
  rb.syncedLocalRotation_ = t.LocalRotation();
  rb.syncedLocalScale_ = t.LocalScale();
  std::copy(f.s, f.s + 4, rb.shape_);
  rb.syncedAngle_ = f.angle;
  rb.syncedX_ = f.x;
  rb.syncedY_ = f.y;
  rb.driven_ = false;
  rb.depth_ = DepthOf(rb.GetGameObject());
  rb.massDirty_ = true;
  bodies_.push_back(&rb);
  bodiesSorted_ = false;

  MarkSubtreePending(rb);
  jointsPending_ = true;
}

void WorldImpl::RemoveBody(Rigidbody2D& rb) {
  Unsynced();
  if (rb.world_ != this) return;
  for (Collider2D* c : rb.colliders_) {
    c->fixtures_.clear();  // freed with the body below
    c->body_ = nullptr;
    if (!c->pending_) {
      c->pending_ = true;
      pending_.push_back(c);
    }
  }
  rb.colliders_.clear();
  if (rb.body_ != nullptr) {
    DestroyJointsOf(*rb.body_);
    rb.linearVelocity_ = FromB2(rb.body_->GetLinearVelocity());
    rb.angularVelocity_ = rb.body_->GetAngularVelocity() * kRadToDeg;
    world_.DestroyBody(rb.body_);
  }
  rb.body_ = nullptr;
  rb.world_ = nullptr;
  rb.driven_ = false;
  std::erase(bodies_, &rb);
}

void WorldImpl::BodySettingsChanged(Rigidbody2D& rb) {
  Unsynced();
  b2Body* b = rb.body_;
  if (b == nullptr) return;
  if (b->GetType() != ToB2(rb.bodyType_)) b->SetType(ToB2(rb.bodyType_));
  b->SetLinearDamping(rb.linearDamping_);
  b->SetAngularDamping(rb.angularDamping_);
  b->SetGravityScale(rb.gravityScale_);
  b->SetBullet(rb.bullet_);
  if (b->IsFixedRotation() != rb.freezeRotation_) b->SetFixedRotation(rb.freezeRotation_);
  if (b->IsEnabled() != rb.simulated_) b->SetEnabled(rb.simulated_);
  // SetType and SetFixedRotation recompute the mass from the shapes.
  ApplyMass(rb);
}

void WorldImpl::BodyReparented(Rigidbody2D& rb) {
  Unsynced();
  if (rb.world_ != this) return;
  rb.depth_ = DepthOf(rb.GetGameObject());
  bodiesSorted_ = false;
  // Force the next sync to take the transform as it is now.
  rb.syncedLocalRotation_ = std::nanf("");
  rb.synced_.a = std::nanf("");
  MarkSubtreePending(rb);
}

void WorldImpl::ApplyMass(Rigidbody2D& rb) {
  rb.massDirty_ = false;
  b2Body* b = rb.body_;
  if (b == nullptr || b->GetType() != b2_dynamicBody) return;
  b->ResetMassData();
  b2MassData md;
  b->GetMassData(&md);
  if (md.mass > 0) {
    const float k = rb.mass_ / md.mass;
    md.mass = rb.mass_;
    md.I *= k;
  } else {
    md.mass = rb.mass_;
    md.center.SetZero();
    md.I = 0;
  }
  if (rb.freezeRotation_) md.I = 0;
  b->SetMassData(&md);
}

void WorldImpl::MarkSubtreePending(Rigidbody2D& rb) {
  std::vector<Collider2D*> found;
  rb.GetGameObject().GetComponentsInChildren(found);
  for (Collider2D* c : found) {
    if (c->world_ == this && !c->pending_) {
      c->pending_ = true;
      pending_.push_back(c);
    }
  }
}

void WorldImpl::SortBodies() {
  if (bodiesSorted_) return;
  std::stable_sort(bodies_.begin(), bodies_.end(),
                   [](const Rigidbody2D* x, const Rigidbody2D* y) { return x->depth_ < y->depth_; });
  bodiesSorted_ = true;
}

// ---------------------------------------------------------------- colliders

void WorldImpl::AddCollider(Collider2D& c) {
  Unsynced();
  if (c.world_ != nullptr) return;
  c.world_ = this;
  c.layer_ = c.GetGameObject().Layer();
  colliders_.push_back(&c);
  c.pending_ = true;
  pending_.push_back(&c);
}

void WorldImpl::RemoveCollider(Collider2D& c) {
  Unsynced();
  if (c.world_ != this) return;
  Detach(c);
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
  c.layer_ = c.GetGameObject().Layer();
  for (b2Fixture* f : c.fixtures_) f->Refilter();
}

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
    rb.massDirty_ = true;
    c.body_ = nullptr;
  }
  if (c.staticBody_ != nullptr) {
    world_.DestroyBody(c.staticBody_);
    c.staticBody_ = nullptr;
  }
  c.fixtures_.clear();
}

void WorldImpl::Attach(Collider2D& c) {
  Rigidbody2D* owner = nullptr;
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
    BuildFixtures(c, *owner->body_, FrameMatrix(f.x, f.y, f.angle).Inverse() * m);
    c.body_ = owner;
    owner->colliders_.push_back(&c);
    owner->massDirty_ = true;
  } else {
    const Frame f = Decompose(m);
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
  def.density = 1.0f;
  def.friction = c.friction_;
  def.restitution = c.bounciness_;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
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
      polygon.Set(usable, count);
      def.shape = &polygon;
      c.fixtures_.push_back(body.CreateFixture(&def));
    }
  }
}

// ---------------------------------------------------------------- joints

void WorldImpl::AddJoint(HingeJoint2D& j) {
  if (j.world_ != nullptr) return;
  j.world_ = this;
  j.pending_ = true;
  joints_.push_back(&j);
  jointsPending_ = true;
}

void WorldImpl::RemoveJoint(HingeJoint2D& j) {
  if (j.world_ != this) return;
  DestroyJoint(j);
  std::erase(joints_, &j);
  j.pending_ = false;
  j.world_ = nullptr;
}

void WorldImpl::JointChanged(HingeJoint2D& j) {
  if (j.world_ != this) return;
  DestroyJoint(j);
  j.pending_ = true;
  jointsPending_ = true;
}

void WorldImpl::DestroyJoint(HingeJoint2D& j) {
  if (j.joint_ != nullptr) {
    world_.DestroyJoint(j.joint_);
    j.joint_ = nullptr;
  }
}

void WorldImpl::DestroyJointsOf(b2Body& body) {
  // Box2D would free them with the body; free them first so their components know.
  b2JointEdge* edge = body.GetJointList();
  while (edge != nullptr) {
    b2Joint* joint = edge->joint;
    edge = edge->next;
    auto* j = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer);
    world_.DestroyJoint(joint);
    if (j != nullptr) {
      j->joint_ = nullptr;
      j->pending_ = true;
      jointsPending_ = true;
    }
  }
}

bool WorldImpl::TryCreateJoint(HingeJoint2D& j) {
  GameObject& self = j.GetGameObject();
  Rigidbody2D* own = self.GetComponent<Rigidbody2D>();
  if (own == nullptr) {
    if (!j.reportedNoBody_) {
      log::Error("HingeJoint2D on '{}' needs a Rigidbody2D on its object; the joint waits for one", self.Path());
      j.reportedNoBody_ = true;
    }
    return false;
  }
  if (own->body_ == nullptr || own->world_ != this) return false;
  Rigidbody2D* other = j.connectedBody_.Get();
  const bool wantsBody = j.connectedBody_.Handle().slot != 0;
  if (wantsBody && (other == nullptr || other->body_ == nullptr || other->world_ != this)) return false;
  if (other == own) {
    if (!j.reportedNoBody_) {
      log::Error("HingeJoint2D on '{}' is connected to its own body; no joint is made", self.Path());
      j.reportedNoBody_ = true;
    }
    return false;
  }

  const Affine2D ownWorld = self.GetTransform().WorldMatrix();
  const Vec3 anchorWorld = ownWorld.Apply({j.anchor_.x, j.anchor_.y, 0});
  Vec2 connectedWorld;
  if (j.autoConfigure_) {
    connectedWorld = {anchorWorld.x, anchorWorld.y};
    if (other != nullptr) {
      const Vec3 local = other->GetTransform().InverseTransformPoint({anchorWorld.x, anchorWorld.y, 0});
      j.connectedAnchor_ = {local.x, local.y};
    } else {
      j.connectedAnchor_ = connectedWorld;
    }
  } else if (other != nullptr) {
    const Vec3 w = other->GetTransform().TransformPoint({j.connectedAnchor_.x, j.connectedAnchor_.y, 0});
    connectedWorld = {w.x, w.y};
  } else {
    connectedWorld = j.connectedAnchor_;
  }

  // Local anchors from the bodies' frames as the transforms give them: the
  // bodies take exactly these poses at the next sync.
  const Frame fb = Decompose(ownWorld);
  Frame fa;
  b2Body* bodyA = nullptr;
  if (other != nullptr) {
    fa = Decompose(other->GetTransform().WorldMatrix());
    bodyA = other->body_;
  } else {
    if (ground_ == nullptr) {
      b2BodyDef ground;  // static, at the origin: anchors joints to the world
      ground_ = world_.CreateBody(&ground);
    }
    bodyA = ground_;
  }
  const Vec3 la = FrameMatrix(fa.x, fa.y, fa.angle).Inverse().Apply({connectedWorld.x, connectedWorld.y, 0});
  const Vec3 lb = FrameMatrix(fb.x, fb.y, fb.angle).Inverse().Apply(anchorWorld);

  b2RevoluteJointDef def;
  def.bodyA = bodyA;
  def.bodyB = own->body_;
  def.localAnchorA.Set(la.x, la.y);
  def.localAnchorB.Set(lb.x, lb.y);
  def.referenceAngle = fb.angle - fa.angle;
  def.collideConnected = j.enableCollision_;
  j.mirrored_ = (ownWorld.a * ownWorld.d - ownWorld.b * ownWorld.c) < 0;
  float lower = j.lowerAngle_ * kDegToRad, upper = j.upperAngle_ * kDegToRad;
  if (j.mirrored_) {
    // A mirrored limb bends the other way: its limits mirror too.
    const float mirroredLower = -upper;
    upper = -lower;
    lower = mirroredLower;
  }
  def.enableLimit = j.useLimits_;
  def.lowerAngle = lower;
  def.upperAngle = upper;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&j);
  if (!AllFinite(la.x, la.y, lb.x, lb.y, def.referenceAngle, lower, upper)) {
    LogRefused(j.refusedLogged_, j, "HingeJoint2D", "anchor or angle limit");
    return false;
  }
  j.joint_ = world_.CreateJoint(&def);
  j.pending_ = false;
  return true;
}

// ---------------------------------------------------------------- the step

void WorldImpl::Flush() {
  if (!pending_.empty()) {
    std::vector<Collider2D*> list;
    list.swap(pending_);
    for (Collider2D* c : list) {
      if (!c->pending_ || c->world_ != this) continue;
      c->pending_ = false;
      Detach(*c);
      Attach(*c);
    }
  }
  for (Rigidbody2D* rb : bodies_) {
    if (rb->massDirty_) ApplyMass(*rb);
  }
  if (jointsPending_) {
    jointsPending_ = false;
    // Joints that still wait are tried again when a body arrives (AddBody sets the flag).
    for (HingeJoint2D* j : joints_) {
      if (j->pending_) TryCreateJoint(*j);
    }
  }
}

void WorldImpl::SyncIn(bool driveKinematic) {
  // Nothing moved and nothing registered since the last walk (each query
  // walks first, and the footing probes of every enemy query each frame):
  // every pose is taken already.
  const std::uint64_t changes = Transform::ChangeCount();
  if (!unsynced_ && changes == syncedChanges_ && (syncedKinematic_ || !driveKinematic)) return;
  unsynced_ = false;
  SortBodies();
  const float dt = static_cast<float>(Time::kFixedDelta);
  for (Rigidbody2D* rb : bodies_) {
    b2Body* b = rb->body_;
    const bool kinematic = b->GetType() == b2_kinematicBody;
    if (kinematic && !driveKinematic) continue;
    Transform& t = rb->GetTransform();
    Affine2D m;
    if (t.Parent() == nullptr) {
      const Vec3 p = t.LocalPosition(), s = t.LocalScale();
      if (p.x == rb->syncedLocalPosition_.x && p.y == rb->syncedLocalPosition_.y &&
          t.LocalRotation() == rb->syncedLocalRotation_ && s.x == rb->syncedLocalScale_.x &&
          s.y == rb->syncedLocalScale_.y) {
        continue;
      }
      m = t.LocalMatrix();
    } else {
      m = t.WorldMatrix();
      if (SameMatrix(m, rb->synced_)) continue;
    }
    rb->synced_ = m;
    rb->syncedLocalPosition_ = t.LocalPosition();
    rb->syncedLocalRotation_ = t.LocalRotation();
    rb->syncedLocalScale_ = t.LocalScale();
    const Frame f = Decompose(m);
    if (!Finite(m) || !Finite(f)) {
      LogRefused(rb->refusedLogged_, *rb, "Rigidbody2D", "pose");  // the body stays where it last was
      continue;
    }
    bool shapeChanged = false;
    for (int i = 0; i < 4; ++i) shapeChanged = shapeChanged || std::fabs(f.s[i] - rb->shape_[i]) > 1e-5f;
    if (shapeChanged) {
      std::copy(f.s, f.s + 4, rb->shape_);
      for (Collider2D* c : rb->colliders_) ColliderChanged(*c);  // rebuilt by the Flush that follows
    }
    if (kinematic && !shapeChanged) {
      const b2Vec2 at = b->GetPosition();
      const float dx = f.x - at.x, dy = f.y - at.y, da = WrapPi(f.angle - b->GetAngle());
      if (dx * dx + dy * dy <= kMaxDriveDistance * kMaxDriveDistance && std::fabs(da) <= kMaxDriveAngle) {
        rb->savedVx_ = b->GetLinearVelocity().x;
        rb->savedVy_ = b->GetLinearVelocity().y;
        rb->savedW_ = b->GetAngularVelocity();
        b->SetLinearVelocity({dx / dt, dy / dt});
        b->SetAngularVelocity(da / dt);
        rb->driven_ = true;
        rb->driveX_ = f.x;
        rb->driveY_ = f.y;
        rb->driveAngle_ = f.angle;
        b->SetAwake(true);
        continue;
      }
    }
    b->SetTransform({f.x, f.y}, f.angle);
    b->SetAwake(true);
    rb->syncedAngle_ = f.angle;
    rb->syncedX_ = f.x;
    rb->syncedY_ = f.y;
  }
  for (Collider2D* c : colliders_) {
    if (c->staticBody_ == nullptr || c->pending_) continue;
    const Transform& t = c->GetTransform();
    if (t.Parent() == nullptr && SameLocal(t, c->staticLocal_)) continue;
    const Affine2D m = t.WorldMatrix();
    if (!Finite(m)) {
      LogRefused(c->refusedLogged_, *c, "collider", "pose");
      continue;
    }
    const float* s = c->staticSynced_;
    if (m.tx == s[4] && m.ty == s[5] && m.a == s[0] && m.b == s[1] && m.c == s[2] && m.d == s[3]) continue;
    if (m.a == s[0] && m.b == s[1] && m.c == s[2] && m.d == s[3]) {
      c->staticBody_->SetTransform({m.tx, m.ty}, c->staticBody_->GetAngle());
      c->staticSynced_[4] = m.tx;
      c->staticSynced_[5] = m.ty;
      CacheLocal(t, c->staticLocal_);
    } else {
      ColliderChanged(*c);  // turned or scaled: rebuilt where it is now
    }
  }
  // A collider rebuilt during the walk waits for the Flush: walk again next time.
  syncedChanges_ = unsynced_ ? ~std::uint64_t{0} : changes;
  syncedKinematic_ = driveKinematic;
}

void WorldImpl::Step() {
  stepping_ = true;
  world_.Step(static_cast<float>(Time::kFixedDelta), settings_.velocityIterations, settings_.positionIterations);
  stepping_ = false;
}

void WorldImpl::SyncOut() {
  for (Rigidbody2D* rb : bodies_) {
    b2Body* b = rb->body_;
    if (rb->driven_) {
      // The transform led; land exactly on it and give back the body's own velocity.
      b->SetTransform({rb->driveX_, rb->driveY_}, rb->driveAngle_);
      b->SetLinearVelocity({rb->savedVx_, rb->savedVy_});
      b->SetAngularVelocity(rb->savedW_);
      rb->driven_ = false;
      rb->syncedAngle_ = rb->driveAngle_;
      rb->syncedX_ = rb->driveX_;
      rb->syncedY_ = rb->driveY_;
      continue;
    }
    if (b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled()) continue;
    const b2Vec2 p = b->GetPosition();
    const float angle = b->GetAngle();
    if (p.x == rb->syncedX_ && p.y == rb->syncedY_ && angle == rb->syncedAngle_) continue;

    // The object's new world matrix: the body's frame times the object's own
    // scale and mirroring, then brought into the parent's space.
    const float c = std::cos(angle), s = std::sin(angle);
    const float* k = rb->shape_;
    Affine2D world;
    world.a = c * k[0] - s * k[2];
    world.b = c * k[1] - s * k[3];
    world.c = s * k[0] + c * k[2];
    world.d = s * k[1] + c * k[3];
    world.tx = p.x;
    world.ty = p.y;
    Transform& t = rb->GetTransform();
    const Transform* parent = t.Parent();
    const Affine2D local = parent != nullptr ? parent->WorldMatrix().Inverse() * world : world;
    const Vec3 ls = t.LocalScale();
    const float old = t.LocalRotation();
    float r = old * kDegToRad;
    if (ls.x != 0) {
      r = std::atan2(local.c / ls.x, local.a / ls.x);
    } else if (ls.y != 0) {
      r = std::atan2(-local.b / ls.y, local.d / ls.y);
    }
    const float degrees = old + std::remainder(r * kRadToDeg - old, 360.0f);
    t.SetLocalPosition({local.tx, local.ty, t.LocalPosition().z});
    t.SetLocalRotation(degrees);

    rb->synced_ = parent != nullptr ? t.WorldMatrix() : world;
    rb->syncedLocalPosition_ = t.LocalPosition();
    rb->syncedLocalRotation_ = t.LocalRotation();
    rb->syncedLocalScale_ = ls;
    rb->syncedAngle_ = angle;
    rb->syncedX_ = p.x;
    rb->syncedY_ = p.y;
  }
}

bool WorldImpl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  return CollisionMatrix::ShouldCollide(ColliderOf(a)->layer_, ColliderOf(b)->layer_);
}

void WorldImpl::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (a == b) return;
  const PairKeyType key = PairKey(a, b);
  auto it = FindTouching(key);
  if (it != touching_.end() && it->key == key) {
    ++it->count;
    return;  // another shape of the pair touches already
  }
  touching_.insert(it, TouchingPair{key, 1});

  BegunContact e;
  e.colliderA = a->Handle();
  e.colliderB = b->Handle();
  if (Rigidbody2D* ra = BodyOf(fa->GetBody())) e.bodyA = ra->Handle();
  if (Rigidbody2D* rb = BodyOf(fb->GetBody())) e.bodyB = rb->Handle();
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  e.count = contact->GetManifold()->pointCount;
  for (int i = 0; i < e.count && i < 2; ++i) {
    e.points[i] = wm.points[i];
    e.separations[i] = wm.separations[i];
  }
  e.normal = wm.normal;
  e.velocityA = fa->GetBody()->GetLinearVelocity();
  e.velocityB = fb->GetBody()->GetLinearVelocity();
  begun_.push_back(e);
}

void WorldImpl::EndContact(b2Contact* contact) {
  Collider2D* a = ColliderOf(contact->GetFixtureA());
  Collider2D* b = ColliderOf(contact->GetFixtureB());
  const PairKeyType key = PairKey(a, b);
  auto it = FindTouching(key);
  if (it != touching_.end() && it->key == key && --it->count <= 0) touching_.erase(it);
}

std::vector<WorldImpl::TouchingPair>::iterator WorldImpl::FindTouching(const PairKeyType& key) {
  // Pointers of unrelated objects are ordered through std::less, which is total.
  const std::less<const void*> less;
  return std::lower_bound(touching_.begin(), touching_.end(), key, [&](const TouchingPair& p, const PairKeyType& k) {
    return less(p.key.first, k.first) || (p.key.first == k.first && less(p.key.second, k.second));
  });
}

bool WorldImpl::Filtered(const Collider2D& own, const Collider2D& other) const {
  const Rigidbody2D* rb = own.body_;
  if (rb == nullptr || rb->filters_.empty()) return false;
  for (const auto& ref : rb->filters_) {
    IContactSolveFilter* f = ref.Get();
    if (f == nullptr) continue;
    try {
      if (!f->ShouldSolveContact(own, other)) return true;
    } catch (...) {
      // A filter that throws lets the contact be solved; the step must go on.
    }
  }
  return false;
}

void WorldImpl::PreSolve(b2Contact* contact, const b2Manifold*) {
  const Collider2D* a = ColliderOf(contact->GetFixtureA());
  const Collider2D* b = ColliderOf(contact->GetFixtureB());
  if (Filtered(*a, *b) || Filtered(*b, *a)) contact->SetEnabled(false);
}

namespace {

void DeliverTo(GameObject& o, const Collision2D& collision) {
  const auto& list = o.Components();
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].get();
    if (c->IsActiveAndEnabled()) ComponentAccess::CollisionBegin(*c, collision);
  }
}

void Deliver(Collider2D& collider, Rigidbody2D* body, const Collision2D& collision) {
  GameObject& own = collider.GetGameObject();
  DeliverTo(own, collision);
  if (body != nullptr && &body->GetGameObject() != &own) DeliverTo(body->GetGameObject(), collision);
}

template <class T>
T* ResolveAs(ObjectHandle h) {
  return h.slot == 0 ? nullptr : dynamic_cast<T*>(Object::Resolve(h));
}

}  // namespace

void WorldImpl::Dispatch() {
  if (begun_.empty()) return;
  delivering_.swap(begun_);
  for (const BegunContact& e : delivering_) {
    auto* a = ResolveAs<Collider2D>(e.colliderA);
    auto* b = ResolveAs<Collider2D>(e.colliderB);
    if (a == nullptr || b == nullptr) continue;
    auto* ra = ResolveAs<Rigidbody2D>(e.bodyA);
    auto* rb = ResolveAs<Rigidbody2D>(e.bodyB);

    Collision2D ca;
    ca.collider = a;
    ca.otherCollider = b;
    ca.rigidbody = ra;
    ca.otherRigidbody = rb;
    ca.gameObject = rb != nullptr ? &rb->GetGameObject() : &b->GetGameObject();
    ca.relativeVelocity = FromB2(e.velocityB - e.velocityA);
    ca.contactCount = e.count;
    Collision2D cb = ca;
    cb.collider = b;
    cb.otherCollider = a;
    cb.rigidbody = rb;
    cb.otherRigidbody = ra;
    cb.gameObject = ra != nullptr ? &ra->GetGameObject() : &a->GetGameObject();
    cb.relativeVelocity = -ca.relativeVelocity;
    for (int i = 0; i < e.count && i < 2; ++i) {
      const auto k = static_cast<std::size_t>(i);
      ca.contacts[k] = {FromB2(e.points[i]), FromB2(-e.normal), e.separations[i]};
      cb.contacts[k] = {FromB2(e.points[i]), FromB2(e.normal), e.separations[i]};
    }
    Deliver(*a, ra, ca);
    Deliver(*b, rb, cb);
  }
  delivering_.clear();
}

void WorldImpl::FixedStep() {
  SyncIn(true);
  Flush();
  Step();
  SyncOut();
  Dispatch();
}

int WorldImpl::TouchingContacts() const {
  int n = 0;
  for (const b2Contact* c = world_.GetContactList(); c != nullptr; c = c->GetNext()) n += c->IsTouching() ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- queries

float WorldImpl::RayLength(b2Vec2 origin) const {
  // An unbounded cast reaches as far as the farthest shape.
  bool any = false;
  b2AABB box;
  for (const b2Body* b = world_.GetBodyList(); b != nullptr; b = b->GetNext()) {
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
    for (; j > 0 && hits[j - 1].distance > h.distance; --j) hits[j] = hits[j - 1];
    hits[j] = h;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const auto end = hits.begin() + static_cast<std::ptrdiff_t>(kept);
    const bool seen = std::any_of(hits.begin(), end, [&](const RaycastHit2D& u) { return u.collider == hits[i].collider; });
    if (!seen) hits[kept++] = hits[i];
  }
  hits.resize(kept);
}

int CopyOut(const std::vector<RaycastHit2D>& hits, std::span<RaycastHit2D> results) {
  const std::size_t n = std::min(hits.size(), results.size());
  std::copy_n(hits.begin(), n, results.begin());
  return static_cast<int>(n);
}

struct FixtureCollector final : b2QueryCallback {
  std::vector<b2Fixture*>& found;  // the world's scratch list, emptied first
  explicit FixtureCollector(std::vector<b2Fixture*>& scratch) : found(scratch) { found.clear(); }
  bool ReportFixture(b2Fixture* f) override {
    found.push_back(f);
    return true;
  }
};

}  // namespace

int WorldImpl::Raycast(Vec2 origin, Vec2 direction, std::span<RaycastHit2D> results, float distance, unsigned mask) {
  SyncIn(false);
  Flush();
  const float len = std::hypot(direction.x, direction.y);
  if (results.empty() || !(len > 0) || !std::isfinite(len) || !(distance > 0)) return 0;
  const b2Vec2 o = ToB2(origin);
  const b2Vec2 dir(direction.x / len, direction.y / len);
  const float length = std::isinf(distance) ? RayLength(o) : distance;
  if (!(length > 0)) return 0;

  struct Collector final : b2RayCastCallback {
    std::vector<RaycastHit2D>& hits;
    unsigned mask = 0;
    float length = 0;
    explicit Collector(std::vector<RaycastHit2D>& scratch) : hits(scratch) { hits.clear(); }
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
      Collider2D* c = ColliderOf(f);
      if (!InMask(mask, c->layer_)) return -1.0f;  // not seen: go on unclipped
      hits.push_back({c, c->AttachedRigidbody(), FromB2(point), FromB2(normal), fraction * length});
      return 1.0f;  // every hit, not only the nearest
    }
  } collector(queryHits_);
  collector.mask = mask;
  collector.length = length;
  world_.RayCast(&collector, o, o + length * dir);
  SortAndUnique(queryHits_);
  return CopyOut(queryHits_, results);
}

int WorldImpl::BoxCast(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results,
                       float distance, unsigned mask) {
  SyncIn(false);
  Flush();
  const float len = std::hypot(direction.x, direction.y);
  if (results.empty() || !(len > 0) || !std::isfinite(len) || !(distance >= 0)) return 0;
  const b2Vec2 o = ToB2(origin);
  const b2Vec2 dir(direction.x / len, direction.y / len);
  const float length = std::isinf(distance) ? RayLength(o) : distance;

  b2PolygonShape box;
  const float minHalf = 0.5f * b2_linearSlop;
  box.SetAsBox(std::max(0.5f * std::fabs(size.x), minHalf), std::max(0.5f * std::fabs(size.y), minHalf));
  const b2Transform start(o, b2Rot(angle * kDegToRad));
  const b2Vec2 translation = length * dir;
  const b2Transform end(o + translation, start.q);
  b2AABB a0, a1;
  box.ComputeAABB(&a0, start, 0);
  box.ComputeAABB(&a1, end, 0);
  a0.Combine(a1);

  FixtureCollector candidates(queryFixtures_);
  world_.QueryAABB(&candidates, a0);
  std::vector<RaycastHit2D>& hits = queryHits_;
  hits.clear();
  for (b2Fixture* f : candidates.found) {
    Collider2D* c = ColliderOf(f);
    if (!InMask(mask, c->layer_)) continue;
    const b2Transform& xf = f->GetBody()->GetTransform();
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
    in.translationB = translation;
    b2ShapeCastOutput out;
    if (!b2ShapeCast(&out, &in) || out.lambda > 1.0f) continue;
    b2Vec2 n = out.normal;
    if (b2Dot(n, dir) > 0) n = -n;
    hits.push_back({c, c->AttachedRigidbody(), FromB2(out.point), FromB2(n), out.lambda * length});
  }
  SortAndUnique(hits);
  return CopyOut(hits, results);
}

int WorldImpl::OverlapCircle(Vec2 center, float radius, std::span<Collider2D*> results, unsigned mask) {
  SyncIn(false);
  Flush();
  if (results.empty() || !(radius >= 0) || !std::isfinite(radius)) return 0;
  b2CircleShape circle;
  circle.m_radius = std::max(radius, 0.5f * b2_linearSlop);
  const b2Transform at(ToB2(center), b2Rot(0));
  b2AABB box;
  circle.ComputeAABB(&box, at, 0);
  FixtureCollector candidates(queryFixtures_);
  world_.QueryAABB(&candidates, box);
  int n = 0;
  for (b2Fixture* f : candidates.found) {
    Collider2D* c = ColliderOf(f);
    if (!InMask(mask, c->layer_)) continue;
    if (std::find(results.begin(), results.begin() + n, c) != results.begin() + n) continue;
    if (!b2TestOverlap(&circle, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform())) continue;
    results[static_cast<std::size_t>(n++)] = c;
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
  world_.SetDebugDraw(nullptr);
  if (flags & debug_draw::kContacts) {
    for (b2Contact* c = world_.GetContactList(); c != nullptr; c = c->GetNext()) {
      if (!c->IsTouching()) continue;
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      const Color colour = c->IsEnabled() ? Color{1, 0.2f, 0.2f, 1} : Color{1, 0.9f, 0.1f, 1};
      for (int i = 0; i < c->GetManifold()->pointCount; ++i) {
        const Vec2 p = FromB2(wm.points[i]);
        draw.DrawPoint(p, 5.0f, colour);
        draw.DrawSegment(p, p + 0.3f * FromB2(wm.normal), colour);
      }
    }
  }
}

}  // namespace physics_detail

// ---------------------------------------------------------------- PhysicsWorld

PhysicsSettings& PhysicsWorld::ProjectSettings() {
  static PhysicsSettings settings;
  return settings;
}

PhysicsWorld::PhysicsWorld() : PhysicsWorld(ProjectSettings()) {}
PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : impl_(std::make_unique<physics_detail::WorldImpl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep() { impl_->FixedStep(); }

Vec2 PhysicsWorld::Gravity() const { return physics_detail::FromB2(impl_->World().GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 g) { impl_->World().SetGravity(physics_detail::ToB2(g)); }

int PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, std::span<RaycastHit2D> results, float distance,
                          unsigned layerMask) {
  return impl_->Raycast(origin, direction, results, distance, layerMask);
}

RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask) {
  RaycastHit2D hit;
  impl_->Raycast(origin, direction, std::span<RaycastHit2D>(&hit, 1), distance, layerMask);
  return hit;
}

int PhysicsWorld::BoxCast(Vec2 origin, Vec2 size, float angle, Vec2 direction, std::span<RaycastHit2D> results,
                          float distance, unsigned layerMask) {
  return impl_->BoxCast(origin, size, angle, direction, results, distance, layerMask);
}

int PhysicsWorld::OverlapCircle(Vec2 center, float radius, std::span<Collider2D*> results, unsigned layerMask) {
  return impl_->OverlapCircle(center, radius, results, layerMask);
}

void PhysicsWorld::DrawDebug(IPhysicsDebugDraw& draw, unsigned flags) { impl_->DrawDebug(draw, flags); }

void PhysicsWorld::SyncTransforms() {
  impl_->SyncIn(false);
  impl_->Flush();
}

int PhysicsWorld::BodyCount() const { return impl_->BodyCount(); }
int PhysicsWorld::ContactCount() const { return impl_->TouchingContacts(); }
int PhysicsWorld::JointCount() const { return impl_->World().GetJointCount(); }

}  // namespace engine
