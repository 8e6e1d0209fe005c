// RectTransform layout inside parents of several sizes, the canvas's scaling
// to the screen, how moves of the element survive a relayout, and which
// changes make the canvas lay out again.

#include "engine/core/log.h"
#include "engine/render/text.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using engine::UiRect;
using engine::Vec2;
using ui_test::RectLayout;
using ui_test::UiFixture;

// Builds small canvas trees through UiFixture, forces a layout with canvas.Layout(), LayoutNow()
// or a run frame, and compares the resulting rectangles and positions with worked-out numbers.
// CanvasBounds and ExpectRect serve the tests of placement inside a parent, while DirtyTree gives
// the relayout tests a settled tree to disturb. Elements are described by a RectLayout whose unset
// fields mean a point anchor and pivot at the centre and no offset. The last test needs no canvas:
// it asks a Text for the size it would draw at and measures the string at that size.
UiRect CanvasBounds(engine::RectTransform& rect) {
  Vec2 c[4];
  rect.CanvasCorners(c);
  // Corner 0 is the lower left and corner 2 the upper right, so their difference is the size. This
  // holds for elements that are not rotated, as here.
  return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// The checks are non-fatal, so one bad rectangle reports all its wrong fields, with the case's
// name beside them, and the remaining cases still run.
void ExpectRect(const UiRect& actual, const UiRect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
  EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
  EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

struct LayoutCase {
  const char* name;
  Vec2 parentSize;
  RectLayout child;
  UiRect expected;  // in the parent's frame, origin at its lower-left corner
};

// An edge lands at the anchor's share of the parent, plus the position, less the pivot's share of
// the size. For the inset corner that is 400 - 10 - 80 = 310 and 300 - 20 - 40 = 240. Where the
// anchors span a range, the size is added to that span: 400 - 20 = 380 wide, and the centred pivot
// splits the missing 20 into a margin of 10 on either side.
TEST(RectTransformLayout, AnchorsPivotAndSizeInParentsOfSeveralSizes) {
  const LayoutCase cases[] = {
      {"pinned to the centre", {400, 300}, {.size = {100, 50}}, {150, 125, 100, 50}},
      {"pinned to the centre of a wide parent", {1000, 200}, {.size = {100, 50}}, {450, 75, 100, 50}},
      {"top-right corner, pivot on the corner, inset",
       {400, 300},
       {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {-10, -20}, .size = {80, 40}},
       {310, 240, 80, 40}},
      {"an anchor point inside the parent, top-left pivot",
       {400, 300},
       {.anchorMin = {0.25f, 0.75f}, .anchorMax = {0.25f, 0.75f}, .pivot = {0, 1}, .position = {5, 5}, .size = {50, 50}},
       {105, 180, 50, 50}},
      {"stretched over the whole parent", {400, 300}, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}},
       {0, 0, 400, 300}},
      {"stretched over a parent of another shape", {1000, 200}, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}},
       {0, 0, 1000, 200}},
      {"stretched with a margin of 10 and 20",
       {400, 300},
       {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-20, -40}},
       {10, 20, 380, 260}},
      {"stretched along the bottom, 60 high, 10 up",
       {400, 300},
       {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0}, .position = {0, 10}, .size = {0, 60}},
       {0, 10, 400, 60}},
      {"stretched over the right half with an off-centre pivot",
       {400, 300},
       {.anchorMin = {0.5f, 0}, .anchorMax = {1, 1}, .pivot = {0, 0}, .position = {0, 0}, .size = {0, 0}},
       {200, 0, 200, 300}},
      {"a parent of no size leaves only the size delta", {0, 0}, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {30, 40}},
       {-15, -20, 30, 40}},
  };
  for (const LayoutCase& c : cases) {
    UiFixture ui;
    // Pinning the parent's lower-left corner to the canvas's makes canvas coordinates equal the
    // parent's own, so CanvasBounds can be compared with the expected rectangle without a
    // conversion.
    auto& parent = ui.Element("Parent", nullptr,
                              {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {0, 0}, .size = c.parentSize});
    auto& child = ui.Element("Child", &parent, c.child);
    ui.canvas.Layout();
    ExpectRect(CanvasBounds(UiFixture::Rect(child)), c.expected, c.name);
  }
}

