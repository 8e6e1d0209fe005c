// The skeleton runtime: track completion, IK mix, utility bones, root motion,
// slot visibility, animator-driven skeletons, shipped assets and a rendered strip.

#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton_component.h"
#include "engine/core/loop.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/sdl_renderer.h"
#include "engine/platform/device.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/mesh_graphic.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using engine::SkeletonRenderer;
using engine::SkeletonUtilityBone;
using engine::Vec2;

// A leg: root -> hip -> thigh (down) -> shin, bent by IK toward "foot".
constexpr const char* kLeg = R"({
  "name": "leg",
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "y": 2},
    {"name": "thigh", "parent": "hip", "rotation": -90, "length": 1},
    {"name": "shin", "parent": "thigh", "x": 1, "length": 1},
    {"name": "foot", "parent": "root", "x": 1, "y": 0.5}
  ],
  "slots": [{"name": "body", "bone": "hip", "attachments": [{"name": "b", "shape": "box"}]}],
  "ik": [{"name": "knee", "bones": ["thigh", "shin"], "target": "foot", "mix": 1}],
  "animations": [
    {"name": "walk", "duration": 1, "bones": {
      "root": {"translate": [[0, 0, 0], [1, 2, 0]]},
      "thigh": {"rotate": [[0, 0], [1, 40]]}}},
    {"name": "wave", "duration": 0.5, "bones": {"hip": {"rotate": [[0, 0], [0.5, 20]]}}},
    {"name": "blink", "duration": 0.5, "slots": {"body": {"visible": [[0, true], [0.25, false]]}}}
  ]
})";

// The object is created inactive and its skeleton is loaded from kLeg, so a test can set tracks,
// add components and change constraints before SetActive(true) starts things. The two pointers
// refer to objects that live in the scene and are not owned here.
class SkeletonTest : public ::testing::Test {
 protected:
  SkeletonTest() {
    object_ = &scene_.CreateObject("Monster");
    object_->SetActive(false);
    skeleton_ = &object_->AddComponent<SkeletonRenderer>();
    skeleton_->SetSkeletonData(engine::ParseSkeletonData(kLeg, "leg.json"));
  }
  engine::Skeleton& Skel() { return skeleton_->GetSkeleton(); }
  engine::AnimationState& State() { return skeleton_->GetAnimationState(); }
  const engine::Bone& BoneNamed(const char* name) { return *Skel().FindBone(name); }
  // World a and c are read as the bone's x axis in the skeleton's frame, so scaling them by the
  // length gives the bone's far end. An unrotated bone has the axis (1, 0), which puts its tip
  // straight to the right of its origin.
  Vec2 Tip(const char* bone, float length) {
    const auto& b = BoneNamed(bone);
    return b.WorldPosition() + Vec2{b.world.a, b.world.c} * length;
  }

  // Declared before scene_, whose initializer calls CreateScene on it; members are initialized in
  // declaration order.
  engine::Loop loop_;
  engine::Scene& scene_ = loop_.CreateScene("test");
  engine::GameObject* object_;
  SkeletonRenderer* skeleton_;
};

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(SkeletonTest, CompletionFiresOncePerLoopAndOnceForAOneShot) {
  struct Case {
    const char* animation;
    bool loop;
    int frames;
    int completions;
  };
  // Both rounds use the same skeleton and the same track, so wave replaces a walk that is still
  // looping.
  for (const Case c : {Case{"walk", true, 210, 3}, Case{"wave", false, 120, 1}}) {
    SCOPED_TRACE(c.animation);
    // The listeners capture these counters by reference, and the counters live for one round of
    // the loop.
    int entryCount = 0, stateCount = 0;
    auto entry = State().SetAnimation(0, c.animation, c.loop);
    entry->Complete.Add([&](engine::TrackEntry&) { ++entryCount; });
    const auto id = State().Complete.Add([&](engine::TrackEntry&) { ++stateCount; });
    object_->SetActive(true);
    loop_.RunFrames(c.frames);  // 3.5 s and 2 s
    EXPECT_EQ(entryCount, c.completions);
    EXPECT_EQ(stateCount, c.completions);
    // Holds for the looping entry too: having finished at least one loop is enough, even though it
    // goes on playing.
    EXPECT_TRUE(entry->IsComplete());
    // The state outlives the round. If this listener stayed, the next round's completion would
    // write to a counter that is gone.
    State().Complete.Remove(id);
  }
}

