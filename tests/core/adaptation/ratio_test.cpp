// Aspect-ratio adaptation: which components the handler drives and when, the
// camera's two framings, the spreading of side elements, and the same scene
// loaded from content on the screens players have.

#include "core/adaptation/adaptation_components.h"
#include "core/adaptation/ratio_components.h"
#include "core/adaptation/ratio_handler.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/registration.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Vec3;
using engine::log::Level;
using engine::platform::Device;

// Writes what the handler asks of it into a shared journal.
struct Probe final : Core::RatioComponent {
  // Not owned. It must be set before the handler calls Initialize or UpdateState, since both write
  // through it unchecked.
  std::vector<std::string>* journal = nullptr;
  void Initialize() override { journal->push_back("init " + GetGameObject().Name()); }
  void UpdateState(float coefficient) override {
    journal->push_back("update " + GetGameObject().Name() + " " + std::to_string(coefficient));
  }
};

// The simulated screen belongs to Device, not to the fixture, so it is reset on both sides of a
// test; otherwise a size set in one test would carry into the next.
struct HandlerFixture : ::testing::Test {
  HandlerFixture() { Device::Reset(); }
  ~HandlerFixture() override { Device::Reset(); }

  // The order of these members matters: the scene is created from the loop and the root from the
  // scene, and initialisation follows declaration order.
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Level");
  // Built inactive so that the handler's fields are set before it is created.
  engine::GameObject& root = [this]() -> engine::GameObject& {
    auto& r = scene.CreateObject("Root");
    r.SetActive(false);
    return r;
  }();
  std::vector<std::string> journal;

  Probe& AddProbe(const std::string& name, engine::GameObject* parent) {
    // The journal pointer is filled in only after AddComponent returns. That is early enough
    // because Initialize waits for the handler, which is created when the root is activated.
    auto& probe = scene.CreateObject(name, parent).AddComponent<Probe>();
    probe.journal = &journal;
    return probe;
  }
  // Call this before the root is activated, so that the setters run ahead of the handler's
  // creation. Either pointer may be null: the tests below leave out the parent, the camera or
  // both.
  Core::RatioHandler& AddHandler(engine::GameObject* parent, Core::RatioComponent* camera, float origin) {
    auto& handler = scene.CreateObject("Handler", &root).AddComponent<Core::RatioHandler>();
    handler.SetRatioComponentsParent(parent);
    handler.SetCameraRatio(camera);
    handler.SetOriginRatio(origin);
    return handler;
  }
};

TEST_F(HandlerFixture, CollectsDepthFirstWithInactiveOnesAndTheCameraLastThenAppliesAtCreation) {
  Device::SetScreenSize(1500, 1000);
  auto& level = scene.CreateObject("Level", &root);
  auto& a = AddProbe("A", &level);
  AddProbe("A1", &a.GetGameObject());
  auto& b = AddProbe("B", &level);
  // B1 stays active itself but sits under an inactive parent, so the walk has to pass through B to
  // find it.
  b.GetGameObject().SetActive(false);
  AddProbe("B1", &b.GetGameObject());
  Probe& camera = AddProbe("Camera", &root);  // outside the parent: only as the camera component
  AddHandler(&level, &camera, 1.0f);

  // Activation creates the handler, and the whole first pass happens inside this call: the journal
  // is compared without running a frame.
  root.SetActive(true);
  // The coefficient is the screen's ratio over the origin ratio: 1500 / 1000 / 1.0 = 1.5. It is
  // formatted with to_string as in Probe, so the texts match exactly.
  const std::string c = " " + std::to_string(1.5f);
  // Every Initialize comes before the first UpdateState, so no component sees a coefficient while
  // another is still unprepared.
  EXPECT_EQ(journal, (std::vector<std::string>{"init A", "init A1", "init B", "init B1", "init Camera",
                                               "update A" + c, "update A1" + c, "update B" + c,
                                               "update B1" + c, "update Camera" + c}));
}