TEST(RectTransformLayout, SafeAreaAnchorsCoverTheSafeAreaWhateverTheCanvasScale) {
  // A 1080 x 2280 portrait phone whose safe area is y 102, 2076 high.
  const float matches[] = {0.0f, 0.5f, 1.0f};
  for (float match : matches) {
    UiFixture ui;
    engine::platform::Device::SetScreenSize(1080, 2280);
    ui.canvas.matchWidthOrHeight = match;
    // Anchors are fractions of the canvas, so the scale cancels out: 102 / 2280 of the height is
    // pixel 102 whichever match is used. The upper anchor is the safe area's top edge, 102 + 2076
    // = 2178. The zero size delta matters, since a delta in canvas units would cover a different
    // number of pixels at each match.
    auto& safe = ui.Element("Safe", nullptr, {.anchorMin = {0, 102.0f / 2280}, .anchorMax = {1, 2178.0f / 2280}, .size = {0, 0}});
    auto& inner = ui.Element("Inner", &safe,
                             {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {0, 0}, .size = {100, 100}});
    ui.canvas.Layout();
    ExpectRect(UiFixture::Rect(safe).ScreenRect(), {0, 102, 1080, 2076}, "safe area, match " + std::to_string(match));
    // A corner element hangs from the safe area's top-right corner, not the screen's.
    const UiRect corner = UiFixture::Rect(inner).ScreenRect();
    // The element's 100 units become a different number of pixels at each match, so the test
    // checks the corner it hangs from and leaves its size alone.
    EXPECT_NEAR(corner.x + corner.width, 1080, 0.05f);
    EXPECT_NEAR(corner.y + corner.height, 2178, 0.05f);
  }
}

// A match of 0 takes the ratio of the widths, 1 that of the heights, and 0.5 their geometric mean.
// With a reference of 1920 x 1080, a 2280 x 1080 screen gives 2280 / 1920 = 1.1875 by width, 1 by
// height and sqrt(1.1875 * 1) = 1.089725 halfway.
TEST(Canvas, ScalesTheReferenceResolutionToTheScreen) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  } cases[] = {
      {{1920, 1080}, 0.5f, 1.0f},       {{3840, 2160}, 0.5f, 2.0f},     {{960, 540}, 0.0f, 0.5f},
      {{2280, 1080}, 1.0f, 1.0f},       {{2280, 1080}, 0.0f, 1.1875f},  {{2280, 1080}, 0.5f, 1.089725f},
      {{1440, 1080}, 0.5f, 0.8660254f},
  };
  for (const Case& c : cases) {
    UiFixture ui;
    engine::platform::Device::SetScreenSize(int(c.screen.x), int(c.screen.y));
    ui.canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(ui.canvas.ScaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    // Size() is in canvas units, so multiplying by the scale must give back the screen's pixels on
    // both axes, even where the screen's shape differs from the reference.
    EXPECT_NEAR(ui.canvas.Size().x * c.scale, c.screen.x, 0.01f);
    EXPECT_NEAR(ui.canvas.Size().y * c.scale, c.screen.y, 0.01f);
  }
}

TEST(RectTransformLayout, AnchoredPositionSurvivesParentResizeAndDirectMoves) {
  UiFixture ui;
  auto& parent = ui.Element("Parent", nullptr, {.size = {400, 300}});
  auto& badge = ui.Element("Badge", &parent,
                           {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {-10, -10}, .size = {50, 50}});
  auto& rect = UiFixture::Rect(badge);
  ui.canvas.Layout();

  // A tween moving the Transform is taken over as a change of anchoredPosition.
  engine::Vec3 p = badge.GetTransform().LocalPosition();
  // The move goes to the Transform and not through the RectTransform. Lowering y by 30 must show
  // up as an anchored y of -10 - 30 = -40, or the next layout would put the badge back.
  badge.GetTransform().SetLocalPosition({p.x, p.y - 30, p.z});
  EXPECT_NEAR(rect.LocalPosition().y, p.y - 30, 1e-4f);
  ui.canvas.Layout();
  EXPECT_EQ(rect.AnchoredPosition(), Vec2(-10, -40));

  // Growing the parent keeps the badge at the same offset from its corner.
  UiFixture::Rect(parent).SetSizeDelta({600, 500});
  ui.canvas.Layout();
  const UiRect bounds = CanvasBounds(rect);
  const UiRect parentBounds = CanvasBounds(UiFixture::Rect(parent));
  // Both the original inset of 10 and the 40 that includes the direct move are measured from the
  // parent's new top-right corner.
  EXPECT_NEAR(parentBounds.x + parentBounds.width - (bounds.x + bounds.width), 10, 1e-3f);
  EXPECT_NEAR(parentBounds.y + parentBounds.height - (bounds.y + bounds.height), 40, 1e-3f);
}