// The listener replaces the very entry whose completion is being reported, so the state has to
// cope with its track changing in the middle of the callback.
TEST_F(SkeletonTest, CompletionListenerMaySwitchTheTrack) {
  // An entrance played once, then an idle loop set from the state's completion.
  int completions = 0;
  // Track 1 is used while track 0 stays empty, so a higher track has to play without one below it.
  State().SetAnimation(1, "wave", false);
  State().Complete.Add([&](engine::TrackEntry& e) {
    ++completions;
    // The name check keeps the walk going. Without it, each completed walk loop would set the walk
    // again from its start.
    if (e.Animation().name == "wave") State().SetAnimation(1, "walk", true);
  });
  object_->SetActive(true);
  loop_.RunFrames(156);  // 2.6 s: wave ends at 0.5, walk loops end at 1.5 and 2.5
  // An assertion, not an expectation, because the next line dereferences the entry.
  ASSERT_NE(State().GetCurrent(1), nullptr);
  EXPECT_EQ(State().GetCurrent(1)->Animation().name, "walk");
  EXPECT_EQ(completions, 3);
}

TEST_F(SkeletonTest, UnknownAnimationIsRefusedByName) {
  try {
    State().SetAnimation(0, "jmup", true);
    // FAIL returns from the test, so reaching it means SetAnimation accepted the misspelt name.
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "skeleton 'leg' has no animation 'jmup'");
  }
}

// The hip is at (0, 2) and the foot at (1, 0.5), about 1.80 apart. Thigh and shin together are 2
// long, so the solver can put the tip exactly on the target.
TEST_F(SkeletonTest, IkMixZeroLeavesTheBonesToTheAnimation) {
  object_->SetActive(true);
  State().SetAnimation(0, "wave", false);
  loop_.RunFrames(1);
  // Fully mixed, the shin's tip reaches the foot (it is within reach).
  EXPECT_LT(Distance(Tip("shin", 1), BoneNamed("foot").WorldPosition()), 1e-3f);

  // The constraint is changed in place, and the next frame's pose is solved with the new mix. The
  // animation does not put the mix back.
  skeleton_->FindIkConstraint("knee")->mix = 0;
  loop_.RunFrames(1);
  // Straight down from the hip, as the setup pose and the animation say.
  EXPECT_NEAR(BoneNamed("thigh").WorldRotation(), -90 + BoneNamed("hip").rotation, 1e-3f);
  // Wave is turning the hip meanwhile, so the expected point is taken from the hip's current
  // rotation: two units of straight leg, turned by that angle.
  EXPECT_LT(Distance(Tip("shin", 1), BoneNamed("hip").WorldPosition() + engine::Rotate({0, -2}, BoneNamed("hip").rotation)),
            1e-3f);
  // An unknown constraint gives null, whereas an unknown animation throws.
  EXPECT_EQ(skeleton_->FindIkConstraint("nope"), nullptr);
}

