// The fixed step: poses in (kinematic bodies driven, moved objects placed),
// Box2D's step, poses out, the contact filter and listener, and the
// collision-begin events delivered after the step (see world_impl.h).

#include "engine/physics/world_impl.h"

#include "engine/core/log.h"
#include "engine/physics/collision_matrix.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

namespace engine::physics_detail {

namespace {

constexpr float kTwoPi = 2.0f * kPi;
// A kinematic body moved further than this in one step is teleported, not
// driven: Box2D caps motion at 2 m per step.
constexpr float kMaxDriveDistance = 0.9f * b2_maxTranslation;
constexpr float kMaxDriveAngle = 0.5f * kPi;

float WrapPi(float a) { return std::remainder(a, kTwoPi); }

// A pose within this of the body's own is the body's own: what is left after
// the engine wrote the body's pose into its transform and read it back through
// the parents' matrices is rounding, a few units in the last place. Taking
// that as a move would teleport the body and wake it every frame, so a ragdoll
// under an object that follows it would never fall asleep. Well below
// Box2D's linear slop (5 mm) and its sleep tolerances.
constexpr float kSamePoseDistance = 5e-5f;  // metres
constexpr float kSamePoseAngle = 5e-5f;     // radians

bool SamePose(const b2Body& b, float x, float y, float angle) {
  const b2Vec2 at = b.GetPosition();
  return std::fabs(x - at.x) <= kSamePoseDistance && std::fabs(y - at.y) <= kSamePoseDistance &&
         std::fabs(WrapPi(angle - b.GetAngle())) <= kSamePoseAngle;
}

bool SameMatrix(const Affine2D& m, const Affine2D& n) {
  return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty;
}

std::pair<const void*, const void*> PairKey(const Collider2D* a, const Collider2D* b) {
  return std::less<const void*>()(a, b) ? std::pair<const void*, const void*>(a, b) : std::pair<const void*, const void*>(b, a);
}

bool SameLocal(const Transform& t, const float* local) {
  const Vec3 p = t.LocalPosition(), s = t.LocalScale();
  return p.x == local[0] && p.y == local[1] && t.LocalRotation() == local[2] && s.x == local[3] && s.y == local[4];
}

// b2Fixture keeps its broad-phase proxies to itself (protected). Pointers to
// those members, formed through a class derived from it, read them; nothing
// of this class is ever made.
struct FixtureProxies final : b2Fixture {
  static std::span<b2FixtureProxy> Of(b2Fixture& f) {
    const int32 count = f.*(&FixtureProxies::m_proxyCount);
    return {f.*(&FixtureProxies::m_proxies), static_cast<std::size_t>(std::max(count, 0))};
  }
};

// Whether placing a body again on the pose it stands on would leave the broad
// phase as it is. Placing synchronises each shape with no displacement: the
// shape's tree box is kept while it holds the shape and is no larger than the
// shape's box grown by five margins; otherwise it is inserted again, which
// reorders the tree and queues the shape for the next pair search
// (b2DynamicTree::MoveProxy). The same test is made here in the same
// arithmetic. Where every box stays, each shape's own box is set to the
// resting one, as the placing would set it.
bool ShapesStayAsPlaced(b2Body& b, const b2BroadPhase& broadPhase) {
  const b2Transform& xf = b.GetTransform();
  const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
  for (b2Fixture* f = b.GetFixtureList(); f != nullptr; f = f->GetNext()) {
    for (b2FixtureProxy& proxy : FixtureProxies::Of(*f)) {
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, xf, proxy.childIndex);
      const b2AABB& tree = broadPhase.GetFatAABB(proxy.proxyId);
      b2AABB huge;
      huge.lowerBound = (box.lowerBound - r) - 4.0f * r;
      huge.upperBound = (box.upperBound + r) + 4.0f * r;
      if (!tree.Contains(box) || !huge.Contains(tree)) return false;
      proxy.aabb = box;
    }
  }
  return true;
}

}  // namespace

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
  if (massPending_) {
    massPending_ = false;
    for (Rigidbody2D* rb : bodies_) {
      if (rb->massDirty_) ApplyMass(*rb);
    }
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
    if (!shapeChanged && SamePose(*b, f.x, f.y, f.angle)) continue;  // nothing to move, nobody to wake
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
  const b2BroadPhase& broadPhase = world_.GetContactManager().m_broadPhase;
  placedAfterStep_ = 0;
  bool kept = false;
  const std::uint64_t changesBefore = Transform::ChangeCount();
  for (Rigidbody2D* rb : bodies_) {
    b2Body* b = rb->body_;
    if (rb->driven_) {
      // The transform led; the body ends exactly on it with its own velocity
      // given back. The step moved it there, give or take rounding: nearly
      // always bit for bit. Then placing it again is left out where that
      // would change nothing, each shape's broad-phase box staying as the
      // placing would leave it. Elsewhere it is placed: a missed pose, a box
      // the placing would insert again (which decides the order in which
      // later contacts are found, and so the outcome of a shot), or a body
      // that fell asleep in the step (its swept motion must end where it
      // rests, since it is not stepped again until woken).
      const b2Vec2 at = b->GetPosition();
      const bool landed = at.x == rb->driveX_ && at.y == rb->driveY_ && b->GetAngle() == rb->driveAngle_;
      if (landed && b->IsAwake() && ShapesStayAsPlaced(*b, broadPhase)) {
        kept = true;
      } else {
        b->SetTransform({rb->driveX_, rb->driveY_}, rb->driveAngle_);
        ++placedAfterStep_;
      }
      b->SetLinearVelocity({rb->savedVx_, rb->savedVy_});
      b->SetAngularVelocity(rb->savedW_);
      rb->driven_ = false;
      rb->syncedAngle_ = rb->driveAngle_;
      rb->syncedX_ = rb->driveX_;
      rb->syncedY_ = rb->driveY_;
      continue;
    }
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    const b2Vec2 p = b->GetPosition();
    const float angle = b->GetAngle();
    if (p.x == rb->syncedX_ && p.y == rb->syncedY_ && angle == rb->syncedAngle_) {
      // The body stands where it stood. Its transform still needs writing
      // when it is dynamic and a parent's was written above (parents come
      // first): a dynamic body leads its transform, and a still body under a
      // moving one (a head come off its sliding ragdoll) must not be carried
      // along and woken by the next sync.
      if (b->GetType() != b2_dynamicBody || rb->GetTransform().Parent() == nullptr ||
          Transform::ChangeCount() == changesBefore || SameMatrix(rb->GetTransform().WorldMatrix(), rb->synced_)) {
        continue;
      }
    }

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
  // A placing also has the next step look for new contacts before it
  // collides, which catches the shapes a change of body type queued in the
  // meantime. Placing the shapeless ground body keeps that where no driven
  // body was placed.
  if (kept && placedAfterStep_ == 0) {
    b2Body& ground = Ground();
    ground.SetTransform(ground.GetPosition(), ground.GetAngle());
  }
}

bool WorldImpl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  return matrix_.ShouldCollide(ColliderOf(a)->layer_, ColliderOf(b)->layer_);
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

}  // namespace engine::physics_detail
