#pragma once
// Window: the game's one desktop window over SDL, and the system that feeds
// its events into the frame.
//
// The app makes the Window and hands it to a PlatformSystem; the render module
// draws into it through a window renderer (engine/render/sdl_renderer.h).
// PlatformSystem runs first in BeginFrame: it drains SDL's event queue into
// Input, reports resizes to Device (screen size and orientation), turns a
// close request into Loop::Quit, then applies the frame's input. Fingers on
// a touch screen reach Input as the pointer through a TouchFilter (one
// finger at a time; the mouse events SDL makes up from touches are dropped). Without a
// window (headless, tests) it only applies the input queue.

#include "engine/core/loop.h"
#include "engine/core/math.h"
#include "engine/platform/touch_filter.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine::platform {

struct WindowSettings {
  std::string title = "Tarvix";
  int width = 1280;    // pixels
  int height = 720;    // pixels
  bool resizable = true;
};

class Window {
 public:
  // Opens the window; throws std::runtime_error with SDL's message when the
  // video system or the window cannot be made (no display).
  explicit Window(const WindowSettings& settings = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Vec2i Size() const;  // drawable pixels
  SDL_Window* Native() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
};

class PlatformSystem final : public LoopSystem {
 public:
  PlatformSystem() = default;
  explicit PlatformSystem(Window* window) : window_(window) {}
  int Order() const override { return -1000; }
  void BeginFrame() override;

  Window* GetWindow() const { return window_; }

 private:
  void PumpWindowEvents();
  void Pointer(const RawPointer& raw, Vec2 screen);
  Window* window_ = nullptr;
  TouchFilter touches_;
};

}  // namespace engine::platform