TEST_F(SkeletonTest, UtilityBoneFollowsAndOverrides) {
  // With IK off, the leg hangs rigidly from the hip, so moving the hip carries the shin along and
  // the follower's expected pose depends on the override alone.
  skeleton_->FindIkConstraint("knee")->mix = 0;
  object_->GetTransform().SetPosition({5, 1, 0});
  // Turning the object separates world angles from skeleton angles: a node at 120 degrees in the
  // world stands for a bone at 30.
  object_->GetTransform().SetRotation(90);
  // This node keeps the component's default mode, which the last checks expect to be following.
  auto& follower = object_->CreateChild("KneeNode").AddComponent<SkeletonUtilityBone>();
  follower.boneName = "shin";
  auto& driver = object_->CreateChild("HipNode");
  auto& hip = driver.AddComponent<SkeletonUtilityBone>();
  hip.boneName = "hip";
  hip.mode = SkeletonUtilityBone::Mode::Override;
  // Position and rotation are set in the world although the node is a child of the turned object,
  // so the component has to convert them into the skeleton's frame.
  driver.GetTransform().SetPosition({2, 3, 0});
  driver.GetTransform().SetRotation(90 + 30);
  object_->SetActive(true);
  loop_.RunFrames(1);

  // Override: the hip sits where its node is, turned as it is (in the skeleton's frame).
  const engine::Affine2D toWorld = skeleton_->SkeletonToWorld();
  // Bone poses are kept in the skeleton's frame, so they go through SkeletonToWorld before being
  // compared with a node's world position.
  const engine::Vec3 hipWorld = toWorld.Apply({BoneNamed("hip").world.tx, BoneNamed("hip").world.ty, 0});
  EXPECT_NEAR(hipWorld.x, 2, 1e-4f);
  EXPECT_NEAR(hipWorld.y, 3, 1e-4f);
  EXPECT_NEAR(BoneNamed("hip").WorldRotation(), 30, 1e-3f);

  // Follow: the knee node takes the shin's (moved) pose in the world.
  const auto& shin = BoneNamed("shin");
  const engine::Vec3 shinWorld = toWorld.Apply({shin.world.tx, shin.world.ty, 0});
  const engine::Vec3 node = follower.GetTransform().Position();
  EXPECT_NEAR(node.x, shinWorld.x, 1e-4f);
  EXPECT_NEAR(node.y, shinWorld.y, 1e-4f);
  // The thigh's setup rotation of -90 under a hip at 30 gives the shin -60, so the node should
  // read 90 - 60 = 30 degrees in the world.
  EXPECT_NEAR(follower.GetTransform().Rotation(), 90 + shin.WorldRotation(), 1e-3f);
}

// Walk carries the root from 0 to 2 and then jumps back. After 1.5 s the object must have gained 2
// + 1 = 3 units across the wrap while the root stays at 0. With the component disabled, the root
// itself shows the half-finished second loop, at 1.
TEST_F(SkeletonTest, RootMotionMovesTheObjectInsteadOfTheRoot) {
  struct Case {
    bool enabled;
    float objectX;  // after 1.5 s of a loop that walks 2 units per second
    float rootX;
  };
  for (const Case c : {Case{true, 3.0f, 0.0f}, Case{false, 0.0f, 1.0f}}) {
    SCOPED_TRACE(c.enabled);
    // The first round leaves the object at x = 3, so it is put back before the distance is
    // measured again.
    object_->GetTransform().SetPosition({0, 0, 0});
    auto& motion = object_->AddComponent<engine::SkeletonRootMotion>();
    motion.SetEnabled(c.enabled);
    // Setting the animation anew restarts the walk at time 0; otherwise the second round would
    // begin halfway through a loop.
    State().SetAnimation(0, "walk", true);
    object_->SetActive(true);
    loop_.RunFrames(90);
    EXPECT_NEAR(object_->GetTransform().Position().x, c.objectX, 1e-3f);
    EXPECT_NEAR(BoneNamed("root").x, c.rootX, 1e-3f);
    // Removed and flushed before the next round adds its own component, so that two of them never
    // act on one object. Zero frames are run, so the walk does not advance meanwhile.
    engine::Destroy(motion);
    loop_.RunFrames(0);
    loop_.FlushDestroys();
  }
}

