#pragma once
// Module-private: open fonts and rasterised text, shared by Fonts (measuring)
// and the SDL back ends (drawing).

#include "engine/render/renderer.h"

#include <string_view>

struct SDL_Surface;

namespace engine::fonts {

// Renders white text with alpha at `pixelSize` pixels per em, wrapped at
// `wrapPixels` (0: only at newlines) and aligned per style. Null for empty
// text, invalid UTF-8 or an unusable font (logged once per cause). The caller
// frees the surface.
SDL_Surface* RenderText(std::string_view utf8, const TextStyle& style, int pixelSize, int wrapPixels);

}  // namespace engine::fonts
