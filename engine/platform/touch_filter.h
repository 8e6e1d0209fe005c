#pragma once
// TouchFilter: which of the window's pointer events the game counts, so that
// fingers on a touch screen play like the mouse and never twice.
//
// The game has one pointer (Input: the mouse as one finger). A finger that
// goes down when none is held becomes the pointer: its moves and its lift
// are the pointer's. With "one touch only" (Device::MultiTouchEnabled()
// false, as the app's settings have it) every other finger is ignored until
// that one lifts; with multi-touch on, a newer finger takes the pointer over
// (a fresh press there, as a second press does). The mouse counts only while
// no finger is held, and the mouse events SDL makes up from a touch never
// count: the finger itself already did.
//
// Plain state, no SDL: the window's event pump feeds it. Main thread only.

#include "engine/core/math.h"
#include "engine/platform/input.h"

#include <cstdint>
#include <optional>

namespace engine::platform {

struct RawPointer {
  enum class Source { Mouse, MouseFromTouch, Finger };
  Source source = Source::Mouse;
  PointerAction action = PointerAction::Down;
  std::int64_t finger = 0;  // for Source::Finger
};

class TouchFilter {
 public:
  // Whether the game counts this event (and the filter takes note of it).
  bool Accept(const RawPointer& event, bool oneTouchOnly);
  bool FingerHeld() const { return active_.has_value(); }
  void Reset() { active_.reset(); }

 private:
  std::optional<std::int64_t> active_;
};

}  // namespace engine::platform
