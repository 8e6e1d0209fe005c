#pragma once
// Input: the player's finger and keys, as they stand this frame.
//
// The device (the window, or a test) queues raw events at any time; the
// platform system applies the queue at the start of each frame (BeginFrame),
// so every system and component sees one consistent picture for the whole
// frame. The mouse is the single finger: its left button is the touch.
//
// Two views of the same events:
// - state: Pointer()/PointerDown()/PointerUp(), key held/down/up this frame;
// - the ordered list of this frame's pointer events, for the UI event system,
//   which must see a press and a release that came in the same frame in order.
// Positions are screen pixels, origin bottom left (see device.h). Each loop
// has its own input (engine/core/loop.h): events queued go to the current loop.

#include "engine/core/math.h"

#include <string_view>
#include <vector>

namespace engine::platform {

enum class Key : int {
  Unknown = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Backspace, Tab, Left, Right, Up, Down,
  F5,
  F2, Delete, LeftCtrl, RightCtrl, LeftShift, RightShift, PageUp, PageDown,
  Count
};

// The key's name as SDL spells it ("A", "0", "Space", "Escape", "F5",
// "Left Ctrl", "PageUp"...);
// "" for Unknown. KeyFromName reads such a name regardless of case, and
// also "AC Back" (a phone's Back button, which the game takes as Escape);
// any other text is Unknown.
const char* KeyName(Key key);
Key KeyFromName(std::string_view name);

enum class PointerAction : int { Down, Move, Up };

struct PointerEvent {
  PointerAction action = PointerAction::Down;
  Vec2 position{0, 0};  // screen pixels, origin bottom left
};

class Input {
 public:
  // --- This frame's picture ---
  static bool PointerHeld();               // the finger is on the screen
  static bool PointerDown();               // it touched down this frame
  static bool PointerUp();                 // it lifted this frame
  static Vec2 PointerPosition();           // last known position
  static const std::vector<PointerEvent>& PointerEvents();  // this frame, in order
  // One touch while held, else none; multi-touch never reports more here,
  // as the desktop has one finger.
  static int TouchCount() { return PointerHeld() ? 1 : 0; }

  static bool GetKey(Key key);      // held
  static bool GetKeyDown(Key key);  // pressed this frame
  static bool GetKeyUp(Key key);    // released this frame

  // --- Feeding it (window, tests) ---
  static void QueuePointer(PointerAction action, Vec2 screenPosition);
  static void QueueKey(Key key, bool pressed);
  // Applies the queued events: the start of a new frame.
  static void BeginFrame();
  // Forgets everything (held keys and finger too).
  static void Reset();
};

}  // namespace engine::platform