// Blink hides the slot from 0.25 s on. Six frames reach 0.1 s, when the box still shows, and
// twelve more reach 0.3 s.
TEST_F(SkeletonTest, SlotVisibilityShapesTheMesh) {
  auto& renderer = object_->AddComponent<engine::MeshRenderer>();
  object_->SetActive(true);
  State().SetAnimation(0, "blink", false);
  loop_.RunFrames(6);
  EXPECT_EQ(renderer.CurrentMesh(), skeleton_->GetMesh());  // the renderer draws the skeleton's mesh
  // A box is two triangles, hence six indices.
  EXPECT_EQ(skeleton_->GetPoseMesh().indices.size(), 6u);   // one box
  loop_.RunFrames(12);                                      // past 0.25 s
  // A hidden slot leaves an empty mesh rather than none, so readers can still use the reference.
  EXPECT_TRUE(skeleton_->GetPoseMesh().indices.empty());
}

// Frames nobody draws build no mesh; a reader gets the latest pose, built
// once however often it asks, and again only after the pose moved.
TEST_F(SkeletonTest, MeshIsBuiltWhenReadAndOnlyAfterThePoseMoved) {
  // The renderer is there, but the test creates no camera. Thirty frames of moving bones must
  // therefore leave the build count at 0.
  object_->AddComponent<engine::MeshRenderer>();
  object_->SetActive(true);
  State().SetAnimation(0, "walk", true);
  loop_.RunFrames(30);
  EXPECT_EQ(skeleton_->MeshBuilds(), 0u);

  // Reading the pose mesh is what triggers a build, so each call to this helper counts as one
  // reader. The average of the box's corners is its middle, which lies on the hip because the
  // attachment has no offset. The division needs a mesh with vertices.
  auto centre = [&] {
    const engine::Mesh& mesh = skeleton_->GetPoseMesh();
    Vec2 sum{0, 0};
    for (const auto& v : mesh.vertices) sum += v.position;
    return sum / static_cast<float>(mesh.vertices.size());
  };
  const Vec2 hip = BoneNamed("hip").WorldPosition();
  const Vec2 first = centre();
  EXPECT_NEAR(Distance(first, hip), 0.0f, 1e-4f);  // the box sits on the hip of this frame
  // A second read of the same pose; the count below must still be 1.
  centre();
  EXPECT_EQ(skeleton_->MeshBuilds(), 1u);

  // Fifteen frames are a quarter of a second, in which the walk carries the root, and the hip with
  // it, half a unit.
  loop_.RunFrames(15);
  const Vec2 later = centre();
  EXPECT_GT(Distance(later, first), 0.1f);  // the walk moved the root
  EXPECT_NEAR(Distance(later, BoneNamed("hip").WorldPosition()), 0.0f, 1e-4f);
  EXPECT_EQ(skeleton_->MeshBuilds(), 2u);

  object_->SetActive(false);  // a disabled skeleton keeps its pose: nothing to rebuild
  loop_.RunFrames(5);
  centre();
  EXPECT_EQ(skeleton_->MeshBuilds(), 2u);
}