// A small tree: a stretched panel with a corner badge holding a stretched
// label, and a hidden element inside the panel.
struct DirtyTree {
  // Members are initialised in the order they are declared, so ui must come before the elements it
  // creates, and a parent before its children.
  UiFixture ui;
  engine::GameObject& panel = ui.Element("Panel", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-200, -100}});
  engine::GameObject& badge = ui.Element(
      "Badge", &panel, {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {-10, -20}, .size = {80, 40}});
  engine::GameObject& label = ui.Element("Label", &badge, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-8, -8}});
  engine::GameObject& hidden = ui.Element("Hidden", &panel, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}});

  DirtyTree() {
    // Hidden is switched off before the first frame, so the tree settles without it and showing it
    // later is a change of its own.
    hidden.SetActive(false);
    // A frame lays the canvas out and clears its need for layout, which is the state the test
    // below starts from.
    ui.loop.RunFrames(1);
  }
  // The hidden element is included, so a position gone stale while it was inactive shows up once a
  // case turns it on.
  std::vector<engine::Vec3> Positions() const {
    std::vector<engine::Vec3> out;
    for (const engine::GameObject* o : {&panel, &badge, &label, &hidden}) out.push_back(o->GetTransform().LocalPosition());
    return out;
  }
};

TEST(CanvasLayout, RunsAfterEveryChangeOfWhatItReadsAndOnlyThen) {
  struct Case {
    const char* name;
    std::function<void(DirtyTree&)> change;
    // What NeedsLayout() must answer right after the change, before any frame has run.
    bool laysOut;
  };
  const Case cases[] = {
      {"anchors", [](DirtyTree& t) { UiFixture::Rect(t.badge).SetAnchors({0, 1}, {0, 1}); }, true},
      {"pivot", [](DirtyTree& t) { UiFixture::Rect(t.badge).SetPivot({0, 0}); }, true},
      {"anchored position", [](DirtyTree& t) { UiFixture::Rect(t.badge).SetAnchoredPosition({-30, -40}); }, true},
      {"a parent's size", [](DirtyTree& t) { UiFixture::Rect(t.panel).SetSizeDelta({-400, -300}); }, true},
      {"the canvas's pivot", [](DirtyTree& t) { t.ui.canvas.Rect().SetPivot({0, 0}); }, true},
      {"another parent", [](DirtyTree& t) { t.badge.SetParent(&t.ui.root, false); }, true},
      {"an element shown after its parent resized",
       [](DirtyTree& t) {
         UiFixture::Rect(t.panel).SetSizeDelta({-400, -300});
         // Laying out here uses up the resize. What the check then sees comes from SetActive
         // alone, and Hidden still needs a place in the resized panel.
         t.ui.canvas.Layout();
         t.hidden.SetActive(true);
       },
       true},
      {"a new element", [](DirtyTree& t) { t.ui.Element("New", &t.badge, {.position = {5, 5}}); }, true},
      {"the screen", [](DirtyTree&) { engine::platform::Device::SetScreenSize(1280, 1024); }, true},
      {"the canvas's match", [](DirtyTree& t) { t.ui.canvas.matchWidthOrHeight = 1.0f; }, true},
      {"every field set to what it holds",
       [](DirtyTree& t) {
         // Writing back equal values must not mark the canvas, so code that sets the same layout
         // every frame costs no relayout.
         auto& r = UiFixture::Rect(t.badge);
         r.SetAnchors(r.AnchorMin(), r.AnchorMax());
         r.SetPivot(r.Pivot());
         r.SetAnchoredPosition(r.AnchoredPosition());
         r.SetSizeDelta(r.SizeDelta());
       },
       false},
      {"the Transform moved, as a tween does",
       [](DirtyTree& t) {
         const engine::Vec3 p = t.badge.GetTransform().LocalPosition();
         // The move is taken over as a new anchored position, so the element already stands where
         // a layout would put it and none is needed.
         t.badge.GetTransform().SetLocalPosition({p.x - 16, p.y + 8, p.z});
       },
       false},
  };
  for (const Case& c : cases) {
    DirtyTree tree;
    // Without a settled start, a case expecting true would pass whatever its change did.
    ASSERT_FALSE(tree.ui.canvas.NeedsLayout()) << c.name;
    c.change(tree);
    EXPECT_EQ(tree.ui.canvas.NeedsLayout(), c.laysOut) << c.name;
    tree.ui.loop.RunFrames(1);
    EXPECT_FALSE(tree.ui.canvas.NeedsLayout()) << c.name;
    // Whatever ran or did not, the tree stands where a full layout puts it.
    const std::vector<engine::Vec3> lazy = tree.Positions();
    // A forced full layout must leave the positions exactly as they were. This catches a change
    // that should have marked the canvas and did not, as well as a partial layout that missed an
    // element.
    tree.ui.canvas.LayoutNow();
    EXPECT_EQ(tree.Positions(), lazy) << c.name;
  }
}

