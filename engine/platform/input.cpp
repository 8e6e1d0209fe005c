#include "engine/platform/input.h"

#include <array>
#include <cstdint>

namespace engine::platform {
namespace {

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

State& S() {
  static State state;
  return state;
}

std::size_t Index(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kKeys ? i : 0;
}

}  // namespace

bool Input::PointerHeld() { return S().held; }
bool Input::PointerDown() { return S().down; }
bool Input::PointerUp() { return S().up; }
Vec2 Input::PointerPosition() { return S().position; }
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
  for (const QueuedEvent& e : s.queue) {
    if (e.isKey) {
      const std::size_t k = Index(e.key);
      if (e.pressed && !s.keyHeld[k]) s.keyDown[k] = true;  // key repeat is not a new press
      if (!e.pressed && s.keyHeld[k]) s.keyUp[k] = true;
      s.keyHeld[k] = e.pressed;
      continue;
    }
    const PointerEvent& p = e.pointer;
    s.position = p.position;
    switch (p.action) {
      case PointerAction::Down:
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

void Input::Reset() { S() = State{}; }

}  // namespace engine::platform
