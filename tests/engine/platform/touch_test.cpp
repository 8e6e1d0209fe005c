// Fingers on a touch screen: one pointer at a time, "one touch only" keeps
// the first finger, and the mouse events SDL makes up from touches never
// count a second time; a real window's finger events reach Input.

#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_filter.h"
#include "engine/platform/window.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::platform::PointerAction;
using engine::platform::RawPointer;
using Source = RawPointer::Source;

// Checks that touches act as a single pointer, first in TouchFilter alone and then through SDL.
// The table test feeds hand-made RawPointer events, built by these small helpers, to a filter and
// compares each verdict with the expected one. The window test pushes SDL events into the queue,
// lets PlatformSystem read them in BeginFrame, and looks at what Input then reports. Screen size,
// the multi-touch switch and Input are global, so that test saves or resets them around its work.
RawPointer Finger(PointerAction a, std::int64_t id) { return {Source::Finger, a, id}; }
RawPointer Mouse(PointerAction a) { return {Source::Mouse, a, 0}; }
RawPointer FromTouch(PointerAction a) { return {Source::MouseFromTouch, a, 0}; }

TEST(TouchFilter, OneFingerIsThePointerAndNothingCountsTwice) {
  constexpr auto D = PointerAction::Down, M = PointerAction::Move, U = PointerAction::Up;
  struct Row {
    const char* what;
    bool oneTouchOnly;
    std::vector<RawPointer> events;
    std::vector<bool> counted;
  };
  // In each row, counted[i] is the verdict expected for events[i], so the two lists must have the
  // same length.
  const Row rows[] = {
      {"a finger plays like the mouse, and SDL's copies of it are dropped", true,
       {Finger(D, 1), FromTouch(D), Finger(M, 1), FromTouch(M), Finger(U, 1), FromTouch(U)},
       {true, false, true, false, true, false}},
      {"one touch only: the first finger aims, a second is ignored until the first lifts", true,
       {Finger(D, 1), Finger(D, 2), Finger(M, 2), Finger(M, 1), Finger(U, 2), Finger(U, 1), Finger(D, 2)},
       {true, false, false, true, false, true, true}},
      {"multi-touch: a newer finger takes the pointer over", false,
       {Finger(D, 1), Finger(D, 2), Finger(M, 1), Finger(M, 2), Finger(U, 1), Finger(U, 2)},
       {true, true, false, true, false, true}},
      {"the mouse counts only while no finger is held", true,
       {Mouse(D), Mouse(U), Finger(D, 7), Mouse(D), Mouse(M), Finger(U, 7), Mouse(M)},
       {true, true, true, false, false, true, true}},
      {"a lift or move of a finger never pressed counts for nothing", true,
       {Finger(M, 3), Finger(U, 3)}, {false, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The filter remembers which finger holds the pointer, so each row starts with a fresh one and
    // feeds its events in order.
    engine::platform::TouchFilter filter;
    std::vector<bool> counted;
    for (const RawPointer& e : row.events) counted.push_back(filter.Accept(e, row.oneTouchOnly));
    EXPECT_EQ(counted, row.counted);
  }
}

// Through SDL: finger events pushed on a real (dummy-driver) window arrive
// as the pointer at the right pixel (origin bottom left); the mouse events
// SDL makes up from them do not, and a second finger is ignored with one
// touch only.
TEST(TouchWindow, FingerEventsReachInputOnce) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  const engine::Vec2i screen = engine::platform::Device::ScreenSize();
  const bool multiTouch = engine::platform::Device::MultiTouchEnabled();
  // The same size as the window below, so finger fractions map to whole pixels.
  engine::platform::Device::SetScreenSize(400, 200);
  engine::platform::Device::SetMultiTouchEnabled(false);
  engine::platform::Input::Reset();
  std::unique_ptr<engine::platform::Window> window;
  // A machine without a usable SDL video driver makes the window constructor throw; the test is
  // then skipped, not failed.
  try {
    engine::platform::WindowSettings settings;
    settings.width = 400;
    settings.height = 200;
    window = std::make_unique<engine::platform::Window>(settings);
  } catch (const std::exception& e) {
    engine::platform::Device::SetScreenSize(screen.x, screen.y);
    GTEST_SKIP() << "no SDL video: " << e.what();
  }
  // Takes a raw pointer to the window. Being declared after it, the system is destroyed first.
  engine::platform::PlatformSystem platform(window.get());
  SDL_PumpEvents();
  // Drops whatever opening the window put in the queue, so BeginFrame sees just the events pushed
  // below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window, 0 to 1, with y growing downward.
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  };
  auto syntheticPress = [&] {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // This id is how SDL marks a mouse event it made from a touch; without it the press would pass
    // for a real mouse.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 50;
    SDL_PushEvent(&e);
  };
  finger(SDL_FINGERDOWN, 4, 0.25f, 0.25f);
  syntheticPress();
  // Finger 4 still holds the pointer, so this press must leave no trace in the list.
  finger(SDL_FINGERDOWN, 5, 0.9f, 0.9f);
  finger(SDL_FINGERMOTION, 4, 0.5f, 0.5f);
  platform.BeginFrame();
  std::vector<std::string> seen;
  for (const auto& p : engine::platform::Input::PointerEvents()) {
    seen.push_back(std::string(p.action == PointerAction::Down ? "down " : p.action == PointerAction::Up ? "up " : "move ") +
                   std::to_string(static_cast<int>(p.position.x)) + "," + std::to_string(static_cast<int>(p.position.y)));
  }
  // Down: x = 0.25 * 400 = 100, and y = 200 - 0.25 * 200 = 150 after the flip to a bottom-left
  // origin. Move: 0.5 * 400 = 200 and 200 - 0.5 * 200 = 100. The synthetic press sits at the same
  // pixel as finger 4, so counting it would show as a second "down 100,150".
  EXPECT_EQ(seen, (std::vector<std::string>{"down 100,150", "move 200,100"}));
  engine::platform::Input::Reset();
  engine::platform::Device::SetMultiTouchEnabled(multiTouch);
  engine::platform::Device::SetScreenSize(screen.x, screen.y);
}

}  // namespace
