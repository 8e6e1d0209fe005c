// Transforms, hierarchy queries, weak references and deferred destroy.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// Compares each axis separately, so a failure tells which one is off. The tolerance absorbs float
// rounding from sines and matrix products.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The value tells otherwise equal components apart in query results. Its default lets AddComponent
// be called without arguments.
struct Tag : engine::Component {
  explicit Tag(int v = 0) : value(v) {}
  int value;
};
struct Other : engine::Component {};
// Deliberately not a component: Marked inherits it beside Component, so a query for it has to find
// an object through an unrelated base. The virtual destructor makes the type polymorphic.
struct IMarker {
  virtual ~IMarker() = default;
};
struct Marked : engine::Component, IMarker {};

// Each test gets a fresh loop and scene. The scene is held by reference and belongs to the loop,
// so loop must be declared first.
class SceneGraph : public ::testing::Test {
 protected:
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Test");
};

TEST_F(SceneGraph, WorldTransformsComposeThroughParents) {
  GameObject& parent = scene.CreateObject("Parent");
  parent.GetTransform().SetLocalPosition({10, 0, 1});
  parent.GetTransform().SetLocalRotation(90);
  parent.GetTransform().SetLocalScale({2, 2, 1});
  GameObject& child = parent.CreateChild("Child");
  child.GetTransform().SetLocalPosition({1, 0, 0.5f});
  child.GetTransform().SetLocalRotation(30);

  // The child's (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and moved by (10,
  // 0), giving (10, 2). Depth is 0.5 times the scale of 1, plus 1. The rotations add up to 120.
  ExpectNear(child.GetTransform().Position(), {10, 2, 1.5f});
  EXPECT_NEAR(child.GetTransform().Rotation(), 120, 1e-4);
  const Vec2 right = child.GetTransform().Right();
  EXPECT_NEAR(right.x, std::cos(120 * engine::kDegToRad), 1e-5);
  EXPECT_NEAR(right.y, std::sin(120 * engine::kDegToRad), 1e-5);

  // Setting the world pose writes the local one that produces it.
  child.GetTransform().SetPosition({4, 6, 2});
  ExpectNear(child.GetTransform().Position(), {4, 6, 2});
  // The same steps undone: (4, 6) minus (10, 0) is (-6, 6), turned back by 90 degrees it is (6,
  // 6), and halved it is (3, 3). Depth is 2 minus 1.
  ExpectNear(child.GetTransform().LocalPosition(), {3, 3, 1});
  child.GetTransform().SetRotation(0);
  // A world rotation of 0 under a parent turned by 90 needs a local rotation of -90.
  EXPECT_NEAR(child.GetTransform().LocalRotation(), -90, 1e-4);
}

