// Layers, the collision matrix, project settings and queries.

#include "physics_fixture.h"

#include "engine/core/log.h"
#include "engine/physics/project_physics.h"

#include <fstream>
#include <sstream>

namespace physics_test {
namespace {

// Builds small physics scenes to pin down which colliders touch and which ones a query reports.
// The tests place boxes through the fixture, change layers, the matrix or transforms, then either
// run frames and count contacts or question the world directly with rays, box casts and circle
// overlaps. The last two load project settings, from the shipped file and from text. Layers and
// the collision matrix are shared static state that the fixture resets around each test; the
// project settings are shared too but not reset there, so those two tests restore them by hand.
class LayersAndQueries : public PhysicsFixture {};

constexpr int kBullet = 20;  // above 16: Box2D's own filter could not hold it
constexpr int kWall = 31;

TEST_F(LayersAndQueries, IgnoredPairStopsCollidingInTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(GameObject& crate)> change;
  };
  // Each row cuts the same pair by a different route: the first edits the matrix under two resting
  // layers, the second sets up the ignored pair (5, 31) and only then moves the crate into it.
  const Case cases[] = {
      {"matrix changed", [](GameObject&) { CollisionMatrix::IgnoreLayerCollision(kBullet, kWall); }},
      {"crate moved to a layer that ignores the ground",
       [](GameObject& crate) {
         CollisionMatrix::IgnoreLayerCollision(5, kWall);
         crate.SetLayer(5);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The first case leaves 20 and 31 ignoring each other; without this reset the second crate
    // would never come to rest.
    CollisionMatrix::Reset();
    GameObject& ground = Ground();
    ground.SetLayer(kWall);
    GameObject& crate = Box("Crate", {0, 0.5f}, {1, 1}, RigidbodyType2D::Dynamic);
    crate.SetLayer(kBullet);
    loop.RunFrames(30);
    ASSERT_EQ(world.ContactCount(), 1);
    // The height is measured, not assumed to be 0.5, because the solver may let a resting box
    // settle slightly off the exact contact height.
    const float resting = Pos(crate).y;
    k.change(crate);
    loop.RunFrames(1);
    EXPECT_EQ(world.ContactCount(), 0) << "refiltered at once";
    EXPECT_LT(Pos(crate).y, resting) << "already falling";
    loop.RunFrames(60);
    EXPECT_LT(Pos(crate).y, -3.0f) << "through the ground";
    Destroy(ground);
    Destroy(crate);
    // ContactCount covers the whole world, so a frame runs after the destruction before the next
    // case builds its own pair.
    loop.RunFrames(1);
  }
}

TEST_F(LayersAndQueries, PairAllowedAgainCollidesAgain) {
  GameObject& ground = Ground();
  ground.SetLayer(kWall);
  CollisionMatrix::IgnoreLayerCollision(kBullet, kWall);
  // The crate's bottom is at 0.4 - 0.5 = -0.1, so it overlaps the ground by 0.1 from the start.
  // Being allowed to collide is then the one thing that decides whether a contact exists.
  GameObject& crate = Box("Crate", {0, 0.4f}, {1, 1}, RigidbodyType2D::Dynamic);
  crate.SetLayer(kBullet);
  // With no gravity the crate stays put while the pair is ignored, and a later rise can only come
  // from the contact pushing it out.
  crate.GetComponent<Rigidbody2D>()->SetGravityScale(0);
  loop.RunFrames(2);
  EXPECT_EQ(world.ContactCount(), 0);
  CollisionMatrix::IgnoreLayerCollision(kBullet, kWall, false);
  loop.RunFrames(3);
  EXPECT_EQ(world.ContactCount(), 1);
  EXPECT_GT(Pos(crate).y, 0.4f) << "pushed out of the ground";
}

TEST_F(LayersAndQueries, MatrixIsSymmetricAndRefusesBadLayers) {
  CollisionMatrix::IgnoreLayerCollision(3, 17);
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(17, 3));
  // Layer 3 keeps every bit of its mask but bit 17, the one cleared by the call above.
  EXPECT_EQ(CollisionMatrix::CollisionMask(3), ~(1u << 17));
  log::LogCapture capture;
  // Valid layers run from 0 to 31, so -1 and 32 are the nearest misses at either end. Each must
  // log one error and leave the mask of layer 3 as it was.
  CollisionMatrix::IgnoreLayerCollision(-1, 3);
  CollisionMatrix::IgnoreLayerCollision(3, 32);
  EXPECT_EQ(capture.Texts(log::Level::Error).size(), 2u);
  EXPECT_EQ(CollisionMatrix::CollisionMask(3), ~(1u << 17));
}

// ---------------------------------------------------------------- queries

TEST_F(LayersAndQueries, RayHitsComeNearestFirstIntoTheCallersBuffer) {
  // 25 posts along +x, made in shuffled order so that the broad phase's order is not the answer.
  std::vector<int> order;
  // 7 and 25 share no factor, so the sequence 0, 7, 14, 21, 3, ... visits each number below 25
  // exactly once.
  for (int i = 0; i < 25; ++i) order.push_back((i * 7) % 25);
  for (int i : order) {
    GameObject& post = Box("Post", {2.0f + 2.0f * static_cast<float>(i), 0}, {0.5f, 4});
    post.SetName("Post " + std::to_string(i));
  }
  RaycastHit2D hits[20];
  // The direction has length 3, yet the distances checked below are in world units, so it must be
  // normalized. No frame has run either: the query itself has to pick up the new posts. With 25
  // posts and 20 slots, the nearest 20 must be kept.
  ASSERT_EQ(world.Raycast({0, 0}, {3, 0}, hits), 20) << "the game's 20-hit buffer fills";
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(hits[i].collider->GetGameObject().Name(), "Post " + std::to_string(i));
    // Post i is centred at 2 + 2i and is 0.5 wide, so its near face is 0.25 closer. Post 3, for
    // example, is hit at 8 - 0.25 = 7.75.
    EXPECT_NEAR(hits[i].distance, 1.75f + 2.0f * static_cast<float>(i), 1e-3f);
    EXPECT_NEAR(hits[i].point.x, 1.75f + 2.0f * static_cast<float>(i), 1e-3f);
    EXPECT_EQ(hits[i].normal, Vec2(-1, 0));
  }
  RaycastHit2D few[3];
  EXPECT_EQ(world.Raycast({0, 0}, {1, 0}, few), 3);
  EXPECT_EQ(few[2].collider->GetGameObject().Name(), "Post 2");
  // The near faces lie at 1.75, 3.75, 5.75 and 7.75, so a limit of 6 admits three.
  EXPECT_EQ(world.Raycast({0, 0}, {1, 0}, hits, 6.0f), 3) << "bounded";
  EXPECT_EQ(world.Raycast({0, 0}, {-1, 0}, hits), 0);
  EXPECT_EQ(world.Raycast({0, 0}, {0, 0}, hits), 0) << "no direction, no hits";
  // The ray starts at the centre of Post 0. That leaves 24 posts ahead, still enough to fill the
  // buffer.
  EXPECT_EQ(world.Raycast({2, 0}, {1, 0}, hits), 20) << "the post it starts in is not reported";
  EXPECT_EQ(hits[0].collider->GetGameObject().Name(), "Post 1");
}

TEST_F(LayersAndQueries, QueriesSeeOnlyTheLayersAsked) {
  GameObject& plain = Box("Plain", {2, 0}, {1, 1});
  GameObject& hidden = Box("Hidden", {4, 0}, {1, 1});
  hidden.SetLayer(Layers::kIgnoreRaycast);
  GameObject& bullet = Box("Bullet", {6, 0}, {1, 1}, RigidbodyType2D::Kinematic);
  bullet.SetLayer(kBullet);
  // Joins the hit names in buffer order, each followed by a space, so one comparison checks both
  // the set and its order. The query is an argument of the call, so it has filled the buffer
  // before this body reads it.
  auto names = [](std::span<RaycastHit2D> hits, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += hits[static_cast<std::size_t>(i)].collider->GetGameObject().Name() + " ";
    return s;
  };
  RaycastHit2D hits[8];
  EXPECT_EQ(names(hits, world.Raycast({0, 0}, {1, 0}, hits)), "Plain Bullet ") << "default: all but Ignore Raycast";
  EXPECT_EQ(names(hits, world.Raycast({0, 0}, {1, 0}, hits, kInfiniteDistance, kAllLayers)), "Plain Hidden Bullet ");
  EXPECT_EQ(names(hits, world.Raycast({0, 0}, {1, 0}, hits, kInfiniteDistance, 1u << kBullet)), "Bullet ");

  // Box cast: 1 x 1 from above, down; what it starts in comes first at distance 0.
  GameObject& floor = Box("Floor", {4, -3}, {20, 1});
  floor.SetLayer(kWall);
  // The cast box spans y 0.1 to 1.1 and Plain reaches up to 0.5, so they overlap at the start.
  // Unlike a ray, a box cast does report what it starts in.
  EXPECT_EQ(names(hits, world.BoxCast({2, 0.6f}, {1, 1}, 0, {0, -1}, hits, 10)), "Plain Floor ");
  EXPECT_EQ(hits[0].distance, 0.0f);
  // The box's bottom is at 0.1 and the floor's top at -2.5, so it travels 2.6.
  EXPECT_NEAR(hits[1].distance, 0.6f + 2.5f - 0.5f, 0.02f);
  EXPECT_EQ(names(hits, world.BoxCast({2, 0.6f}, {1, 1}, 0, {0, -1}, hits, 10, 1u << kWall)), "Floor ");
  EXPECT_EQ(world.BoxCast({2, 0.6f}, {1, 1}, 0, {0, -1}, hits, 1.0f, 1u << kWall), 0) << "too short";
  // The cast just above found nothing, so this reads the Floor hit left by the cast before it. The
  // normal points up, against the cast.
  EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-3f);
  EXPECT_EQ(names(hits, world.BoxCast({4, 5}, {0.2f, 0.2f}, 45, {0, -1}, hits, kInfiniteDistance, kAllLayers)),
            "Hidden Floor ");

