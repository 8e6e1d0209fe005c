// The editor's mouse, through the event system as a window delivers it: a
// box drawn over empty space selects what lies inside it (not the walls it
// crosses), a drag of the selection moves all of it as one undo step, the
// round handle turns a lone object and the square one scales it (on the
// grid's 15 degrees and tenths), and duplicate and delete of a selection are
// one step each.

#include "app/application.h"
#include "app/editor_mode.h"
#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "tests/editor/composed_app_fixture.h"

#include <gtest/gtest.h>


namespace {

using editor::Json;
using engine::platform::Input;
using engine::platform::PointerAction;

struct EditorGestures : tarvix_test::ComposedApp {
  editor::EditorScreen* screen = nullptr;

  void SetUp() override {
    ComposedApp::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(app::OpenEditor(*application, 0, "Gestures", error)) << error;
    ASSERT_TRUE(application->StartScene("Editor"));
    loop.RunFrames(2);
    screen = Session().Screen();
    ASSERT_NE(screen, nullptr);
  }
  editor::EditorSession& Session() { return *loop.FindSystem<editor::EditorSession>(); }
  const Json& At(const std::string& pointer) { return Session().Document().Level().at(Json::json_pointer(pointer)); }
  // A press at world point `from`, dragged in steps to `to`, released there.
  void Drag(engine::Vec2 from, engine::Vec2 to) {
    Input::QueuePointer(PointerAction::Down, screen->WorldToScreen(from));
    loop.RunFrames(1);
    for (int i = 1; i <= 4; ++i) {
      const float t = static_cast<float>(i) / 4;
      Input::QueuePointer(PointerAction::Move, screen->WorldToScreen(from + (to - from) * t));
      loop.RunFrames(1);
    }
    Input::QueuePointer(PointerAction::Up, screen->WorldToScreen(to));
    loop.RunFrames(1);
  }
  std::string Place(int entry, engine::Vec2 at) {
    screen->Arm(entry);
    EXPECT_TRUE(screen->PlaceArmed(at));
    return Session().Selection().Primary();
  }
};

int Entry(const std::string& label) {
  const auto& palette = editor::Palette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (palette[i].label == label) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(EditorGestures, BoxSelectsWhatIsInsideAndADragMovesItAllAsOneStep) {
  const std::string a = Place(Entry("Red enemy"), {2, -4});
  const std::string b = Place(Entry("Green enemy"), {4, -4});
  const std::string barrel = Place(Entry("Barrel"), {6, 1});
  Session().Selection().Clear();
  // From empty air above-left to below the enemies' feet: it crosses the
  // ground but holds neither it nor the barrel.
  Drag({1, -1}, {5, -4.6f});
  EXPECT_EQ(Session().Selection().Pointers(), (std::vector<std::string>{a, b}));
  const std::string before = Session().Document().Write();
  Drag({2, -3.6f}, {3.1f, -3.6f});  // from the red enemy's body, a metre right
  EXPECT_EQ(At(a).at("transform").at("position"), Json::array({3, -4.5}));
  EXPECT_EQ(At(b).at("transform").at("position"), Json::array({5, -4.5}));
  EXPECT_EQ(At(barrel).at("transform").at("position"), Json::array({6, 1}));
  ASSERT_TRUE(Session().Document().Undo());
  EXPECT_EQ(Session().Document().Write(), before) << "the drag of two is one step";
}

TEST_F(EditorGestures, HandlesTurnAndScaleALoneObjectOnTheGrid) {
  const std::string plank = Place(Entry("Plank"), {2, 0});
  loop.RunFrames(1);
  // The turning handle sits above the object: drag it round a quarter turn
  // to the left, a little short; the grid makes it exactly 90 degrees.
  const engine::Rect bounds = screen->Preview().Bounds(plank);
  const engine::Vec2 handle{2, bounds.y + bounds.height + 0.7f};
  Drag(handle, {2 - (handle.y - 0) * 0.98f, 0.1f});
  EXPECT_EQ(At(plank)["transform"].at("rotation"), 90);
  ASSERT_TRUE(Session().Document().Undo());
  EXPECT_FALSE(At(plank)["transform"].contains("rotation"));

  // The scaling square at the top right corner, pulled out to about twice
  // its distance from the centre.
  const float px = screen->GetCamera().OrthographicSize() * 2 / engine::platform::Device::ScreenHeight();
  const engine::Vec2 corner{bounds.x + bounds.width + 14 * px, bounds.y + bounds.height + 14 * px};
  Drag(corner, {2 + (corner.x - 2) * 2.04f, (corner.y) * 2.04f});
  EXPECT_EQ(At(plank)["transform"].at("scale"), Json::array({2, 2}));
}

// A wall let go above the ground stands on it (its 4 m from -4.5 up); a
// shelf stays where it is put.
TEST_F(EditorGestures, AWallStandsOnTheGroundAndAShelfStaysPut) {
  const std::string wall = Place(Entry("Wall"), {3, -2.1f});
  EXPECT_EQ(At(wall).at("transform").at("position"), Json::array({3, -2.5}));
  const std::string shelf = Place(Entry("Shelf"), {6, -2});
  EXPECT_EQ(At(shelf).at("transform").at("position"), Json::array({6, -2}));
  ASSERT_TRUE(Session().Document().Undo());
  ASSERT_TRUE(Session().Document().Undo());
  EXPECT_FALSE(Session().Document().CanUndo()) << "placing and standing are one step";
}

TEST_F(EditorGestures, DuplicateAndDeleteOfASelectionAreOneStepEach) {
  const std::string a = Place(Entry("Stone"), {0, 0});
  const std::string b = Place(Entry("Box"), {2, 0});
  Session().Selection().Set({a, b});
  const std::string two = Session().Document().Write();
  screen->DuplicateSelection();
  const auto copies = Session().Selection().Pointers();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(At(copies[0]).at("transform").at("position"), Json::array({0.5, 0}));
  EXPECT_EQ(At(copies[1]).at("name"), "Box1");
  Session().Selection().Set({a, copies[1]});
  screen->DeleteSelection();
  const Json& obstacles = Session().Document().Level().at("children").at(2).at("children");
  ASSERT_EQ(obstacles.size(), 2u);
  EXPECT_EQ(obstacles.at(0).at("name"), "Box0");
  EXPECT_EQ(obstacles.at(1).at("name"), "Stone1");
  ASSERT_TRUE(Session().Document().Undo());
  ASSERT_TRUE(Session().Document().Undo());
  EXPECT_EQ(Session().Document().Write(), two);
}

}  // namespace