TEST(RectTransformLayout, SettingTheAnchoredPositionReplacesAMoveOfTheTransform) {
  UiFixture ui;
  auto& badge = ui.Element("Badge", nullptr, {.position = {100, 50}});
  auto& rect = UiFixture::Rect(badge);
  ui.loop.RunFrames(1);
  const engine::Vec3 p = badge.GetTransform().LocalPosition();
  // Moving by 30 in x turns the anchored position of 100 into 130.
  badge.GetTransform().SetLocalPosition({p.x + 30, p.y, p.z});
  EXPECT_EQ(rect.AnchoredPosition(), Vec2(130, 50));  // taken in before any layout
  // The earlier move must not be applied again on top of the new value: after the frame the
  // position is 0, not 30.
  rect.SetAnchoredPosition({0, 0});
  ui.loop.RunFrames(1);
  EXPECT_EQ(rect.AnchoredPosition(), Vec2(0, 0));
  EXPECT_EQ(badge.GetTransform().LocalPosition(), engine::Vec3(0, 0, p.z));
}

TEST(RectTransformLayout, LocalPositionAndSizeSettersWorkBeforeTheFirstLayout) {
  // A plaque 340 high with an icon placed at local y 130, as a counter of bullets builds it.
  UiFixture ui;
  auto& plaque = ui.Element("Plaque", nullptr, {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .size = {120, 260}});
  // Axis 1 is the height and axis 0 the width. The plaque's vertical anchors coincide, so the
  // parent adds nothing and the height becomes 340 in place of 260.
  UiFixture::Rect(plaque).SetSizeWithCurrentAnchors(1, 340);
  auto& icon = ui.Element("Icon", &plaque, {.size = {40, 40}});
  // The icon's anchor and the plaque's pivot are both at the centre, so local position and
  // anchored position are the same numbers here.
  UiFixture::Rect(icon).SetLocalPosition({0, 130, 0});
  EXPECT_EQ(UiFixture::Rect(icon).AnchoredPosition(), Vec2(0, 130));
  ui.canvas.Layout();
  EXPECT_EQ(UiFixture::Rect(plaque).Rect().height, 340);
  EXPECT_EQ(icon.GetTransform().LocalPosition(), engine::Vec3(0, 130, 0));

  // On stretched anchors the size delta is what the size adds to the span.
  auto& bar = ui.Element("Bar", &plaque, {.anchorMin = {0, 0}, .anchorMax = {0.5f, 1}, .size = {0, 0}});
  // The anchors span half of the plaque's width, 0.5 * 120 = 60, so a width of 100 needs a size
  // delta of 100 - 60 = 40. Both values are read without another layout.
  UiFixture::Rect(bar).SetSizeWithCurrentAnchors(0, 100);
  EXPECT_EQ(UiFixture::Rect(bar).SizeDelta().x, 40);
  EXPECT_EQ(UiFixture::Rect(bar).Rect().width, 100);
}

TEST(RectTransformLayout, AGraphicWithoutARectangleIsReportedOnce) {
  UiFixture ui;
  engine::log::LogCapture log;
  // Created through the scene and not through Element, so it gets no RectTransform.
  auto& lost = ui.scene.CreateObject("Lost", &ui.root);
  lost.AddComponent<engine::Image>();
  // Two frames, so that a warning given on every frame would be counted twice.
  ui.loop.RunFrames(2);
  // Fatal on a wrong count, because the next check reads the first entry.
  ASSERT_EQ(log.Texts(engine::log::Level::Warning).size(), 1u);
  EXPECT_NE(log.Texts(engine::log::Level::Warning)[0].find("Canvas/Lost"), std::string::npos);
  EXPECT_EQ(ui.events.ElementAt({960, 540}), nullptr);
}

}  // namespace

namespace {

TEST(TextBestFit, ALineTooWideForItsBoxShrinksOntoOneLineInsideItAndAShortOneKeepsItsSize) {
  engine::Text text;
  text.font = "DejaVuSans-Bold";
  text.fontSize = 64;
  text.bestFit = true;
  const engine::Vec2 box{200, 110};  // the game's coin counter
  engine::TextStyle style;
  style.font = text.font;
  // The two long strings are the ends of the signed 32-bit range.
  for (const char* balance : {"2147483647", "-2147483648", "1000000"}) {
    text.text = balance;
    style.size = text.DrawnSize(box);
    // Shrinking must really take place, otherwise the fit checks below would prove nothing about
    // it.
    ASSERT_LT(style.size, 64.0f) << balance;
    EXPECT_GT(style.size, 20.0f) << balance << " stays readable";
    // Measured with the same font and the size just returned, so the result is the extent the text
    // would have when drawn on one line.
    const engine::Vec2 drawn = engine::Fonts::MeasureText(text.text, style);
    EXPECT_LE(drawn.x, box.x) << balance;
    EXPECT_LE(drawn.y, box.y) << balance;
  }
  text.text = "250";
  // Best fit lowers the size when it has to. A string that fits at 64 stays at 64.
  EXPECT_EQ(text.DrawnSize(box), 64.0f);
  text.text = "2147483647";
  text.bestFit = false;
  EXPECT_EQ(text.DrawnSize(box), 64.0f) << "a plain text wraps instead";
}

}  // namespace