  // Circle overlap: each collider once, on the layers asked.
  Collider2D* found[8];
  // The circle covers x 1.8 to 6.2, which reaches Plain's edge at 2.5 and Bullet's at 5.5. The
  // floor's top is 2.5 below the centre, beyond the radius, so it stays out even when all layers
  // are asked.
  EXPECT_EQ(world.OverlapCircle({4, 0}, 2.2f, found), 2) << "Plain and Bullet; Hidden is ignore-raycast";
  EXPECT_EQ(world.OverlapCircle({4, 0}, 2.2f, found, kAllLayers), 3);
  EXPECT_EQ(world.OverlapCircle({4, 0}, 2.2f, std::span<Collider2D*>(found, 1), kAllLayers), 1) << "buffer bound";
  GameObject& capsule = scene.CreateObject("Capsule");
  capsule.GetTransform().SetPosition({20, 0, 0});
  capsule.AddComponent<CapsuleCollider2D>().SetSize({1, 4});
  EXPECT_EQ(world.OverlapCircle({20, 0}, 3, found), 1) << "three shapes, one collider";
  (void)plain;
}

// Queries skip re-reading the scene while no transform has changed since
// their last look: every way of moving something between two queries of the
// same frame must still be seen by the second.
TEST_F(LayersAndQueries, BackToBackQueriesSeeEveryKindOfMove) {
  GameObject& holder = scene.CreateObject("Holder");
  GameObject& child = Box("Child", {2, 0}, {1, 1}, std::nullopt, &holder);
  GameObject& loose = Box("Loose", {2, 3}, {1, 1}, RigidbodyType2D::Dynamic);
  loose.GetComponent<Rigidbody2D>()->SetGravityScale(0);
  GameObject& other = scene.CreateObject("Other");
  other.GetTransform().SetLocalPosition({0, 10, 0});
  loop.RunFrames(1);
  RaycastHit2D hit[4];
  // A miss gives -99, far from every expected value, so it cannot pass as a hit.
  auto nearestX = [&](Vec2 from) {
    return world.Raycast(from, {1, 0}, hit, 50.0f) > 0 ? hit[0].point.x : -99.0f;
  };
  ASSERT_NEAR(nearestX({0, 0}), 1.5f, 0.02f);
  ASSERT_NEAR(nearestX({0, 3}), 1.5f, 0.02f);

  struct Move {
    const char* what;
    std::function<void()> apply;
    Vec2 from;
    float expectedX;
  };
  // The rows build on each other, so their order matters. Child's local x goes from 2 to 3 when it
  // is placed at world x 6 under a parent at 3. Turning the parent by 180 puts it at 3 - 3 = 0,
  // with its left face at -0.5; under Other the kept local 3 gives a face at 2.5. Scaling Loose by
  // 3 makes its half width 1.5, so its face moves from 7.5 to 6.5.
  const Move moves[] = {
      {"parent moved", [&] { holder.GetTransform().SetLocalPosition({3, 0, 0}); }, {0, 0}, 4.5f},
      {"child moved in world space", [&] { child.GetTransform().SetPosition({6, 0, 0}); }, {0, 0}, 5.5f},
      {"parent turned", [&] { holder.GetTransform().SetLocalRotation(180); }, {-20, 0}, -0.5f},
      {"reparented, local place kept", [&] { child.SetParent(&other, false); }, {-20, 10}, 2.5f},
      {"the new parent moved", [&] { other.GetTransform().SetLocalPosition({0, 13, 0}); }, {-20, 13}, 2.5f},
      {"dynamic body teleported", [&] { loose.GetTransform().SetLocalPosition({8, 6, 0}); }, {0, 6}, 7.5f},
      {"scaled", [&] { loose.GetTransform().SetLocalScale({3, 3, 1}); }, {0, 6}, 6.5f},
  };
  // No frame runs inside this loop, so the queries alone must notice each move.
  for (const Move& m : moves) {
    (void)nearestX({0, -50});  // a query just before: the world is up to date
    m.apply();
    EXPECT_NEAR(nearestX(m.from), m.expectedX, 0.02f) << m.what;
  }
}

