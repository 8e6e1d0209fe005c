// The shipped obstacle templates: each loads, passes the obstacle checks and
// works once copied into a level; templates that break a rule are refused
// with a message naming the object and the rule.

#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/project_physics.h"
#include "engine/physics/registration.h"
#include "engine/render/registration.h"
#include "game/obstacles/moving_obstacles.h"
#include "game/obstacles/obstacle_content_check.h"
#include "game/obstacles/registration.h"
#include "obstacle_fixture.h"

#include <string>

namespace obstacles_test {
namespace {

// Fills a registry with the physics, render and obstacle component types that the templates name.
// Each test declares it before its TemplateLibrary, which is built on the registry, so reverse
// destruction order keeps the registry alive longer than the library.
struct Content {
  Content() {
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterRenderComponents(registry);
    Tarvix::RegisterObstacleComponents(registry);
  }
  engine::Registry registry;
};

// The project's layer names, which the templates use (the rope's links are on
// a layer of their own): in force in the current loop, so after its world.
void LoadProjectLayers() {
  const engine::ProjectLoadResult project = engine::LoadProjectPhysics(TARVIX_CONTENT_DIR "/project.json");
  // A failed ASSERT returns from this helper only, not from the test that called it, so that test
  // still runs on with the failure recorded.
  ASSERT_TRUE(project) << project.error;
}

// A fixed list of 11 paths, not a scan of the content directory: a new template is covered only
// once it is added here.
const char* const kPrefabs[] = {
    "prefabs/obstacle_plank.json",    "prefabs/obstacle_box.json",       "prefabs/obstacle_barrel.json",
    "prefabs/obstacle_dynamite.json", "prefabs/obstacle_big_dynamite.json", "prefabs/obstacle_fireworks.json",
    "prefabs/obstacle_stone.json",    "prefabs/obstacle_wheel.json",     "prefabs/obstacle_other.json",
    "prefabs/obstacle_moving_platform.json", "prefabs/obstacle_rope.json",
};

TEST(ObstacleContent, EveryShippedTemplateLoadsAndPassesTheChecks) {
  Content content;
  ObstacleWorld w;
  LoadProjectLayers();
  TemplateLibrary library(content.registry, w.loop);
  for (const char* path : kPrefabs) {
    SCOPED_TRACE(path);
    // Declared outside the macro so the check below can use it. If Load throws, ASSERT_NO_THROW
    // ends the test before the null pointer could be dereferenced.
    GameObject* root = nullptr;
    ASSERT_NO_THROW(root = &library.Load(path));
    // EXPECT rather than ASSERT: a template that breaks a rule is reported, and the remaining
    // paths are still checked.
    EXPECT_NO_THROW(Tarvix::CheckObstacleTree(*root, path, ""));
  }
}

// Copies in a level behave: the plank breaks, the barrel's blast sets off
// the dynamite beside it, the stone is pushed, the rope shows its hook, the
// platform carries its part.
TEST(ObstacleContent, CopiesWorkInALevel) {
  Content content;
  ObstacleWorld w;
  LoadProjectLayers();
  TemplateLibrary library(content.registry, w.loop);
  // Copies the template under the obstacles root and sets its world position at depth 0. Every
  // copy is placed before w.Start().
  auto place = [&](const char* path, Vec2 at) -> GameObject& {
    GameObject& o = Instantiate(content.registry, library.Load(path), *w.obstacles);
    o.GetTransform().SetPosition({at.x, at.y, 0});
    return o;
  };
  GameObject& plank = place("prefabs/obstacle_plank.json", {-6, 0});
  GameObject& barrel = place("prefabs/obstacle_barrel.json", {0, 0});
  GameObject& dynamite = place("prefabs/obstacle_dynamite.json", {2, 0});
  GameObject& stone = place("prefabs/obstacle_stone.json", {0, 2});
  GameObject& rope = place("prefabs/obstacle_rope.json", {8, 6});
  GameObject& platform = place("prefabs/obstacle_moving_platform.json", {-8, 5});
  // Without gravity nothing falls out of place, and any upward speed of the stone has to come from
  // a blast.
  w.loop.System<PhysicsWorld>().SetGravity({0, 0});
  w.Start();
  w.RunSeconds(0.2);

  // No frame runs between this hit and the next check, so the plank must go inactive within GetHit
  // itself.
  plank.GetComponent<Tarvix::WoodLogic>()->GetHit({20, 0});
  EXPECT_FALSE(plank.ActiveSelf());
  // The dynamite at (2, 0) and the stone at (0, 2) are both 2 units from the barrel. The half
  // second that follows gives the blast time to reach them.
  barrel.GetComponent<Tarvix::DynamiteLogic>()->GetHit({20, 0});
  w.RunSeconds(0.5);
  EXPECT_FALSE(dynamite.ActiveSelf()) << "in the barrel's radius";
  // The pushed stone flies fast enough to start the stone loop.
  EXPECT_EQ(w.Played(), (std::vector<std::string>{"BoxCrash", "BarrelExp", "DynamiteBoxExp", "StoneSpin"}));
  // The stone lies above both charges, so either push points up: (0, 1) from the barrel, about
  // (-0.71, 0.71) from the dynamite.
  EXPECT_GT(stone.GetComponent<Rigidbody2D>()->LinearVelocity().y, 0.0f) << "pushed away from the blasts";
  // An active hook means the rope had no start attachment and hangs from the hook instead.
  EXPECT_TRUE(rope.FindChild("Hook")->ActiveSelf());
  // The position is in world space: with the root at x = -8, the first point at x = -10 lies 2
  // units to its left.
  const Vec3 part = platform.FindChild("Part")->GetTransform().Position();
  EXPECT_NE(part, (Vec3{-10, 5, 0})) << "left its first point";
}

TEST(ObstacleContent, BrokenTemplatesAreRefusedNamingTheRule) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each template has what the rules before the tested one ask for. In the PingPong case point B
  // is inactive and does not count, which leaves one point; in the last case one bone is both
  // first and last, so only the attachment is lacking.
  const Case cases[] = {
      {R"({"name": "C", "components": [{"type": "BoxCollider2D"}, {"type": "DynamiteLogic"}]})",
       "needs a DynamiteInspector"},
      {R"({"name": "P", "components": [{"type": "WoodInspector"}, {"type": "WoodLogic"}]})", "needs a SpriteRenderer"},
      {R"({"name": "S", "components": [{"type": "RollingShape"}]})", "needs a Rigidbody2D"},
      {R"({"name": "M", "components": [{"type": "MovingPlatform", "_type": "PingPong"}], "children": [
          {"name": "Part", "components": [{"type": "MovingPart"}]},
          {"name": "A", "components": [{"type": "MovingPoint"}]},
          {"name": "B", "active": false, "components": [{"type": "MovingPoint"}]}]})",
       "needs two MovingPoints"},
      {R"({"name": "M", "components": [{"type": "MovingPlatform", "_type": "Cycle"}], "children": [
          {"name": "A", "components": [{"type": "MovingPoint"}]}]})",
       "needs an active MovingPart"},
      {R"({"name": "R", "components": [{"type": "Rope"}], "children": [
          {"name": "B", "components": [{"type": "Rigidbody2D"}, {"type": "HingeJoint2D"}, {"type": "FirstRopeBone"}]}]})",
       "needs a LastRopeBone"},
      {R"({"name": "R", "components": [{"type": "Rope"}], "children": [
          {"name": "B", "components": [{"type": "Rigidbody2D"}, {"type": "HingeJoint2D"}, {"type": "FirstRopeBone"},
                                       {"type": "LastRopeBone"}]}]})",
       "_startAttachment or a _hook"},
  };
  Content content;
  ObstacleWorld w;
  LoadProjectLayers();
  TemplateLibrary library(content.registry, w.loop);
  int index = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    // Gives bad_0 to bad_6, so the File() check below also proves that the error names this case's
    // template and not an earlier one.
    const std::string path = "prefabs/bad_" + std::to_string(index++) + ".json";
    // Loading stays outside the try block: these templates must build without error, and only the
    // obstacle check may refuse them.
    GameObject& root = library.LoadText(path, k.json);
    try {
      Tarvix::CheckObstacleTree(root, path, "/levels/0");
      // Reached only when the check did not throw; the failure is not fatal, so later cases still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), path);
      EXPECT_EQ(e.JsonPath(), "/levels/0");
      // Matches part of the text, so the message may also name the object or be worded differently
      // around the rule.
      EXPECT_NE(e.Detail().find(k.message), std::string::npos) << e.Detail();
    }
  }
}

}  // namespace
}  // namespace obstacles_test
