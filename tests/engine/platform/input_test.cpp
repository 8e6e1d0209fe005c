// Input: queued device events become one consistent picture per frame.

#include "engine/core/loop.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using engine::platform::Input;
using engine::platform::Key;
using engine::platform::KeyFromName;
using engine::platform::KeyName;
using engine::platform::PointerAction;

// Checks that pointer and key events queued on the static Input stay invisible until a frame runs,
// then show up as one-frame edges (down, up) beside a lasting held state. The fixture's loop owns
// a PlatformSystem built without a window, so the tests' own Queue calls supply the events and
// RunFrames applies them. Input is shared static state, hence the Reset on both sides of each
// test. A separate test without the fixture checks that key names and key values convert both
// ways.
struct InputTest : ::testing::Test {
  engine::Loop loop;
  void SetUp() override {
    Input::Reset();
    loop.AddSystem(std::make_unique<engine::platform::PlatformSystem>());  // headless: no window
  }
  void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, PressDragReleaseAcrossFrames) {
  Input::QueuePointer(PointerAction::Down, {100, 200});
  EXPECT_FALSE(Input::PointerHeld());  // nothing changes until the frame starts
  loop.RunFrames(1);
  EXPECT_TRUE(Input::PointerDown());
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::PointerPosition(), (engine::Vec2{100, 200}));

  Input::QueuePointer(PointerAction::Move, {150, 210});
  loop.RunFrames(1);
  // Down is an edge, true just for the frame that applied the press; held stays true through the
  // drag.
  EXPECT_FALSE(Input::PointerDown());
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_EQ(Input::PointerPosition(), (engine::Vec2{150, 210}));

  Input::QueuePointer(PointerAction::Up, {160, 220});
  loop.RunFrames(1);
  EXPECT_TRUE(Input::PointerUp());
  EXPECT_FALSE(Input::PointerHeld());
  EXPECT_EQ(Input::TouchCount(), 0);
  // A frame with no new events must still clear the last frame's release edge and its event list.
  loop.RunFrames(1);
  EXPECT_FALSE(Input::PointerUp());
  EXPECT_TRUE(Input::PointerEvents().empty());
}

TEST_F(InputTest, AQuickTapInOneFrameKeepsItsOrderAndOneFingerOnly) {
  Input::QueuePointer(PointerAction::Down, {10, 10});
  Input::QueuePointer(PointerAction::Down, {99, 99});  // a second finger: dropped
  Input::QueuePointer(PointerAction::Up, {12, 12});
  Input::QueuePointer(PointerAction::Up, {13, 13});    // nothing held: dropped
  loop.RunFrames(1);
  const auto& events = Input::PointerEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].action, PointerAction::Down);
  EXPECT_EQ(events[0].position, (engine::Vec2{10, 10}));
  EXPECT_EQ(events[1].action, PointerAction::Up);
  // Both edges are true while held is false, because press and release landed in the same frame.
  // Code that polls only PointerHeld would miss such a tap.
  EXPECT_TRUE(Input::PointerDown());
  EXPECT_TRUE(Input::PointerUp());
  EXPECT_FALSE(Input::PointerHeld());
}

TEST_F(InputTest, KeysAreHeldPressedAndReleasedPerFrame) {
  Input::QueueKey(Key::A, true);
  loop.RunFrames(1);
  EXPECT_TRUE(Input::GetKeyDown(Key::A));
  EXPECT_TRUE(Input::GetKey(Key::A));
  EXPECT_FALSE(Input::GetKey(Key::S));
  Input::QueueKey(Key::A, true);  // a repeat is not a new press
  loop.RunFrames(1);
  EXPECT_FALSE(Input::GetKeyDown(Key::A));
  EXPECT_TRUE(Input::GetKey(Key::A));
  Input::QueueKey(Key::A, false);
  Input::QueueKey(Key::S, true);
  loop.RunFrames(1);
  EXPECT_TRUE(Input::GetKeyUp(Key::A));
  EXPECT_FALSE(Input::GetKey(Key::A));
  EXPECT_TRUE(Input::GetKeyDown(Key::S));
  EXPECT_FALSE(Input::GetKey(Key::Unknown));
}

}  // namespace

TEST(KeyNames, EveryKeyReadsBackFromItsNameInAnyCase) {
  // Walks the enum by number, so a key added between A and Count without a name fails the empty
  // check below.
  for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::Count); ++k) {
    const Key key = static_cast<Key>(k);
    std::string name = KeyName(key);
    ASSERT_FALSE(name.empty()) << k;
    EXPECT_EQ(KeyFromName(name), key) << name;
    // tolower is undefined for negative values, so the char goes through unsigned char first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(KeyFromName(name), key) << name;
  }
  EXPECT_EQ(KeyFromName("AC Back"), Key::Escape);  // a phone's Back
  EXPECT_EQ(KeyFromName(""), Key::Unknown);
  EXPECT_EQ(KeyFromName("Esc"), Key::Unknown);
  EXPECT_STREQ(KeyName(Key::Unknown), "");
}