// A box cast that remembers what it stood on answers at once while nothing
// it hit has changed; after every kind of change to the ground it answers
// exactly as a fresh cast does.
TEST_F(LayersAndQueries, RememberedCastAnswersAsAFreshCastAfterEveryChange) {
  GameObject& holder = scene.CreateObject("Holder");
  GameObject& shelf = Box("Shelf", {0, -0.5f}, {4, 1}, std::nullopt, &holder);
  shelf.SetLayer(kWall);
  GameObject& crate = Box("Crate", {6, -0.5f}, {1, 1}, RigidbodyType2D::Dynamic);
  crate.SetLayer(kWall);
  crate.GetComponent<Rigidbody2D>()->SetGravityScale(0);
  loop.RunFrames(1);
  const unsigned ground = 1u << kWall;
  // One memo serves all rows, so each probe meets the answer remembered from the row before. A
  // memo made afresh per row would never be stale and would test nothing.
  CastMemo memo;
  RaycastHit2D hits[4];
  auto probe = [&](Vec2 at) { return world.BoxCastHits(at, {1, 1}, 0, {0, -1}, 0.3f, ground, memo); };
  auto fresh = [&](Vec2 at) { return world.BoxCast(at, {1, 1}, 0, {0, -1}, hits, 0.3f, ground) > 0; };

  struct Change {
    const char* what;
    std::function<void()> apply;
    Vec2 at;  // where the probe stands afterwards
    bool grounded;
  };
  // The probe's bottom is at 0.1 and the cast is 0.3 long, so it reaches down to -0.2 and finds
  // ground whose top is at 0. At x 2.8 it spans 2.3 to 3.3, past the shelf's end at 2 and short of
  // the crate at 5.5. Rows follow on from each other, each undoing or extending the last.
  const Change changes[] = {
      {"nothing", [] {}, {0, 0.6f}, true},
      {"the ground's parent moved away", [&] { holder.GetTransform().SetLocalPosition({0, -3, 0}); }, {0, 0.6f}, false},
      {"moved back", [&] { holder.GetTransform().SetLocalPosition({0, 0, 0}); }, {0, 0.6f}, true},
      {"the probe moved off the end", [] {}, {2.8f, 0.6f}, false},
      {"the probe moved back", [] {}, {0, 0.6f}, true},
      {"the ground's shape moved aside", [&] { shelf.GetComponent<BoxCollider2D>()->SetOffset({10, 0}); }, {0, 0.6f},
       false},
      {"moved back under", [&] { shelf.GetComponent<BoxCollider2D>()->SetOffset({0, 0}); }, {0, 0.6f}, true},
      {"the ground left the layers asked", [&] { shelf.SetLayer(kBullet); }, {0, 0.6f}, false},
      {"came back to them", [&] { shelf.SetLayer(kWall); }, {0, 0.6f}, true},
      {"the ground switched off", [&] { shelf.GetComponent<BoxCollider2D>()->SetEnabled(false); }, {0, 0.6f}, false},
      {"switched on", [&] { shelf.GetComponent<BoxCollider2D>()->SetEnabled(true); }, {0, 0.6f}, true},
      {"on a body", [] {}, {6, 0.6f}, true},
      {"the body pushed away", [&] { crate.GetComponent<Rigidbody2D>()->SetLinearVelocity({0, -30}); }, {6, 0.6f},
       false},
      {"the ground destroyed", [&] { Destroy(shelf); }, {0, 0.6f}, false},
  };
  for (const Change& c : changes) {
    c.apply();
    loop.RunFrames(1);
    // The plain cast is checked first: if it fails, the row's own expectation is wrong, not the
    // memo. The first probe then meets a memo from before the change, the second one that the
    // first has just used.
    EXPECT_EQ(fresh(c.at), c.grounded) << c.what;
    EXPECT_EQ(probe(c.at), c.grounded) << c.what << ", first probe";
    EXPECT_EQ(probe(c.at), c.grounded) << c.what << ", probe again";
  }
}

