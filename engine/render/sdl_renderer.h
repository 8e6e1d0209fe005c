#pragma once
// The two back ends of Renderer, both over SDL_Renderer:
// - a window renderer: SDL's accelerated renderer in the game window, or its
//   software renderer when asked (or when no accelerated one is available);
// - a headless renderer: SDL's software renderer on an image in memory, no
//   display needed; SaveScreenshot writes that image as PNG.
// Both draw through the same code, so a headless screenshot is the frame a
// window would show. Each throws std::runtime_error with SDL's message when
// it cannot be made.

#include "engine/render/renderer.h"

#include <memory>

namespace engine {
namespace platform {
class Window;
}

struct WindowRendererSettings {
  bool software = false;  // force SDL's software renderer
  bool vsync = false;     // the loop paces frames itself
};

std::unique_ptr<Renderer> CreateWindowRenderer(platform::Window& window, WindowRendererSettings settings = {});
std::unique_ptr<Renderer> CreateHeadlessRenderer(int width, int height);

}  // namespace engine
