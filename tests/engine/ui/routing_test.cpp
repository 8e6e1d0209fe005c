// Pointer routing: which element a press goes to, and who gets the drags,
// the release and the click that follow.

#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using engine::Vec2;
using ui_test::RectLayout;
using ui_test::UiFixture;
using Trace = std::vector<std::string>;

// Drives the event system with presses, moves and releases on a small board of overlapping
// elements and compares the events that arrive with an expected list. Recorder components append a
// line per event to the Trace they were given, so one list shows who heard what and in which
// order. Tests send pointer events, run a frame and then read the trace; Tap does all of this for
// a press and release at one point. Later tests change groups, canvases, transforms or handlers
// first and check how the route changes.
struct Recorder : engine::Component,
                  engine::PointerDownHandler,
                  engine::DragHandler,
                  engine::PointerUpHandler,
                  engine::PointerClickHandler {
  Trace* trace = nullptr;
  explicit Recorder(Trace* t) : trace(t) {}
  void Log(const char* what, const engine::PointerEventData& d) {
    trace->push_back(GetGameObject().Name() + ":" + what + "@" + std::to_string(int(d.position.x)) + "," +
                     std::to_string(int(d.position.y)));
  }
  void OnPointerDown(const engine::PointerEventData& d) override { Log("down", d); }
  void OnDrag(const engine::PointerEventData& d) override { Log("drag", d); }
  void OnPointerUp(const engine::PointerEventData& d) override { Log("up", d); }
  void OnPointerClick(const engine::PointerEventData& d) override { Log("click", d); }
};