// Nothing here calls SetAnimation. The controller's first state starts the walk on track 0, and
// its states then choose what that track plays.
TEST_F(SkeletonTest, AnimatorStatesPlaySkeletonAnimations) {
  auto& animator = object_->AddComponent<engine::Animator>();
  animator.SetController(engine::ParseAnimatorController(R"({"parameters": [{"name": "wave", "type": "trigger"}],
      "layers": [{"states": [{"name": "walk", "skeletonAnimation": "walk", "loop": true},
                             {"name": "wave", "skeletonAnimation": "wave"}],
                  "transitions": [{"from": "walk", "to": "wave", "conditions": [{"parameter": "wave"}]}]}]})",
                                                         "leg.controller.json"));
  object_->SetActive(true);
  loop_.RunFrames(3);
  ASSERT_NE(State().GetCurrent(0), nullptr);
  EXPECT_EQ(State().GetCurrent(0)->Animation().name, "walk");
  // The trigger is consumed by the animator's next update, so one frame is enough to switch the
  // track.
  animator.SetTrigger("wave");
  loop_.RunFrames(1);
  EXPECT_EQ(State().GetCurrent(0)->Animation().name, "wave");
  EXPECT_FLOAT_EQ(animator.GetCurrentAnimatorStateInfo(0).length, 0.5f);  // the skeleton animation's
  animator.SetEnabled(false);  // freezes the skeleton too
  // Read after the animator is disabled, while the skeleton component itself stays enabled. Ten
  // further frames must not add to the track time.
  const float t = State().GetCurrent(0)->TrackTime();
  loop_.RunFrames(10);
  EXPECT_FLOAT_EQ(State().GetCurrent(0)->TrackTime(), t);
}

// Each case breaks one rule of the format, and the error must point at the offending element by
// its path, with indices counted from zero: /bones/1 is the second bone.
TEST(SkeletonLoading, BadContentNamesPathAndExpectation) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The rules covered are that parents come before their children, that there is a single root,
  // that an IK pair is parent and child, that timeline names are known, and that a polygon has
  // three points.
  const Case cases[] = {
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})", "leg.json: /bones/1/parent: expected the name of an earlier bone"},
      {R"({"bones": [{"name": "a"}, {"name": "b"}]})", "/bones/1: expected a parent"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "a"}, {"name": "c", "parent": "a"}],
          "ik": [{"name": "k", "bones": ["b", "c"], "target": "a"}]})", "/ik/0/bones/1: expected a child of the first bone"},
      {R"({"bones": [{"name": "a"}], "animations": [{"name": "x", "bones": {"a": {"spin": [[0, 1]]}}}]})",
       "/animations/0/bones/a/spin: expected a timeline named rotate, translate or scale"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachments": [{"name": "p",
          "shape": "polygon", "points": [[0, 0], [1, 0]]}]}]})", "/slots/0/attachments/0/points: expected at least three points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      engine::ParseSkeletonData(c.json, "leg.json");
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "loaded";
    } catch (const engine::AnimAssetError& e) {
      // Searched as a substring, because most of the expected texts leave out the file name that
      // comes first in the message.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnimContent, EveryShippedAssetLoads) {
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(engine::AnimContentFolder())) {
    // The loaders take paths relative to the content folder. The generic form uses forward slashes
    // on every platform.
    const std::string rel = std::filesystem::relative(entry.path(), engine::AnimContentFolder()).generic_string();
    SCOPED_TRACE(rel);
    if (rel.ends_with(".controller.json")) {
      EXPECT_NO_THROW(engine::LoadAnimatorController(rel));
      ++checked;
    } else if (rel.ends_with(".skeleton.json")) {
      EXPECT_NO_THROW(engine::LoadSkeletonData(rel));
      ++checked;
    }
  }
  // Without this, an empty folder or changed file endings would let the test pass without loading
  // anything.
  EXPECT_GT(checked, 0);
}