// World matrices are kept between reads: after every kind of change, every
// transform of a small tree reads exactly the product of the local matrices
// up its chain, as if nothing had been kept.
TEST_F(SceneGraph, KeptWorldMatricesFollowEveryChangeAboveThem) {
  GameObject& root = scene.CreateObject("Root");
  GameObject& arm = root.CreateChild("Arm");
  GameObject& hand = arm.CreateChild("Hand");
  GameObject& other = scene.CreateObject("Other");
  const GameObject* all[] = {&root, &arm, &hand, &other};
  // From the root down, as the chain has always been multiplied.
  auto fromScratch = [](const GameObject& o) {
    std::vector<const GameObject*> chain;
    for (const GameObject* p = &o; p != nullptr; p = p->Parent()) chain.insert(chain.begin(), p);
    engine::Affine2D m = chain.front()->GetTransform().LocalMatrix();
    // The grouping matters as well as the order. Float multiplication is not associative, so the
    // exact comparison below holds only if both sides compute (root * arm) * hand and not root *
    // (arm * hand).
    for (std::size_t i = 1; i < chain.size(); ++i) m = m * chain[i]->GetTransform().LocalMatrix();
    return m;
  };
  // Exact equality without a tolerance, because a kept matrix should hold the very result of a
  // fresh multiplication. A small difference would point to another way of computing it.
  auto same = [](const engine::Affine2D& m, const engine::Affine2D& n) {
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty &&
           m.zScale == n.zScale && m.tz == n.tz;
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes build on one another and must stay in this order. For example, moving the first
  // root with nothing under it relies on the arm having gone to the other root two steps earlier.
  const Change changes[] = {
      {"root moved", [&] { root.GetTransform().SetLocalPosition({1, 2, 3}); }},
      {"root turned", [&] { root.GetTransform().SetLocalRotation(30); }},
      {"root mirrored", [&] { root.GetTransform().SetLocalScale({-2, 1, 1}); }},
      {"arm moved", [&] { arm.GetTransform().SetLocalPosition({0.5f, 0, 0}); }},
      {"hand placed in world space", [&] { hand.GetTransform().SetPosition({4, 4, 0}); }},
      {"hand turned in world space", [&] { hand.GetTransform().SetRotation(200); }},
      {"arm moved under the other root", [&] { arm.SetParent(&other, false); }},
      {"the other root moved", [&] { other.GetTransform().SetLocalPosition({-3, 0, 0}); }},
      {"the first root moved, nothing under it now", [&] { root.GetTransform().SetLocalPosition({9, 9, 0}); }},
      {"arm back, world pose kept", [&] { arm.SetParent(&root, true); }},
      {"arm a root", [&] { arm.SetParent(nullptr, false); }},
  };
  for (const Change& c : changes) {
    // Reading every matrix first fills what is kept. Without this pass, a change that failed to
    // mark a descendant as stale could go unnoticed, since the later read might compute it afresh
    // anyway.
    for (const GameObject* o : all) (void)o->GetTransform().WorldMatrix();  // every matrix kept
    c.apply();
    // The whole tree is compared after each change, not just the changed object, so descendants
    // that should follow and objects that should stay put are both covered.
    for (const GameObject* o : all) {
      EXPECT_TRUE(same(o->GetTransform().WorldMatrix(), fromScratch(*o))) << c.what << ": " << o->Name();
    }
  }
}

// A write of the value a transform already holds is no change (the physics
// world skips its pose walk while nothing changed); any other bits are, even
// an equal-comparing -0 or a NaN, and they are stored.
TEST_F(SceneGraph, OnlyAWriteOfOtherBitsCountsAsAChange) {
  GameObject& parent = scene.CreateObject("Parent");
  GameObject& child = parent.CreateChild("Child");
  parent.GetTransform().SetLocalPosition({1, 2, 0});
  parent.GetTransform().SetLocalRotation(90);
  engine::Transform& t = child.GetTransform();
  t.SetLocalPosition({0.5f, 0.25f, 0});
  t.SetLocalRotation(10);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Write {
    const char* what;
    std::function<void()> apply;
    bool changes;
  };
  // The rows run in order on one transform, so each is judged against what the previous ones left.
  // "-0 again" is no change only because the row before stored -0, and the same goes for the
  // second NaN. The first three rows repeat the setup above and the scale the child started with.
  const Write writes[] = {
      {"the same local position", [&] { t.SetLocalPosition({0.5f, 0.25f, 0}); }, false},
      {"the same local rotation", [&] { t.SetLocalRotation(10); }, false},
      {"the same local scale", [&] { t.SetLocalScale({1, 1, 1}); }, false},
      {"another local position", [&] { t.SetLocalPosition({0.5f, 0.5f, 0}); }, true},
      {"another world rotation", [&] { t.SetRotation(45); }, true},
      {"-0 over 0", [&] { t.SetLocalScale({1, 1, -0.0f}); }, true},
      {"-0 again", [&] { t.SetLocalScale({1, 1, -0.0f}); }, false},
      {"a NaN", [&] { t.SetLocalRotation(nan); }, true},
      {"the same NaN", [&] { t.SetLocalRotation(nan); }, false},
  };
  for (const Write& w : writes) {
    const engine::Affine2D before = t.WorldMatrix();
    // The counter is static, shared by the transforms rather than kept by each, so it is read
    // immediately before the write and only the difference is used. The check asks whether it
    // moved, not by how much.
    const std::uint64_t count = engine::Transform::ChangeCount();
    w.apply();
    EXPECT_EQ(engine::Transform::ChangeCount() != count, w.changes) << w.what;
    if (!w.changes) {
      const engine::Affine2D after = t.WorldMatrix();
      // Compares bytes because the last row leaves a NaN rotation in the matrix, and a NaN is
      // unequal to itself under ==. It also tells -0 from 0.
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << w.what;
    }
  }
  // An ordinary comparison would accept 0 here, since -0 == 0; the sign bit shows that the exact
  // value was stored.
  EXPECT_TRUE(std::signbit(t.LocalScale().z));
  EXPECT_TRUE(std::isnan(t.LocalRotation()));
}

TEST_F(SceneGraph, PointsRoundTripUnderRotatedScaledAndMirroredParents) {
  struct Case {
    Vec3 position;
    float rotation;
    Vec3 scale;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, {1, 1, 1}},
      {{3, -2, 0}, 45, {1, 1, 1}},
      {{1, 1, 1}, -130, {2, 0.5f, 1}},
      {{-5, 2, 0}, 20, {-1, 1, 1}},  // mirrored, as a character facing left
  };
  for (const Case& c : cases) {
    GameObject& a = scene.CreateObject("A");
    a.GetTransform().SetLocalPosition(c.position);
    a.GetTransform().SetLocalRotation(c.rotation);
    a.GetTransform().SetLocalScale(c.scale);
    GameObject& b = a.CreateChild("B");
    b.GetTransform().SetLocalPosition({0.7f, -1.3f, 0});
    // A rotated child under the uneven scale (2, 0.5) has a sheared world matrix, which no single
    // position, rotation and scale can describe. The inverse has to undo the full chain to bring
    // the points back.
    b.GetTransform().SetLocalRotation(15);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-4, 0.5f, 0}}) {
      ExpectNear(b.GetTransform().InverseTransformPoint(b.GetTransform().TransformPoint(p)), p);
    }
    // The drawn matrix and TransformPoint agree.
    ExpectNear(b.GetTransform().WorldMatrix().Apply({1, 0, 0}), b.GetTransform().TransformPoint({1, 0, 0}));
  }
}