TEST_F(HandlerFixture, OnlyAChangeOfMoreThanAHundredthReachesTheComponentsInTheFrameItIsSeen) {
  // 1010 / 1000 is 0.01 from 1.0 as a designer reads it; in single precision
  // it lands a hair inside the reserve, as every such screen pair does.
  struct Step {
    int width, height;
    bool applies;
  };
  // The steps build on each other, and each is measured from the last applied ratio, not the last
  // one seen. 1010 and 990 are both held back, so 1011 is still compared with 1.0; once it
  // applies, 1001 is compared with 1.011.
  const Step steps[] = {
      {1010, 1000, false},  // 0.01 from the last applied 1.0
      {990, 1000, false},   // 0.01 the other way
      {1011, 1000, true},   // beyond it
      {1001, 1000, false},  // 0.01 back from 1.011
      {1000, 1000, true},   // 0.011 back: applies
      {1000, 1000, false},  // unchanged
      {1000, 1500, true},   // a rotation to portrait
  };
  AddProbe("P", &root);
  auto& handler = AddHandler(&root, nullptr, 1.0f);
  // A square screen at activation makes 1.0 the first applied ratio, which is the starting point
  // the table counts from.
  Device::SetScreenSize(1000, 1000);
  root.SetActive(true);
  ASSERT_EQ(journal.size(), 2u);  // init, first update
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
    // Cleared at each step, so with a single probe the size is exactly the number of updates that
    // step caused.
    journal.clear();
    Device::SetScreenSize(step.width, step.height);
    const float ratio = static_cast<float>(step.width) / static_cast<float>(step.height);
    loop.RunFrames(1);
    EXPECT_EQ(journal.size(), step.applies ? 1u : 0u);
    if (step.applies) {
      EXPECT_FLOAT_EQ(handler.LastRatio(), ratio);
    }
  }
}

// The camera hangs under the inactive root and is fully set up by the constructor, before any test
// activates it. Nothing here calls Initialize: a test does so by hand or lets a handler do it.
struct CameraFixture : HandlerFixture {
  engine::GameObject& cameraObject = scene.CreateObject("Main Camera", &root);
  engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
  Core::CameraRatioComponent& ratio = cameraObject.AddComponent<Core::CameraRatioComponent>();

  CameraFixture() {
    cameraObject.GetTransform().SetPosition({2, 1, -10});
    camera.SetOrthographicSize(5);
    // The distant framing differs from the normal one in both size and height, so a switch that
    // changed only one of them would show.
    ratio.SetDistantFraming(7, {2, 2.5f, -10});
  }
};

TEST_F(CameraFixture, BelowTheBorderTheDistantFramingAppliesAndEverythingElseRestoresTheNormalOne) {
  struct Case {
    float coefficient;
    bool distant;
  };
  // The border 0.98 itself still counts as normal, while 0.9799 is already distant. The cases
  // alternate between the framings, so each switch is exercised from the other state, down to a
  // coefficient of zero.
  const Case cases[] = {{0.5f, true}, {0.98f, false}, {0.9799f, true}, {1.0f, false}, {0.0f, true}, {1.5f, false}};
  root.SetActive(true);
  // There is no handler in this test, so Initialize is called by hand. It records the camera's
  // current size and position as the normal framing and therefore has to precede the first
  // UpdateState.
  ratio.Initialize();
  EXPECT_EQ(ratio.NormalSize(), 5.0f);
  EXPECT_EQ(ratio.NormalPosition(), Vec3(2, 1, -10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coefficient);
    ratio.UpdateState(c.coefficient);
    EXPECT_EQ(camera.OrthographicSize(), c.distant ? 7.0f : 5.0f);
    EXPECT_EQ(cameraObject.GetTransform().Position(), c.distant ? Vec3(2, 2.5f, -10) : Vec3(2, 1, -10));
  }
}

TEST_F(CameraFixture, AFitWidthGrowsTheDistantFramingOnlyWhereItWouldCutTheSides) {
  struct Case {
    int width, height;
    float size;  // the distant size 7 shows 7 x aspect each side; 10 must show
  };
  // The expected size is the larger of 7 and 10 / aspect. At 1440 x 1080 the aspect is 1.333, so
  // 10 / 1.333 = 7.5; at 1600 x 1000 size 7 already shows 11.2 each side and is kept.
  const Case cases[] = {{1440, 1080, 7.5f}, {1000, 1000, 10.0f}, {1080, 2340, 21.6667f}, {1600, 1000, 7.0f}};
  ratio.SetDistantFraming(7, {2, 2.5f, -10}, 10.0f);
  root.SetActive(true);
  ratio.Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Device::SetScreenSize(c.width, c.height);
    // The coefficient is fixed at 0.5 to force the distant framing; the screen size set above
    // supplies only the aspect for the width fit.
    ratio.UpdateState(0.5f);
    EXPECT_NEAR(camera.OrthographicSize(), c.size, 1e-3f);
    EXPECT_EQ(cameraObject.GetTransform().Position(), Vec3(2, 2.5f, -10)) << "the distant centre stays";
    EXPECT_GE(camera.HalfExtents({c.width, c.height}).x, 10.0f - 1e-3f);
  }
  // The screen is still 1600 x 1000 from the last case, where size 5 shows only 8 each side. That
  // is less than the fit width of 10, yet the size stays 5.
  ratio.UpdateState(1.0f);
  EXPECT_EQ(camera.OrthographicSize(), 5.0f) << "the normal framing never grows";
}