// A screen-wide input surface below two overlapping 200 x 200 panels:
// A at (400..600, 400..600) with a label child, B at (500..700, 500..700).
struct Board {
  // The references below are initialised by calls that use ui, so it must be declared first. Their
  // order also counts: a later sibling is drawn over an earlier one, which puts B above A and both
  // above the surface.
  UiFixture ui;
  Trace trace;
  engine::GameObject& surface = Handled("Surface", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
  engine::GameObject& a = Handled("A", nullptr, At(400, 400));
  engine::GameObject& label = LabelOf(a);
  engine::GameObject& b = Handled("B", nullptr, At(500, 500));

  // With anchors and pivot at the lower left, x and y are the element's lower-left corner, so
  // At(500, 500) covers 500..700 on both axes.
  static RectLayout At(float x, float y, float w = 200, float h = 200) {
    return {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {x, y}, .size = {w, h}};
  }
  engine::GameObject& Handled(const std::string& name, engine::GameObject* parent, RectLayout layout) {
    auto& o = ui.Panel(name, parent, layout);
    o.AddComponent<Recorder>(&trace);
    return o;
  }
  engine::GameObject& LabelOf(engine::GameObject& parent) {
    auto& o = ui.Element("Label", &parent, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    // The label can be hit but has no recorder, so a press on it has to climb to its parent to be
    // heard.
    o.AddComponent<engine::Text>().raycastTarget = true;
    return o;
  }
  // Clearing first means the returned copy holds this tap's events alone. The frame must run
  // before the trace is read.
  Trace Tap(Vec2 at) {
    trace.clear();
    ui.events.PointerDown(at);
    ui.events.PointerUp(at);
    ui.loop.RunFrames(1);
    return trace;
  }
};
struct Routing : ::testing::Test, Board {};

TEST_F(Routing, TheTopMostElementThatTakesEventsGetsThePress) {
  // The point lies in both panels, as A reaches to 600 and B starts at 500.
  EXPECT_EQ(Tap({550, 550}), (Trace{"B:down@550,550", "B:up@550,550", "B:click@550,550"}));  // B drawn over A
  EXPECT_EQ(Tap({450, 450}), (Trace{"A:down@450,450", "A:up@450,450", "A:click@450,450"}));  // A's label bubbles to A
  EXPECT_EQ(Tap({100, 900}), (Trace{"Surface:down@100,900", "Surface:up@100,900", "Surface:click@100,900"}));
  // This is B's far corner, 500 + 200 on each axis, so the upper and right edges count as inside.
  EXPECT_EQ(Tap({700, 700}), (Trace{"B:down@700,700", "B:up@700,700", "B:click@700,700"}));  // edges belong to it

  // A canvas of higher sorting order takes presses first, whatever order it was made in.
  auto& front = ui.scene.CreateObject("Front");
  front.AddComponent<engine::Canvas>().sortingOrder = 5;
  auto& cover = ui.Element("Cover", &front, At(0, 0, 1920, 1080));
  cover.AddComponent<engine::Image>();
  cover.AddComponent<Recorder>(&trace);
  // Giving the fixture's canvas order 1 means that Front at 0 is strictly behind it. With equal
  // orders, the order of enabling would decide instead.
  ui.canvas.sortingOrder = 1;
  EXPECT_EQ(Tap({550, 550}).front(), "Cover:down@550,550");
  front.GetComponent<engine::Canvas>()->sortingOrder = 0;
  EXPECT_EQ(Tap({550, 550}).front(), "B:down@550,550");
}

TEST_F(Routing, DragAndReleaseGoToThePressedElementAndAClickNeedsTheSameOne) {
  ui.events.PointerDown({450, 450});
  // A move to the point already held must add nothing to the trace.
  ui.events.PointerMove({450, 450});  // no movement: no drag
  ui.events.PointerMove({650, 650});  // over B now
  ui.loop.RunFrames(1);
  EXPECT_EQ(ui.events.PressedElement(), &a);
  ui.events.PointerMove({900, 900});  // over the surface
  ui.events.PointerUp({900, 900});
  ui.loop.RunFrames(1);
  // A keeps the drags and the release although the pointer is over B and then over the surface.
  // The release ends over another element, so no click follows.
  EXPECT_EQ(trace, (Trace{"A:down@450,450", "A:drag@650,650", "A:drag@900,900", "A:up@900,900"}));
  EXPECT_EQ(ui.events.PressedElement(), nullptr);

  // Leaving and coming back before the release still clicks.
  trace.clear();
  ui.events.PointerDown({450, 450});
  ui.events.PointerMove({900, 100});
  ui.events.PointerUp({420, 420});
  ui.loop.RunFrames(1);
  // Only the element under the release counts for the click, not the path taken to it, and the
  // click carries the release position.
  EXPECT_EQ(trace, (Trace{"A:down@450,450", "A:drag@900,100", "A:up@420,420", "A:click@420,420"}));

  // A release with nothing pressed, and a second press that replaces the first.
  trace.clear();
  ui.events.PointerUp({450, 450});
  ui.events.PointerDown({450, 450});
  // B's press takes over from A's without a release or a click for A. The stray releases before
  // and after leave no trace either.
  ui.events.PointerDown({650, 650});
  ui.events.PointerUp({650, 650});
  ui.events.PointerUp({650, 650});
  ui.loop.RunFrames(1);
  EXPECT_EQ(trace, (Trace{"A:down@450,450", "B:down@650,650", "B:up@650,650", "B:click@650,650"}));
}

TEST_F(Routing, InactiveBlockedAndNonInteractableElementsTakeNothing) {
  struct Case {
    // Two outcomes are told apart. An element that cannot be hit lets the press fall through to A,
    // while one that is hit but may not respond swallows it, and the trace stays empty.
    const char* name;
    void (*set)(Board&);
    Trace expected;  // after a tap at (550, 550), where B lies over A
  } cases[] = {
      {"B inactive: A below gets it", [](Board& r) { r.b.SetActive(false); }, {"A:down@550,550", "A:up@550,550", "A:click@550,550"}},
      {"B's group lets presses through",
       [](Board& r) { r.b.AddComponent<engine::CanvasGroup>().blocksRaycasts = false; },
       {"A:down@550,550", "A:up@550,550", "A:click@550,550"}},
      {"B's image is no press target", [](Board& r) { r.b.GetComponent<engine::Image>()->raycastTarget = false; },
       {"A:down@550,550", "A:up@550,550", "A:click@550,550"}},
      {"B's group not interactable: swallowed", [](Board& r) { r.b.AddComponent<engine::CanvasGroup>().interactable = false; },
       {}},
      {"a group above B not interactable: swallowed",
       [](Board& r) { r.ui.root.AddComponent<engine::CanvasGroup>().interactable = false; },
       {}},
      {"B's handler disabled: B is decoration and blocks",
       [](Board& r) { r.b.GetComponent<Recorder>()->SetEnabled(false); },
       {}},
      {"B under a group that ignores a locked parent",
       [](Board& r) {
         // The root's group locks everything below it; B's own group then opts out of its parents'
         // state and stays usable.
         r.ui.root.AddComponent<engine::CanvasGroup>().interactable = false;
         r.b.AddComponent<engine::CanvasGroup>().ignoreParentGroups = true;
       },
       {"B:down@550,550", "B:up@550,550", "B:click@550,550"}},
  };
  for (const Case& c : cases) {
    // A fresh board for every case, so one case's groups and switches cannot leak into the next.
    Board r;
    c.set(r);
    EXPECT_EQ(r.Tap({550, 550}), c.expected) << c.name;
  }
}

TEST_F(Routing, AHeldElementThatGoesAwayGetsNothingMore) {
  ui.events.PointerDown({550, 550});
  ui.loop.RunFrames(1);
  // The lock comes between press and release. B hears neither the move nor the release, yet the
  // press must still be ended so that PressedElement() returns null.
  b.AddComponent<engine::CanvasGroup>().interactable = false;  // a screen starts closing
  ui.events.PointerMove({560, 560});
  ui.events.PointerUp({560, 560});
  ui.loop.RunFrames(1);
  EXPECT_EQ(trace, (Trace{"B:down@550,550"}));
  EXPECT_EQ(ui.events.PressedElement(), nullptr);

  trace.clear();
  ui.events.PointerDown({450, 450});
  ui.loop.RunFrames(1);
  engine::Destroy(a);
  // The frame lets the destruction take effect before the pointer moves again, so the later events
  // find their pressed element gone.
  ui.loop.RunFrames(1);
  ui.events.PointerMove({460, 460});
  ui.events.PointerUp({460, 460});
  ui.loop.RunFrames(1);
  EXPECT_EQ(trace, (Trace{"A:down@450,450"}));
}

TEST_F(Routing, RotatedAndScaledElementsAreHitWhereTheyAreDrawn) {
  // B turned 45 degrees about its centre (600, 600): its corners now point along the axes.
  auto& rect = UiFixture::Rect(b);
  // With the pivot at the centre and the position at (600, 600), B covers the same square as
  // before and turns about its middle.
  rect.SetPivot({0.5f, 0.5f});
  rect.SetAnchoredPosition({600, 600});
  rect.SetLocalRotation(45);
  // Half the diagonal is 100 * sqrt(2), about 141, so the top point reaches y 741 and 735 is
  // inside, although the unrotated square ended at 700.
  EXPECT_EQ(Tap({600, 735}).front(), "B:down@600,735");  // inside the diamond's top point
  // From the centre this is 90 + 90 = 180 along the axes, more than the diamond's 141. A ends at
  // 600, so the surface is next.
  EXPECT_EQ(Tap({690, 690}).front(), "Surface:down@690,690");  // inside the unrotated square, outside the diamond
  rect.SetLocalScale({0, 0, 1});
  EXPECT_EQ(Tap({600, 600}).front(), "A:down@600,600");  // scaled to nothing: not there
}

struct Throwing : engine::Component, engine::PointerDownHandler {
  void OnPointerDown(const engine::PointerEventData&) override { throw std::runtime_error("broken handler"); }
};

TEST_F(Routing, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
  engine::log::LogCapture log;
  b.AddComponent<Throwing>();
  b.AddComponent<Recorder>(&trace);  // a second recorder after the throwing one
  // Both recorders hear every event, including the down that came after the throw, and the press
  // is still followed through to its release and click.
  EXPECT_EQ(Tap({550, 550}), (Trace{"B:down@550,550", "B:down@550,550", "B:up@550,550", "B:up@550,550", "B:click@550,550",
                                    "B:click@550,550"}));
  ASSERT_EQ(log.Texts(engine::log::Level::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::log::Level::Error)[0].find("broken handler"), std::string::npos);
}

TEST_F(Routing, TheMouseOfThePlatformIsThePointerAndEachEventIsRoutedOnce) {
  ui.loop.System<engine::platform::PlatformSystem>();
  // The input queue is static, so it is emptied here and again at the end to keep events from
  // passing between tests.
  engine::platform::Input::Reset();
  engine::platform::Input::QueuePointer(engine::platform::PointerAction::Down, {450, 450});
  engine::platform::Input::QueuePointer(engine::platform::PointerAction::Move, {480, 480});
  engine::platform::Input::QueuePointer(engine::platform::PointerAction::Up, {480, 480});
  // The second frame would repeat the events in the trace if they were routed more than once.
  ui.loop.RunFrames(2);
  EXPECT_EQ(trace, (Trace{"A:down@450,450", "A:drag@480,480", "A:up@480,480", "A:click@480,480"}));
  engine::platform::Input::Reset();
}

TEST_F(Routing, RootCanvasesGoBySortingOrderThenByWhenTheyWereEnabled) {
  // The fixture's own canvas (order 0) came first; ties keep enabling order.
  const int orders[] = {3, 1, 3, -2, 1, 0};
  std::vector<engine::Canvas*> made;
  for (int i = 0; i < 6; ++i) {
    auto& o = ui.scene.CreateObject("C" + std::to_string(i));
    made.push_back(&o.AddComponent<engine::Canvas>());
    made.back()->sortingOrder = orders[i];
  }
  // Sorted from back to front: -2, then the two of order 0, the two of order 1 and the two of
  // order 3, with equals in the order they were enabled.
  const std::vector<engine::Canvas*> expected{made[3], &ui.canvas, made[5], made[1], made[4], made[0], made[2]};
  EXPECT_EQ(ui.events.RootCanvases(), expected);
  // Switched off and on again, a canvas goes last among its equals.
  made[1]->GetGameObject().SetActive(false);
  made[1]->GetGameObject().SetActive(true);
  std::vector<engine::Canvas*> into{made[0]};  // the caller's list is emptied first
  ui.events.RootCanvases(into);
  // The canvas made[1] now follows made[4], its equal of order 1, and the made[0] put in
  // beforehand does not appear twice.
  EXPECT_EQ(into, (std::vector<engine::Canvas*>{made[3], &ui.canvas, made[5], made[4], made[1], made[0], made[2]}));
}

TEST_F(Routing, EveryHandlerOnAnElementHearsThePressHoweverMany) {
  for (int i = 0; i < 10; ++i) b.AddComponent<Recorder>(&trace);  // past the handlers kept on the stack
  const Trace got = Tap({650, 650});
  // The board's own recorder and the ten added here make 11.
  EXPECT_EQ(std::count(got.begin(), got.end(), "B:down@650,650"), 11);
  EXPECT_EQ(std::count(got.begin(), got.end(), "B:click@650,650"), 11);
}

}  // namespace