TEST_F(SceneGraph, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
  GameObject& a = scene.CreateObject("A");
  a.GetTransform().SetLocalPosition({5, 5, 0});
  a.GetTransform().SetLocalRotation(90);
  a.GetTransform().SetLocalScale({2, 2, 2});
  GameObject& b = scene.CreateObject("B");
  b.GetTransform().SetLocalPosition({1, 2, 0});
  b.GetTransform().SetLocalRotation(10);

  // Keeping the world pose rewrites the local one: the rotation becomes 10 - 90 = -80 and the
  // scale 1 / 2 = 0.5, so the world values read back unchanged. B also leaves the scene's list of
  // roots.
  b.SetParent(&a, true);
  ExpectNear(b.GetTransform().Position(), {1, 2, 0});
  EXPECT_NEAR(b.GetTransform().Rotation(), 10, 1e-4);
  ExpectNear(b.GetTransform().LossyScale(), {1, 1, 1});
  EXPECT_EQ(scene.Roots().size(), 1u);

  // With false the local values stay as they are and the world pose changes, so B also returns to
  // the roots with the -80 it held under A.
  b.SetParent(nullptr, false);
  EXPECT_EQ(b.Parent(), nullptr);
  EXPECT_EQ(scene.Roots().size(), 2u);
  EXPECT_NEAR(b.GetTransform().Rotation(), -80, 1e-4);  // the local rotation it had under A
}

TEST_F(SceneGraph, ReparentingUnderItselfOrADescendantIsRefused) {
  GameObject& a = scene.CreateObject("A");
  GameObject& b = a.CreateChild("B");
  engine::log::LogCapture capture;
  // Accepting either call would close the parent chain into a ring, and a walk up to the root,
  // such as the one that builds a world matrix, would not end. A refusal logs one error and leaves
  // both links as they were.
  a.SetParent(&b);
  a.SetParent(&a);
  EXPECT_EQ(capture.Texts(engine::log::Level::Error).size(), 2u);
  EXPECT_EQ(b.Parent(), &a);
  EXPECT_EQ(a.Parent(), nullptr);
}