TEST_F(CameraFixture, ACameraComponentListedTwiceIsInitialisedAndUpdatedTwiceWithTheSameResult) {
  // The camera object is a child of the root, so passing the root as parent collects its component
  // once, and naming it as the camera adds it again.
  auto& handler = AddHandler(&root, &ratio, Core::RatioHandler::kDefaultOriginRatio);
  Device::SetScreenSize(1440, 1080);
  root.SetActive(true);
  ASSERT_EQ(handler.RatioComponents().size(), 2u);
  EXPECT_TRUE(handler.RatioComponents()[0] == handler.RatioComponents()[1]);
  EXPECT_EQ(camera.OrthographicSize(), 7.0f);
  // The second Initialize ran before any update, so the normal framing is the authored one.
  Device::SetScreenSize(1920, 1080);
  // 1920 / 1080 is close to the default origin ratio, so the coefficient is back above 0.98. Had
  // an Initialize run after an update, it would have recorded size 7 as normal and this step could
  // not return to 5.
  loop.RunFrames(1);
  EXPECT_EQ(camera.OrthographicSize(), 5.0f);
  EXPECT_EQ(cameraObject.GetTransform().Position(), Vec3(2, 1, -10));
}

TEST_F(CameraFixture, ACameraComponentWithoutACameraReportsItOnceAndLeavesTheObjectAlone) {
  auto& bare = scene.CreateObject("NoCamera", &root);
  bare.GetTransform().SetPosition({4, 4, 4});
  auto& lonely = bare.AddComponent<Core::CameraRatioComponent>();
  lonely.SetDistantFraming(7, {0, 0, 0});
  AddHandler(nullptr, &lonely, 1.78f);
  // Both this screen and the square one below give coefficients under 0.98 (1.333 / 1.78 = 0.75),
  // so the distant framing is due twice. The object would move to the origin if it were applied,
  // and a second error would appear if each update reported.
  Device::SetScreenSize(1440, 1080);
  engine::log::LogCapture log;
  root.SetActive(true);
  Device::SetScreenSize(1000, 1000);
  loop.RunFrames(1);
  EXPECT_EQ(log.Texts(Level::Error).size(), 1u);
  EXPECT_EQ(bare.GetTransform().Position(), Vec3(4, 4, 4));
}

TEST_F(HandlerFixture, ALayoutRatioThatIsNotPositiveIsReportedAndTheDefaultUsed) {
  // The origin ratio divides the screen's ratio, so zero cannot be used. With no parent and no
  // camera, the handler has nothing to drive and the bad value is the only thing to report.
  auto& handler = AddHandler(nullptr, nullptr, 0.0f);
  engine::log::LogCapture log;
  root.SetActive(true);
  ASSERT_EQ(log.Texts(Level::Error).size(), 1u);
  EXPECT_NE(log.Texts(Level::Error)[0].find("_originRatio"), std::string::npos);
  EXPECT_EQ(handler.OriginRatio(), Core::RatioHandler::kDefaultOriginRatio);
}

TEST(HorizontalRatio, SpreadsOnlyAboveTheBorderKeepsYAndAlwaysSetsZToZero) {
  struct Case {
    float x, offset, coefficient, expectedX;
  };
  // The expected x is worked out from the recorded one: 3 x (2 x 1.5) = 9, and -4 x (1 x 1.25) =
  // -5. At 1.2 exactly the offset plays no part.
  const Case cases[] = {
      {3, 2, 1.2f, 3},                // at the border: the recorded x
      {3, 2, 1.0f, 3},                // the layout's own screen
      {3, 2, 0.75f, 3},               // narrower: never pulled in
      {3, 2, 1.5f, 3 * (2 * 1.5f)},   // above: x x (offset x coefficient)
      {-4, 1, 1.25f, -4 * 1.25f},     // the left side spreads left
      {0, 5, 2.0f, 0},                // an element at the centre never moves
  };
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coefficient);
    auto& object = scene.CreateObject("Side");
    object.GetTransform().SetLocalPosition({c.x, 1.5f, 4});
    auto& horizontal = object.AddComponent<Core::HorizontalRatioComponent>();
    horizontal.SetOffset(c.offset);
    // Records x = c.x while the object is still where it was authored; every later update starts
    // from that value.
    horizontal.Initialize();
    horizontal.UpdateState(c.coefficient);
    EXPECT_EQ(object.GetTransform().LocalPosition(), Vec3(c.expectedX, 1.5f, 0));
    // Returning to the layout's ratio must give the recorded x again, which fails if an update
    // scales the current position instead.
    horizontal.UpdateState(1.0f);  // and back
    EXPECT_EQ(object.GetTransform().LocalPosition(), Vec3(c.x, 1.5f, 0));
  }
}