// ---------------------------------------------------------------- project settings

TEST_F(LayersAndQueries, ShippedProjectFileLoadsClean) {
  const ProjectLoadResult r = LoadProjectPhysics(TARVIX_CONTENT_DIR "/project.json");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(Layers::NameToLayer("Default"), 0);
  EXPECT_EQ(Layers::NameToLayer("Ignore Raycast"), 2);
  // A negative result means that the name is not a layer, so this only asks that each name exists,
  // at whatever index.
  for (const char* name : {"Layer 2", "Bullet", "Enemy", "Hostage", "Obstacle", "Ground"}) {
    EXPECT_GE(Layers::NameToLayer(name), 0) << name;
  }
  const int bullet = Layers::NameToLayer("Bullet");
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(bullet, bullet)) << "bullets pass each other";
  EXPECT_TRUE(CollisionMatrix::GetIgnoreLayerCollision(bullet, Layers::NameToLayer("Layer 2")));
  // The fixture does not reset these settings, so the loaded values would otherwise carry over
  // into later tests.
  PhysicsWorld::ProjectSettings() = {};
}

TEST_F(LayersAndQueries, BadProjectFileChangesNothingAndSaysWhere) {
  // Builds a file with exactly 32 layers: three fixed names, "Bullet" at index 3 and 28 empty
  // ones. The extra text lands after the closing bracket of the array, so it must begin with its
  // own comma.
  auto layers = [](const std::string& extra) {
    std::string s = R"({"layers": ["Default", "", "Ignore Raycast")";
    for (int i = 3; i < 32; ++i) s += i == 3 ? ", \"Bullet\"" : ", \"\"";
    return s + "]" + extra + "}";
  };
  // A good file goes first, so that the later checks compare against loaded values rather than
  // defaults that a reset would also produce.
  ASSERT_TRUE(LoadProjectPhysicsText(layers(R"(, "physics": {"gravity": [0, -20]})"), "good.json"));
  EXPECT_EQ(PhysicsWorld::ProjectSettings().gravity, Vec2(0, -20));
  EXPECT_EQ(Layers::NameToLayer("Bullet"), 3);
  EXPECT_EQ(Layers::LayerToName(1), "");

  // "A" stands at 1 and 3, and 28 empty names bring the count to 32, so the length check passes
  // and the repeated name is what fails. Repeated empty names are allowed, as the good file shows.
  std::string duplicate = R"({"layers": ["Default", "A", "Ignore Raycast", "A")";
  for (int i = 4; i < 32; ++i) duplicate += ", \"\"";
  duplicate += "]}";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"{", "bad.json: $: expected JSON"},
      {R"({"layers": ["Default"]})", "bad.json: $.layers: expected an array of 32 layer names"},
      {layers(R"(, "ignoredLayerPairs": [["Bullet", "Nowhere"]])"),
       "bad.json: $.ignoredLayerPairs[0][1]: expected the name of a layer in $.layers"},
      {layers(R"(, "ignoredLayerPairs": [["Bullet"]])"), "bad.json: $.ignoredLayerPairs[0]: expected a pair"},
      {layers(R"(, "physics": {"gravity": [0]})"), "bad.json: $.physics.gravity: expected [x, y]"},
      {layers(R"(, "physics": {"velocityIterations": 0})"), "bad.json: $.physics.velocityIterations: expected a whole"},
      {duplicate, "bad.json: $.layers[3]: the name \"A\" is already layer 1"},
  };
  for (const Case& k : cases) {
    const ProjectLoadResult r = LoadProjectPhysicsText(k.text, "bad.json");
    EXPECT_FALSE(r);
    // rfind from position 0 can match only at the start, so this is a prefix test: the message may
    // go on after the expected text.
    EXPECT_EQ(r.error.rfind(k.message, 0), 0u) << r.error;
  }
  EXPECT_EQ(PhysicsWorld::ProjectSettings().gravity, Vec2(0, -20)) << "nothing changed";
  EXPECT_EQ(Layers::NameToLayer("Bullet"), 3);
  PhysicsWorld::ProjectSettings() = {};
}

}  // namespace
}  // namespace physics_test
