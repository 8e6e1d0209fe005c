#pragma once
// Module-private: the headless image's own rasteriser. The headless back end
// draws sprites, lines and meshes here instead of through SDL's software
// renderer, which tests every pixel of a triangle's bounding box and blends
// at several nanoseconds a pixel. Here a triangle costs its covered spans and
// a blend is a handful of integer operations on premultiplied pixels.
//
// Conventions: pixels are RGBA8 (r in the lowest byte); pictures are
// premultiplied by alpha, the target is not (its alpha channel is blended the
// same way, so an opaque frame stays opaque). Positions are in the target's
// pixels, y down, and a pixel is covered when its centre lies inside a
// triangle; a centre exactly on an edge shared by two triangles belongs to
// exactly one of them, so a strip of alpha triangles never blends a seam twice.
// Nothing here allocates; callers own every buffer.

#include <cstdint>
#include <span>

namespace engine::soft {

struct Target {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // pixels per row
  // The clip rectangle, half open: x0 <= x < x1, y0 <= y < y1.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Picture {
  const std::uint32_t* pixels = nullptr;  // premultiplied, row-major, top row first
  int width = 0, height = 0;
};

struct Point {
  float x = 0, y = 0;     // target pixels, y down
  float r = 1, g = 1, b = 1, a = 1;  // straight colour, 0..1: the fill, or the picture's tint
  float u = 0, v = 0;     // 0..1 across the picture, v = 0 at its top row
};

// The straight RGBA8 pixel premultiplied by its alpha.
std::uint32_t Premultiply(std::uint32_t straight);

// Blends triangles (three indices each, all checked by the caller) over the
// target: the vertex colours interpolated, times the picture's nearest texel
// when there is one.
void FillTriangles(const Target& target, std::span<const Point> points, std::span<const int> indices,
                   const Picture* picture);

// Blends a picture's w x h block at (sx, sy) unscaled onto the target at
// (dx, dy), tinted by a straight RGBA8 colour (0xffffffff: untinted). Clipped
// to the target's clip rectangle and the picture's bounds.
void Blit(const Target& target, const Picture& picture, int sx, int sy, int dx, int dy, int w, int h,
          std::uint32_t tint);

}  // namespace engine::soft