TEST_F(SceneGraph, QueriesWalkDepthFirstAndRespectActivation) {
  GameObject& root = scene.CreateObject("Root");
  GameObject& left = root.CreateChild("Left");
  GameObject& leftLeaf = left.CreateChild("Leaf");
  GameObject& right = root.CreateChild("Right");
  left.AddComponent<Tag>(1);
  leftLeaf.AddComponent<Tag>(2);
  right.AddComponent<Tag>(3);
  right.AddComponent<Marked>();
  root.AddComponent<Other>();

  auto values = [](const std::vector<Tag*>& tags) {
    std::vector<int> v;
    for (auto* t : tags) v.push_back(t->value);
    return v;
  };
  // Left is visited, then its Leaf, and only then Right, which gives 1, 2, 3. Going level by level
  // would give 1, 3, 2.
  EXPECT_EQ(values(root.GetComponentsInChildren<Tag>()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(root.GetComponentInChildren<Tag>()->value, 1);
  EXPECT_NE(root.GetComponentInChildren<IMarker>(), nullptr);  // interfaces work too
  EXPECT_EQ(leftLeaf.GetComponentInParent<Other>(), root.GetComponent<Other>());
  // GetComponent looks at the object alone; the tags below the root do not count.
  EXPECT_EQ(root.GetComponent<Tag>(), nullptr);

  left.SetActive(false);
  // Deactivating Left hides its whole subtree, so the Leaf's tag disappears too although its own
  // flag is still set.
  EXPECT_EQ(values(root.GetComponentsInChildren<Tag>()), (std::vector<int>{3}));
  EXPECT_EQ(values(root.GetComponentsInChildren<Tag>(true)), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(leftLeaf.ActiveInHierarchy());
  EXPECT_TRUE(leftLeaf.ActiveSelf());
  // Inactive objects on the way up are skipped unless asked for.
  EXPECT_EQ(leftLeaf.GetComponentInParent<Tag>(), nullptr);
  // The search upwards starts at the object itself, so the Leaf's own 2 is found before Left's 1.
  EXPECT_EQ(leftLeaf.GetComponentInParent<Tag>(true)->value, 2);
  // Inactive objects are stepped over and do not end the search: it passes Leaf and Left and still
  // reaches the active root.
  EXPECT_EQ(leftLeaf.GetComponentInParent<Other>(), root.GetComponent<Other>());

  EXPECT_EQ(scene.Find("Right"), &right);
  EXPECT_EQ(scene.Find("Leaf"), nullptr);  // inactive in the hierarchy
  // A path starts at a root of the scene here, whereas FindChild below takes one relative to the
  // object it is called on.
  EXPECT_EQ(scene.Find("Root/Right"), &right);
  EXPECT_EQ(root.FindChild("Left/Leaf"), &leftLeaf);  // active or not
  EXPECT_EQ(root.FindChild("Left/Nope"), nullptr);
  EXPECT_EQ(leftLeaf.Path(), "Root/Left/Leaf");
  EXPECT_EQ(right.SiblingIndex(), 1u);
  right.SetSiblingIndex(0);
  EXPECT_EQ(&root.Child(0), &right);
}

TEST_F(SceneGraph, RefTurnsFalseOnlyAfterTheDeferredDestroy) {
  GameObject& a = scene.CreateObject("A");
  GameObject& child = a.CreateChild("Child");
  Tag& tag = child.AddComponent<Tag>(5);
  engine::Ref<GameObject> refA(&a);
  engine::Ref<Tag> refTag(&tag);
  // A reference to a derived component converts to one of its base and must go false together with
  // it.
  engine::Ref<engine::Component> asBase = refTag;

  // Only A is destroyed, but its child and the child's tag go with it, which is why the references
  // to them are checked too.
  engine::Destroy(a);
  EXPECT_TRUE(refA);  // still there until the end of the frame
  EXPECT_TRUE(a.IsDestroyRequested());
  // After this frame the plain references a, child and tag are dangling, so the checks below go
  // through Ref alone.
  loop.RunFrame(1.0 / 60);
  EXPECT_FALSE(refA);
  EXPECT_FALSE(refTag);
  EXPECT_FALSE(asBase);
  EXPECT_EQ(refTag.Get(), nullptr);
  EXPECT_TRUE(scene.Roots().empty());

  // A reused slot never revives an old handle.
  GameObject& b = scene.CreateObject("B");
  // The new object and tag have the same types as the destroyed ones, so they may take over the
  // freed slots. The old handles have to tell the difference.
  b.AddComponent<Tag>();
  EXPECT_FALSE(refA);
  EXPECT_FALSE(refTag);
}

TEST_F(SceneGraph, DestroyingOneComponentLeavesTheObject) {
  GameObject& a = scene.CreateObject("A");
  Tag& tag = a.AddComponent<Tag>();
  a.AddComponent<Other>();
  engine::Ref<Tag> ref(&tag);
  engine::Destroy(tag);
  loop.RunFrame(1.0 / 60);
  EXPECT_FALSE(ref);
  // Only Other is left: destroying a component takes it off its object at the end of the frame,
  // and the object lives on.
  EXPECT_EQ(a.Components().size(), 1u);
  EXPECT_NE(a.GetComponent<Other>(), nullptr);
}

TEST_F(SceneGraph, LayersOutsideTheRangeAreRefused) {
  GameObject& a = scene.CreateObject("A");
  a.SetLayer(31);
  engine::log::LogCapture capture;
  // 32 and -1 lie just outside the accepted range of 0 to 31. Each refusal logs an error and keeps
  // the earlier layer, so the value is still 31 and not clamped or wrapped.
  a.SetLayer(32);
  a.SetLayer(-1);
  EXPECT_EQ(a.Layer(), 31);
  EXPECT_EQ(capture.Texts(engine::log::Level::Error).size(), 2u);
}

}  // namespace