// A level as content authors it: the camera with its distant framing, two
// side walls that spread, and the handler naming both.
constexpr const char* kLevelScene = R"({
  "name": "Adaptation",
  "objects": [
    {"name": "Main Camera", "transform": {"position": [0, 0, -10]},
     "components": [{"type": "Camera", "orthographicSize": 5},
                    {"type": "CameraRatioComponent", "_distantSize": 6.8, "_distantPosition": [0, 1.5, -10]}]},
    {"name": "Sides", "children": [
      {"name": "Left", "transform": {"position": [-8, 0, 2]},
       "components": [{"type": "HorizontalRatioComponent"}]},
      {"name": "Right", "active": false, "transform": {"position": [8, 0, 2]},
       "components": [{"type": "HorizontalRatioComponent", "_offset": 0.9}]}]},
    {"name": "Ratio", "components": [{"type": "RatioHandler", "_ratioComponentsParent": "Sides",
      "_cameraRatio": {"path": "Main Camera", "component": "CameraRatioComponent"}}]}
  ]
})";

TEST(RatioContent, TheAuthoredLevelTakesTheRightFramingOnEachScreen) {
  struct Screen {
    int width, height;
    float cameraSize, cameraY, leftX, rightX;
  };
  // Neither the handler nor the left wall sets its number in the scene text, so these expectations
  // also rest on the defaults: an origin ratio of 1.78 and an offset of 1. The left wall lands at
  // about -9.74 and the right one, with 0.9, at about 8.76.
  const float wide = (2340.0f / 1080.0f) / 1.78f;  // 1.217: just above the border
  const Screen screens[] = {
      {1920, 1080, 5, 0, -8, 8},                             // the layout's own screen
      {1440, 1080, 6.8f, 1.5f, -8, 8},                       // 4:3 pulls the camera back
      {1080, 2280, 6.8f, 1.5f, -8, 8},                       // and so does portrait
      {2000, 1080, 5, 0, -8, 8},                             // slightly wider: normal
      {2340, 1080, 5, 0, -8 * (1 * wide), 8 * (0.9f * wide)},  // a long phone spreads the sides
  };
  // The component types must be registered before a scene is loaded, because the text names them
  // by type. One registry serves all screens, while the loop, library and scene are built anew for
  // each.
  engine::Registry registry;
  engine::RegisterRenderComponents(registry);
  Core::RegisterAdaptationComponents(registry);
  for (const Screen& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    // Set before the scene is activated, so the handler's first pass already sees this screen.
    Device::SetScreenSize(s.width, s.height);
    engine::Loop loop;
    engine::TemplateLibrary library(registry, loop);
    engine::LoadedScene loaded = engine::LoadSceneText(library, "scenes/Adaptation.json", kLevelScene);
    loaded.Activate();
    loop.RunFrames(1);
    engine::Scene& scene = loaded.GetScene();
    engine::GameObject* camera = scene.Find("Main Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->GetComponent<engine::Camera>()->OrthographicSize(), s.cameraSize);
    EXPECT_FLOAT_EQ(camera->GetTransform().Position().y, s.cameraY);
    engine::GameObject& sides = *scene.Find("Sides");
    EXPECT_FLOAT_EQ(sides.FindChild("Left")->GetTransform().LocalPosition().x, s.leftX);
    // The right wall is authored inactive and still has to spread, so that it is in place if it is
    // switched on later.
    EXPECT_FLOAT_EQ(sides.FindChild("Right")->GetTransform().LocalPosition().x, s.rightX);
    // The wall is authored at z 2, and z becomes 0 even on the screens where x does not move.
    EXPECT_EQ(sides.FindChild("Left")->GetTransform().LocalPosition().z, 0.0f);
  }
  // This test has no fixture, so the simulated screen is put back by hand.
  Device::Reset();
}

}  // namespace
