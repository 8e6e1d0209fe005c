#pragma once
// Renderer: the one drawing interface of the engine. Two back ends implement
// it (engine/render/sdl_renderer.h): SDL's accelerated or software renderer in
// a window, and a headless software renderer that draws into an image. World
// renderers, the UI and debug drawing all go through it, so a headless PNG
// shows exactly what a window would.
//
// Spaces. Everything is drawn in the current space, set by SetTransform: an
// affine map from the caller's units to screen pixels with the origin at the
// bottom left and y up (the same frame as Device and Input). The identity is
// screen pixels. The world renderers set their camera's map; the UI sets its
// canvas's. Widths, radii and text sizes are in current-space units and scale
// with the map.
//
// Who owns what: the renderer owns its textures' GPU side and its caches of
// rasterised sprites and text; callers hold textures by TexturePtr and
// sprites by SpritePtr. Drawing is only valid between BeginFrame and EndFrame.
// Main thread only.

#include "engine/core/math.h"
#include "engine/scene/transform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Sprite;
struct Mesh;
using SpritePtr = std::shared_ptr<const Sprite>;

// One corner of a triangle. Position in current-space units; uv in 0..1 of
// the texture (or of the sprite's bounds), v = 0 at the top of the image.
struct Vertex {
  Vec2 position{0, 0};
  Color color = Color::White();
  Vec2 uv{0, 0};
};

// An axis-aligned rectangle: min corner and size, in whatever units its user says.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 Size() const { return {width, height}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

// A picture the renderer can draw: a loaded PNG or pixels made in code.
class Texture {
 public:
  virtual ~Texture() = default;
  virtual Vec2i Size() const = 0;  // pixels
};
using TexturePtr = std::shared_ptr<Texture>;

enum class TextAlign : int { Left, Center, Right };

struct TextStyle {
  std::string font = "DejaVuSans";  // <font>.ttf in content/fonts/ or the system font folder (text.h)
  float size = 32;                  // em height in current-space units
  bool bold = false;                // uses <font>-Bold.ttf when there is one
  TextAlign align = TextAlign::Left;  // of lines within a multi-line block
  float wrapWidth = 0;              // wraps at this width (same units); 0: only at '\n'
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The drawing surface in pixels (the window's drawable size or the image's).
  virtual Vec2i OutputSize() const = 0;

  // Starts a frame cleared to `clear`; EndFrame presents it (window) or keeps
  // it for SaveScreenshot (both back ends can save the last frame).
  virtual void BeginFrame(Color clear) = 0;
  virtual void EndFrame() = 0;

  // Current space -> screen pixels (origin bottom left, y up).
  virtual void SetTransform(const Affine2D& toScreen) = 0;
  virtual const Affine2D& GetTransform() const = 0;
  // Restricts drawing to a rectangle in screen pixels; nullopt lifts it.
  virtual void SetClip(std::optional<Rect> screenRect) = 0;

  // Triangles from an index list (three per triangle). With a texture the
  // vertex colours tint it; without one they are the fill. Out-of-range
  // indices drop the whole call with an error.
  virtual void DrawTriangles(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                             const Texture* texture = nullptr) = 0;
  // A mesh, batch by batch, each with its sprite, texture or plain colours.
  virtual void DrawMesh(const Mesh& mesh) = 0;
  // A sprite stretched over `rect` (current space), tinted, optionally mirrored.
  // Rasterised once per sprite and pixel size and cached.
  virtual void DrawSprite(const Sprite& sprite, const Rect& rect, Color tint = Color::White(),
                          bool flipX = false, bool flipY = false) = 0;
  // The same, over any parallelogram given by three corners in current space:
  // bottom left, bottom right, top left of the sprite's picture.
  virtual void DrawSpriteQuad(const Sprite& sprite, Vec2 bottomLeft, Vec2 bottomRight, Vec2 topLeft,
                              Color tint = Color::White()) = 0;
  // A texture over a parallelogram (corners as above), with a uv sub-rectangle.
  virtual void DrawTextureQuad(const Texture& texture, Vec2 bottomLeft, Vec2 bottomRight, Vec2 topLeft,
                               Color tint = Color::White(), Rect uv = {0, 0, 1, 1}) = 0;
  // A polyline of constant width (current-space units) with mitred joins;
  // `closed` joins the last point back to the first. Fewer than two points draw nothing.
  virtual void DrawPolyline(std::span<const Vec2> points, float width, Color color, bool closed = false) = 0;
  virtual void FillConvexPolygon(std::span<const Vec2> points, Color color) = 0;
  virtual void FillCircle(Vec2 center, float radius, Color color) = 0;
  // UTF-8 text whose block (as MeasureText gives it) has its `pivot`
  // (0..1 of the block, (0, 0) the bottom left) at `position`. Glyphs stay
  // upright and are rasterised at the pixel size they cover, so text is sharp
  // at any scale. Invalid UTF-8 draws nothing and logs a warning.
  virtual void DrawText(std::string_view utf8, const TextStyle& style, Vec2 position, Color color,
                        Vec2 pivot = {0, 0}) = 0;

  // A texture from RGBA8 pixels (row-major, top row first, r in the lowest byte).
  virtual TexturePtr CreateTexture(int width, int height, std::span<const std::uint32_t> rgba) = 0;
  // A PNG file; null and an error naming the file when it cannot be read.
  virtual TexturePtr LoadTexture(const std::string& path) = 0;

  // Writes the last finished frame as PNG; false (and an error) on failure.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // The last finished frame as RGBA8 (as CreateTexture takes), for tests.
  virtual std::vector<std::uint32_t> ReadPixels() = 0;
};

}  // namespace engine
