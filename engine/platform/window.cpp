/*
 * Opens one SDL window and, each frame, turns SDL's queued events into engine input. BeginFrame
 * drains that queue before Input applies its own, so whatever was polled now counts in this frame.
 * Mouse and finger events become a RawPointer with a screen point, and Pointer lets the touch
 * filter decide whether Input hears of them. Device holds the screen size shared by all this: the
 * constructor and size events write it, and ToScreen reads it to flip y, so events must be handled
 * in the order they arrive.
 */
#include "engine/platform/window.h"

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"

#include <SDL.h>

#include <cmath>

#include <stdexcept>

namespace engine::platform {
namespace {

// Relies on Key listing A to Z and Num1 to Num9 without gaps, in SDL's order: the C scancode is
// two past A and gives Key::A + 2. SDL puts 0 after 9, so it has its own case below.
Key KeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
  }
  switch (code) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a phone's Back button
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_F5: return Key::F5;
    case SDL_SCANCODE_F2: return Key::F2;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    default: return Key::Unknown;
  }
}

// SDL's window coordinates have their origin at the top left.
Vec2 ToScreen(int x, int y) {
  // With a height of 720, y = 0 becomes 720 and y = 700 becomes 20.
  return {static_cast<float>(x), static_cast<float>(Device::ScreenHeight() - y)};
}

}  // namespace

Window::Window(const WindowSettings& settings) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("Cannot start the video system: ") + SDL_GetError());
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             settings.width, settings.height, flags);
  if (window_ == nullptr) {
    // Copied before the subsystem is shut down, as later SDL calls may replace the message. The
    // shutdown has to happen here because a constructor that throws never runs its destructor.
    const std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("Cannot open the window: " + error);
  }
  // Read back from SDL, since the system may grant another size than the settings asked for.
  const Vec2i size = Size();
  Device::SetScreenSize(size.x, size.y);
  // Keep the sleep setting the game asked for before the window existed.
  Device::SetSleepTimeout(Device::SleepTimeout());
}

Window::~Window() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vec2i Window::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void PlatformSystem::BeginFrame() {
  if (window_ != nullptr) PumpWindowEvents();
  Input::BeginFrame();
}

void PlatformSystem::Pointer(const RawPointer& raw, Vec2 screen) {
  // Accept has to see refused events too: it tracks which finger is held. The multi-touch setting
  // is read for each event, so a change applies from the next one.
  if (touches_.Accept(raw, !Device::MultiTouchEnabled())) Input::QueuePointer(raw.action, screen);
}

void PlatformSystem::PumpWindowEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        // Without a current loop the close request is dropped.
        if (Loop* loop = Loop::Current()) loop->Quit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Device::SetScreenSize(e.window.data1, e.window.data2);
        } else if (e.window.event == SDL_WINDOWEVENT_SHOWN) {
          // The window is on the display and takes input from here on: what
          // a script driving the window waits for.
          log::Message("Window shown ({}x{})", Device::ScreenWidth(), Device::ScreenHeight());
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          RawPointer raw;
          // SDL gives the mouse events it makes up from touches this special mouse id, which is
          // how they are told from a real mouse.
          raw.source = e.button.which == SDL_TOUCH_MOUSEID ? RawPointer::Source::MouseFromTouch : RawPointer::Source::Mouse;
          raw.action = e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up;
          Pointer(raw, ToScreen(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION: {
        RawPointer raw;
        raw.source = e.motion.which == SDL_TOUCH_MOUSEID ? RawPointer::Source::MouseFromTouch : RawPointer::Source::Mouse;
        raw.action = PointerAction::Move;
        Pointer(raw, ToScreen(e.motion.x, e.motion.y));
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        RawPointer raw;
        raw.source = RawPointer::Source::Finger;
        raw.action = e.type == SDL_FINGERDOWN ? PointerAction::Down
                     : e.type == SDL_FINGERUP ? PointerAction::Up
                                              : PointerAction::Move;
        raw.finger = static_cast<std::int64_t>(e.tfinger.fingerId);
        // Finger positions are fractions of the window, origin top left.
        const Vec2i size = window_ != nullptr ? window_->Size() : Vec2i{Device::ScreenWidth(), Device::ScreenHeight()};
        // In a 1280 x 720 window a finger at (0.25, 0.25) is at pixel (320, 180) from the top
        // left, which ToScreen turns into (320, 540).
        Pointer(raw, ToScreen(static_cast<int>(std::lround(e.tfinger.x * static_cast<float>(size.x))),
                              static_cast<int>(std::lround(e.tfinger.y * static_cast<float>(size.y)))));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key makes the system send repeats; skipping them leaves one press and one release
        // in the queue.
        if (e.key.repeat == 0) {
          Input::QueueKey(KeyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace engine::platform