// Renders the walker walking, six frames a sixth of a second apart, into one
// strip: anim_walker_strip.png in the working folder.
TEST(SkeletonScreenshot, WalkerStrip) {
  constexpr int kSize = 200, kFrames = 6;
  engine::Loop loop;
  auto& scene = loop.CreateScene("strip");
  auto& render = loop.System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(kSize, kSize));
  auto& cam = scene.CreateObject("Camera");
  cam.GetTransform().SetPosition({0, 1.15f, -10});
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.SetOrthographicSize(1.3f);
  camera.SetBackgroundColor({0.93f, 0.95f, 0.98f, 1});

  auto& walker = scene.CreateObject("Walker");
  // Kept inactive until the data, the starting animation and the controller are named, so the
  // components start with all of them set.
  walker.SetActive(false);
  auto& skeleton = walker.AddComponent<SkeletonRenderer>();
  skeleton.skeletonData = "walker.skeleton.json";
  skeleton.startingAnimation = "walk";
  walker.AddComponent<engine::MeshRenderer>();
  auto& animator = walker.AddComponent<engine::Animator>();
  animator.controller = "walker.controller.json";
  walker.SetActive(true);

  std::vector<std::uint32_t> strip(static_cast<std::size_t>(kSize * kFrames * kSize));
  std::vector<std::uint32_t> previous;
  for (int f = 0; f < kFrames; ++f) {
    // Set before the fourth picture's frames run, so the trigger can affect the last three
    // pictures.
    if (f == 3) animator.SetTrigger("wave");
    loop.RunFrames(10);
    const std::vector<std::uint32_t> pixels = render.Backend()->ReadPixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize));
    // The previous picture is empty in the first round, so that comparison holds trivially; from
    // the second on, it shows that the pose changed.
    EXPECT_NE(pixels, previous) << "frame " << f << " did not move";
    // A strip row is 1200 pixels wide, so each picture is copied row by row. Row 1 of picture 2
    // goes from offset 200 to 1200 + 400 = 1600.
    for (int y = 0; y < kSize; ++y)
      std::copy_n(pixels.begin() + y * kSize, kSize, strip.begin() + (y * kSize * kFrames + f * kSize));
    previous = pixels;
  }
  // The strip goes out through a second headless renderer, as one texture.
  auto out = engine::CreateHeadlessRenderer(kSize * kFrames, kSize);
  auto texture = out->CreateTexture(kSize * kFrames, kSize, strip);
  out->BeginFrame(engine::Color::White());
  // The quad is given by a corner and two edges as large as the texture, one texel to a pixel.
  out->DrawTextureQuad(*texture, {0, 0}, {kSize * kFrames, 0}, {0, kSize});
  out->EndFrame();
  EXPECT_TRUE(out->SaveScreenshot("anim_walker_strip.png"));
}

// The same walker in a canvas: the skeleton graphic brings its own mesh
// graphic, and the canvas draws it where its element stands.
TEST(SkeletonScreenshot, SkeletonGraphicDrawsInACanvas) {
  constexpr int kWidth = 192, kHeight = 108;
  // The screen size is global to the process. It is set before the canvas exists and reset at the
  // end, so that later tests do not inherit it.
  engine::platform::Device::SetScreenSize(kWidth, kHeight);
  engine::Loop loop;
  auto& scene = loop.CreateScene("ui");
  auto& render = loop.System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(kWidth, kHeight));
  loop.System<engine::EventSystem>();
  auto& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  auto& title = scene.CreateObject("Title", &canvas);
  title.SetActive(false);
  engine::EnsureRectTransform(title).SetSizeDelta({400, 400});
  title.GetTransform().SetLocalScale({200, 200, 1});  // skeleton metres to canvas units
  auto& skeleton = title.AddComponent<engine::SkeletonGraphic>();
  skeleton.skeletonData = "walker.skeleton.json";
  skeleton.startingAnimation = "walk";
  title.SetActive(true);
  ASSERT_NE(title.GetComponent<engine::MeshGraphic>(), nullptr);
  loop.RunFrames(2);

  const std::vector<std::uint32_t> pixels = render.Backend()->ReadPixels();
  // The first pixel stands for the background, which relies on the walker not reaching that
  // corner.
  const std::uint32_t background = pixels.front();
  const long drawn = std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != background; });
  // The image has 192 x 108 = 20736 pixels, so the bound only asks that a visible figure was
  // drawn, not how it looks.
  EXPECT_GT(drawn, 200) << "the walker should cover a few hundred pixels";
  EXPECT_TRUE(render.Backend()->SaveScreenshot("anim_skeleton_graphic.png"));
  engine::platform::Device::Reset();
}

}  // namespace
