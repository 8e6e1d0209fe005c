/*
 * Collects raw pointer and key events in a queue and turns them, once per frame, into the state
 * that the query methods read. Queued events stay invisible until BeginFrame replays them in
 * order, so queries made between two calls agree with each other. Held flags and the position
 * carry over from frame to frame, while the down and up flags and the event list are rebuilt each
 * time. All of it belongs to the current loop, so feeding and querying must happen under the same
 * one.
 */
#include "engine/platform/input.h"

#include "engine/core/loop.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace engine::platform {
namespace {

// isKey selects the half that counts: key and pressed when true, pointer when false. One queue for
// both kinds keeps their arrival order.
struct QueuedEvent {
  bool isKey = false;
  PointerEvent pointer;
  Key key = Key::Unknown;
  bool pressed = false;
};

constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);

struct State {
  std::vector<QueuedEvent> queue;
  std::vector<PointerEvent> frameEvents;
  bool held = false, down = false, up = false;
  Vec2 position{0, 0};
  std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
};

// The current loop's (engine/core/loop.h).
State& S() { return CurrentLoopLocal<State>(); }

// Values outside the enumeration share slot 0 with Unknown, so no index overruns the arrays.
// QueueKey drops whatever maps there, so that slot stays false.
std::size_t Index(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kKeys ? i : 0;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because tolower is undefined for negative char values.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Named keys past the letters and digits, in enumeration order from Space.
constexpr const char* kNamedKeys[] = {"Space",     "Return",     "Escape",     "Backspace",   "Tab",
                                      "Left",      "Right",      "Up",         "Down",        "F5",
                                      "F2",        "Delete",     "Left Ctrl",  "Right Ctrl",  "Left Shift",
                                      "Right Shift", "PageUp",   "PageDown"};
// Space is 37 and there are 18 names, which gives Count, 55. This catches a missing name but not a
// wrong order, so add new keys to both lists at the same place.
static_assert(static_cast<int>(Key::Space) + std::size(kNamedKeys) == static_cast<std::size_t>(Key::Count));

}  // namespace

const char* KeyName(Key key) {
  static constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                             "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return kLetters[k - static_cast<int>(Key::A)];
  if (key >= Key::Num0 && key <= Key::Num9) return kDigits[k - static_cast<int>(Key::Num0)];
  if (key >= Key::Space && key < Key::Count) return kNamedKeys[k - static_cast<int>(Key::Space)];
  return "";
}

Key KeyFromName(std::string_view name) {
  if (SameLetters(name, "AC Back")) return Key::Escape;
  for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::Count); ++k) {
    if (SameLetters(name, KeyName(static_cast<Key>(k)))) return static_cast<Key>(k);
  }
  return Key::Unknown;
}

bool Input::PointerHeld() { return S().held; }
bool Input::PointerDown() { return S().down; }
bool Input::PointerUp() { return S().up; }
Vec2 Input::PointerPosition() { return S().position; }
// The next BeginFrame or Reset changes this list, so copy whatever must outlive the frame.
const std::vector<PointerEvent>& Input::PointerEvents() { return S().frameEvents; }

bool Input::GetKey(Key key) { return key != Key::Unknown && S().keyHeld[Index(key)]; }
bool Input::GetKeyDown(Key key) { return key != Key::Unknown && S().keyDown[Index(key)]; }
bool Input::GetKeyUp(Key key) { return key != Key::Unknown && S().keyUp[Index(key)]; }

void Input::QueuePointer(PointerAction action, Vec2 screenPosition) {
  QueuedEvent e;
  e.pointer = {action, screenPosition};
  S().queue.push_back(e);
}

void Input::QueueKey(Key key, bool pressed) {
  if (key == Key::Unknown || Index(key) == 0) return;
  QueuedEvent e;
  e.isKey = true;
  e.key = key;
  e.pressed = pressed;
  S().queue.push_back(e);
}

void Input::BeginFrame() {
  State& s = S();
  s.frameEvents.clear();
  s.down = s.up = false;
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  // A press and release queued together set both keyDown and keyUp and leave keyHeld false, so a
  // quick tap is not lost.
  for (const QueuedEvent& e : s.queue) {
    if (e.isKey) {
      const std::size_t k = Index(e.key);
      if (e.pressed && !s.keyHeld[k]) s.keyDown[k] = true;  // key repeat is not a new press
      if (!e.pressed && s.keyHeld[k]) s.keyUp[k] = true;
      s.keyHeld[k] = e.pressed;
      continue;
    }
    const PointerEvent& p = e.pointer;
    // Taken even from an event dropped below, so the position follows the latest report.
    s.position = p.position;
    switch (p.action) {
      case PointerAction::Down:
        // This continue acts on the outer loop, so a dropped event never reaches frameEvents
        // either.
        if (s.held) continue;  // one finger: a second press without a release is dropped
        s.held = s.down = true;
        break;
      case PointerAction::Up:
        if (!s.held) continue;
        s.held = false;
        s.up = true;
        break;
      case PointerAction::Move:
        break;
    }
    s.frameEvents.push_back(p);
  }
  s.queue.clear();
}

// Events still waiting in the queue are discarded as well.
void Input::Reset() { S() = State{}; }

}  // namespace engine::platform
