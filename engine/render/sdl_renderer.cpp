/*
 * Implements the Renderer interface on SDL, for a window or, headless, for an RGBA surface in
 * memory. BeginFrame picks the target and resets clip and transform; draw calls then map their
 * points through toSdl_ into SDL's y-down pixels. Shapes become triangles, while sprites and text
 * are first rasterised at the pixel size they cover and kept in caches. In headless mode, plain
 * triangles and most sprite drawing go to the soft rasteriser, which writes the surface directly,
 * so SDL's queue is flushed before it and the clip is tracked separately. EndFrame presents a
 * window's frame and frees cached pictures that have gone unused.
 */
#include "engine/render/sdl_renderer.h"

#include "engine/core/log.h"
#include "engine/platform/file_access.h"
#include "engine/platform/window.h"
#include "engine/render/font_cache.h"
#include "engine/render/geometry.h"
#include "engine/render/mesh.h"
#include "engine/render/soft_raster.h"
#include "engine/render/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace engine {
namespace {

// Sprites are rasterised at this many samples per pixel along each axis and
// averaged down, which smooths their edges.
constexpr int kSupersample = 4;
// Limits both a sprite's picture and the larger surface it is sampled on, so big sprites get fewer
// samples per pixel.
constexpr int kMaxTextureSide = 2048;
// Cached pictures unused for this many frames are freed.
constexpr std::uint64_t kCacheFrames = 120;

SDL_Color ToSdl(Color c) {
  // Adding a half rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Nearest whole number, halves away from zero, kept well inside int (NaN
// gives 0). Inline because every sprite drawn asks for several.
int RoundToInt(float v) {
  // NaN is the one value unequal to itself. It has to go first, since clamp would let it through
  // to the cast.
  if (!(v == v)) return 0;
  v = std::clamp(v, -1e9f, 1e9f);
  // The cast drops the fraction, so the half is added away from zero: 2.5 gives 3 and -2.5 gives
  // -3.
  return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f);
}

// Owns its SDL texture. SDL frees a renderer's textures along with the renderer, so an SdlTexture
// has to be released before the renderer that made it.
class SdlTexture final : public Texture {
 public:
  explicit SdlTexture(SDL_Texture* t) : texture_(t) { SDL_QueryTexture(t, nullptr, nullptr, &w_, &h_); }
  ~SdlTexture() override { SDL_DestroyTexture(texture_); }
  Vec2i Size() const override { return {w_, h_}; }
  SDL_Texture* Native() const { return texture_; }

 private:
  SDL_Texture* texture_;
  int w_ = 0, h_ = 0;
};

// A texture with the frame number of its last use. It does not free the texture itself: the code
// that removes an entry from a cache must destroy it first.
struct CachedPicture {
  SDL_Texture* texture = nullptr;
  std::uint64_t lastUsed = 0;
  Vec2i size{0, 0};
};

// One sprite drawn at two pixel sizes has two entries. The pointer serves as an identity and is
// not followed through the key.
struct SpriteKey {
  const Sprite* sprite;
  int w, h;
  bool operator==(const SpriteKey&) const = default;
};
struct SpriteKeyHash {
  std::size_t operator()(const SpriteKey& k) const {
    return std::hash<const void*>()(k.sprite) ^ (static_cast<std::size_t>(k.w) * 73856093u) ^
           (static_cast<std::size_t>(k.h) * 19349663u);
  }
};

// Cached sprite pictures also remember what they were made from, so a freed
// sprite whose address is reused by another never shows the old picture.
struct SpriteEntry {
  CachedPicture picture;
  std::vector<std::uint32_t> pixels;  // headless only: the picture premultiplied, for the image's own rasteriser
  std::string name;
  std::size_t shapeCount = 0;
  Vec2 size{0, 0};
};

class SdlRenderer : public Renderer {
 public:
  // `window` null: headless, drawing into an RGBA image of width x height.
  SdlRenderer(platform::Window* window, WindowRendererSettings settings, int width, int height) : window_(window) {
    if (window_ == nullptr) {
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
      if (surface_ == nullptr) throw std::runtime_error(std::string("Cannot make the image: ") + SDL_GetError());
      renderer_ = SDL_CreateSoftwareRenderer(surface_);
      if (renderer_ == nullptr) {
        // A constructor that throws gets no destructor call, so the surface has to be freed here.
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("Cannot make the software renderer: ") + SDL_GetError());
      }
    } else {
      Uint32 flags = settings.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
      if (settings.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
      // Needed because BeginFrame draws into a texture rather than straight to the window.
      flags |= SDL_RENDERER_TARGETTEXTURE;
      renderer_ = SDL_CreateRenderer(window_->Native(), -1, flags);
      // Software is tried only when it was not already what failed. The second attempt also leaves
      // vsync out.
      if (renderer_ == nullptr && !settings.software) {
        log::Warning("No accelerated renderer ({}); drawing in software", SDL_GetError());
        renderer_ = SDL_CreateRenderer(window_->Native(), -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
      }
      if (renderer_ == nullptr) throw std::runtime_error(std::string("Cannot make the renderer: ") + SDL_GetError());
    }
    // Untextured geometry blends by the renderer's mode, whereas textures carry their own, set
    // where each is made.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // The size must be known before SetTransform, which uses the height to turn y over.
    size_ = QueryOutputSize();
    SetTransform({});
  }

  ~SdlRenderer() override {
    // Textures go before the renderer they belong to, and the renderer before the surface it draws
    // on.
    ClearCaches();
    if (frame_ != nullptr) SDL_DestroyTexture(frame_);
    SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
  }

  Vec2i OutputSize() const override { return size_; }

  void BeginFrame(Color clear) override {
    // The frame number is the clock of the caches: entries used from here on are stamped with it.
    ++frameNumber_;
    if (window_ != nullptr) {
      // The window draws into a frame texture, then copies it to the screen,
      // so the finished frame can still be read back after it is presented.
      const Vec2i now = QueryOutputSize();
      // The frame texture follows the window's size. size_ changes together with it, and the clip
      // and transform set below are worked out from the new size.
      if (frame_ == nullptr || now != size_) {
        if (frame_ != nullptr) SDL_DestroyTexture(frame_);
        size_ = now;
        frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, size_.x, size_.y);
      }
      SDL_SetRenderTarget(renderer_, frame_);
    }
    inFrame_ = true;
    SetClip(std::nullopt);
    SetTransform({});
    const SDL_Color c = ToSdl(clear);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
  }

  void EndFrame() override {
    inFrame_ = false;
    SetClip(std::nullopt);
    if (window_ != nullptr && frame_ != nullptr) {
      // The target must return to the window before the copy, as the frame texture cannot be drawn
      // onto itself.
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
      SDL_RenderPresent(renderer_);
    }
    // Runs after the frame's draws have stamped their pictures, so anything shown in this frame is
    // kept.
    EvictUnused();
  }

  void SetTransform(const Affine2D& toScreen) override {
    transform_ = toScreen;
    Affine2D flip;  // screen (y up, origin bottom left) -> SDL (y down, origin top left)
    flip.d = -1;
    flip.ty = static_cast<float>(size_.y);
    // The product applies toScreen first and the flip second. With a height of 600, a screen point
    // (10, 0) lands at SDL (10, 600) and (10, 600) at (10, 0).
    toSdl_ = flip * toScreen;
  }
  const Affine2D& GetTransform() const override { return transform_; }

  void SetClip(std::optional<Rect> r) override {
    // Mirrors SDL's clip for the soft rasteriser, which does not go through SDL. It starts as the
    // whole image, which is also the result when no clip is asked for.
    clip_ = {0, 0, size_.x, size_.y};
    if (!r) {
      SDL_RenderSetClipRect(renderer_, nullptr);
      return;
    }
    // The rectangle is in screen pixels, untouched by the current transform, and grows outward to
    // whole pixels: x 2.2 with width 3 covers 2 to 6.
    const int x0 = static_cast<int>(std::floor(r->x)), x1 = static_cast<int>(std::ceil(r->x + r->width));
    const int y0 = static_cast<int>(std::floor(r->y)), y1 = static_cast<int>(std::ceil(r->y + r->height));
    // The top edge in screen space becomes SDL's y. In an image 100 high, y from 10 to 50.5 gives
    // y1 = 51, so the rectangle starts at 49 and is 41 high.
    SDL_Rect rect{x0, size_.y - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (rect.w == 0 || rect.h == 0) rect = {-1, -1, 1, 1};  // nothing visible
    SDL_RenderSetClipRect(renderer_, &rect);
    SDL_Rect visible;
    // Cut to the image, because the soft rasteriser writes to memory within these bounds. The
    // off-image rectangle used for an empty clip does not intersect and ends as zero size.
    if (SDL_IntersectRect(&rect, &clip_, &visible) == SDL_TRUE) {
      clip_ = visible;
    } else {
      clip_ = {0, 0, 0, 0};
    }
  }

  void DrawTriangles(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                     const Texture* texture) override {
    if (indices.empty() || vertices.empty()) return;
    if (indices.size() % 3 != 0) {
      log::Error("DrawTriangles: {} indices is not a whole number of triangles", indices.size());
      return;
    }
    // sdlIndices_ is how the indices reach Submit and SoftTriangles, so it must be filled before
    // either is called.
    sdlIndices_.resize(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      // One bad index drops the whole call before anything is drawn, rather than leaving half a
      // shape.
      if (indices[i] >= vertices.size()) {
        log::Error("DrawTriangles: index {} is past the {} vertices", indices[i], vertices.size());
        return;
      }
      sdlIndices_[i] = static_cast<int>(indices[i]);
    }
    // Only untextured triangles take the soft path here. A Texture has no pixels kept in memory
    // for it, so those go through SDL even when headless.
    if (texture == nullptr && surface_ != nullptr) {
      SoftTriangles(vertices, nullptr);
      return;
    }
    // The cast requires a texture made by this class.
    Submit(vertices, texture != nullptr ? static_cast<const SdlTexture*>(texture)->Native() : nullptr);
  }

  void DrawMesh(const Mesh& mesh) override {
    if (mesh.Empty()) return;
    if (mesh.batches.empty()) {
      DrawTriangles(mesh.vertices, mesh.indices, nullptr);
      return;
    }
    // The root of the determinant is the average scale: 3 pixels per unit one way and 12 the other
    // give 6.
    const float pixelsPerUnit = std::sqrt(std::abs(toSdl_.a * toSdl_.d - toSdl_.b * toSdl_.c));
    for (const MeshBatch& b : mesh.batches) {
      // The start is checked first so that the subtraction cannot wrap below zero, and comparing
      // this way avoids a sum that could overflow. A bad batch is skipped and the others are still
      // drawn.
      if (b.firstIndex > mesh.indices.size() || b.indexCount > mesh.indices.size() - b.firstIndex) {
        log::Error("DrawMesh: a batch reaches past the mesh's {} indices", mesh.indices.size());
        continue;
      }
      const std::span<const std::uint32_t> idx(mesh.indices.data() + b.firstIndex, b.indexCount);
      if (b.sprite) {
        // Rounded up, so that the picture has at least as many pixels as the average scale calls
        // for.
        const Vec2i px{static_cast<int>(std::ceil(b.sprite->size.x * pixelsPerUnit)),
                       static_cast<int>(std::ceil(b.sprite->size.y * pixelsPerUnit))};
        const SpriteEntry* e = SpritePicture(*b.sprite, px);
        if (e == nullptr) continue;
        DrawTrianglesNative(mesh.vertices, idx, *e);
      } else if (b.texture) {
        DrawTriangles(mesh.vertices, idx, b.texture.get());
      } else {
        DrawTriangles(mesh.vertices, idx, nullptr);
      }
    }
  }

  void DrawSprite(const Sprite& sprite, const Rect& rect, Color tint, bool flipX, bool flipY) override {
    Vec2 bl = rect.Min(), br{rect.x + rect.width, rect.y}, tl{rect.x, rect.y + rect.height};
    // The corners name the picture's own corners, so a mirror is made by moving them: the
    // picture's bottom left goes to the rectangle's bottom right, and its top left moves to stay
    // above it.
    if (flipX) std::swap(bl, br), tl = {rect.x + rect.width, rect.y + rect.height};
    if (flipY) {
      // For a rectangle from (0, 0) to (2, 1), the bottom corners move to (0, 1) and (2, 1) and
      // the top left to (0, 0).
      const Vec2 up = tl - bl;
      bl += up, br += up, tl -= up;
    }
    DrawSpriteQuad(sprite, bl, br, tl, tint);
  }

  void DrawSpriteQuad(const Sprite& sprite, Vec2 bl, Vec2 br, Vec2 tl, Color tint) override {
    const Vec2 p0 = Sdl(bl), p1 = Sdl(br), p3 = Sdl(tl);
    // Measured along the sides, so a turned sprite is rasterised at its own size and not at that
    // of its bounding box.
    const Vec2i px{RoundToInt(Len(p1 - p0)), RoundToInt(Len(p3 - p0))};
    // Skipped only when both sides round to nothing. A thin sprite still draws, since
    // SpritePicture raises the short side to one pixel.
    if (px.x < 1 && px.y < 1) return;
    const SpriteEntry* e = SpritePicture(sprite, px);
    if (e != nullptr) QuadNative(e->picture.texture, p0, p1, p3, tint, {0, 0, 1, 1}, e);
  }

  void DrawTextureQuad(const Texture& texture, Vec2 bl, Vec2 br, Vec2 tl, Color tint, Rect uv) override {
    // No sprite entry is passed, so this goes through SDL in headless mode as well.
    QuadNative(static_cast<const SdlTexture&>(texture).Native(), Sdl(bl), Sdl(br), Sdl(tl), tint, uv);
  }

  void DrawPolyline(std::span<const Vec2> points, float width, Color color, bool closed) override {
    // SDL's software renderer tests every pixel of a triangle's bounding
    // box, so a long thin diagonal costs its whole square: in a window, cut
    // segments into pieces of about 16 pixels, whose boxes stay small. The
    // headless image fills only covered spans and needs no cutting.
    const float scale = std::sqrt(std::abs(toSdl_.a * toSdl_.d - toSdl_.b * toSdl_.c));
    // Converted back to the points' units. At scale 2 and width 1 it is max(16, 2) / 2 = 8 units;
    // zero switches the cutting off.
    const float piece = scale > 0 && surface_ == nullptr ? std::max(16.0f, width * scale) / scale : 0;
    pieces_.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      pieces_.push_back(points[i]);
      const bool last = i + 1 == points.size();
      // The last point starts a segment only when the line is closed, and that segment runs back
      // to the first point.
      if (piece <= 0 || (last && !closed)) continue;
      const Vec2 a = points[i], b = points[last ? 0 : i + 1];
      // A segment of 100 units with pieces of 8 gives n = 12. The cap bounds the points added for
      // a very long segment.
      const int n = std::min(256, static_cast<int>(Len(b - a) / piece));
      // Only inner points are added, since the outer loop pushes each segment's ends.
      for (int k = 1; k < n; ++k) pieces_.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
    }
    scratch_.Clear();
    geometry::AppendPolyline(pieces_, width, color, closed, scratch_);
    DrawTriangles(scratch_.vertices, scratch_.indices, nullptr);
  }

  void FillConvexPolygon(std::span<const Vec2> points, Color color) override {
    scratch_.Clear();
    geometry::AppendConvexFan(points, color, scratch_);
    DrawTriangles(scratch_.vertices, scratch_.indices, nullptr);
  }

  void FillCircle(Vec2 center, float radius, Color color) override {
    const float px = radius * std::sqrt(std::abs(toSdl_.a * toSdl_.d - toSdl_.b * toSdl_.c));
    scratch_.Clear();
    // Detail follows the radius on screen: 5 pixels gives 12, 40 gives 40 and 500 gives 96.
    geometry::AppendCircle(center, radius, color, std::clamp(static_cast<int>(px), 12, 96), scratch_);
    DrawTriangles(scratch_.vertices, scratch_.indices, nullptr);
  }

  void DrawText(std::string_view utf8, const TextStyle& style, Vec2 position, Color color, Vec2 pivot) override {
    if (utf8.empty() || !(style.size > 0)) return;
    // Rasterise at the pixel size the text covers on screen.
    const float scale = std::sqrt(std::abs(toSdl_.a * toSdl_.d - toSdl_.b * toSdl_.c));
    if (!(scale > 0)) return;
    // A size of 0.5 units at scale 100 makes 50 pixels, with each pixel then worth 0.01 units.
    const int pixels = std::clamp(static_cast<int>(std::lround(style.size * scale)), 1, 1024);
    // Taken from the rounded and clamped pixel size, so the drawn text keeps the requested size in
    // units even when the rasterised one differs a little.
    const float unitsPerPixel = style.size / static_cast<float>(pixels);
    // Zero stands for no wrapping, so a very narrow positive width is raised to 1 to keep it from
    // meaning that.
    const int wrap = style.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(style.wrapWidth / unitsPerPixel))) : 0;
    const CachedPicture* pic = TextPicture(utf8, style, pixels, wrap);
    if (pic == nullptr) return;
    const Vec2 size{static_cast<float>(pic->size.x) * unitsPerPixel, static_cast<float>(pic->size.y) * unitsPerPixel};
    // A pivot of (0, 0) puts the text's bottom left at the position, and (0.5, 0.5) its centre.
    const Vec2 bl = position - Vec2{pivot.x * size.x, pivot.y * size.y};
    QuadNative(pic->texture, Sdl(bl), Sdl(bl + Vec2{size.x, 0}), Sdl(bl + Vec2{0, size.y}), color, {0, 0, 1, 1});
  }

  TexturePtr CreateTexture(int width, int height, std::span<const std::uint32_t> rgba) override {
    // The sides are widened before multiplying, so that a large width and height cannot overflow
    // int and match a wrong count.
    if (width < 1 || height < 1 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
      log::Error("CreateTexture: {} pixels do not make a {} x {} picture", rgba.size(), width, height);
      return nullptr;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (t == nullptr) {
      log::Error("CreateTexture: {}", SDL_GetError());
      return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, rgba.data(), width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return std::make_shared<SdlTexture>(t);
  }

  TexturePtr LoadTexture(const std::string& path) override {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (s == nullptr) {
      log::Error("Cannot load the image {}: {}", path, IMG_GetError());
      return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    // The texture has its own copy of the pixels, so the surface can go at once, whether or not
    // the texture was made.
    SDL_FreeSurface(s);
    if (t == nullptr) {
      log::Error("Cannot load the image {}: {}", path, SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return std::make_shared<SdlTexture>(t);
  }

  // Returns the picture with its top row first. An empty result means there is no frame to read or
  // the read failed, which SaveScreenshot relies on.
  std::vector<std::uint32_t> ReadPixels() override {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size_.x) * static_cast<std::size_t>(size_.y));
    if (pixels.empty()) return pixels;
    if (surface_ != nullptr) {
      SDL_LockSurface(surface_);
      // Copied row by row because the surface's pitch may be wider than the pixels in a row.
      for (int y = 0; y < size_.y; ++y) {
        std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.x)],
                    static_cast<const Uint8*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch,
                    static_cast<std::size_t>(size_.x) * 4);
      }
      SDL_UnlockSurface(surface_);
      return pixels;
    }
    // A window has no frame texture until the first BeginFrame.
    if (frame_ == nullptr) return {};
    // The target is remembered and put back, so reading works both during a frame and after it.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, frame_);
    const int ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), size_.x * 4);
    SDL_SetRenderTarget(renderer_, previous);
    if (ok != 0) {
      log::Error("Cannot read the frame: {}", SDL_GetError());
      return {};
    }
    return pixels;
  }

  bool SaveScreenshot(const std::string& path) override {
    std::vector<std::uint32_t> pixels = ReadPixels();
    if (pixels.empty()) {
      log::Error("Cannot save the screenshot {}: there is no frame", path);
      return false;
    }
    // The surface borrows the memory of `pixels`, which must stay alive and unresized until the
    // surface is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size_.x, size_.y, 32, size_.x * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    // Encoded in memory, then written in one checked write: the image
    // library's own file writes would take a full disk for success.
    std::vector<std::uint8_t> png;
    SDL_RWops* out = MemoryWriter(png);
    // The 0 keeps the image library from closing the stream, which is freed below on success and
    // failure alike.
    const bool encoded = s != nullptr && out != nullptr && IMG_SavePNG_RW(s, out, 0) == 0;
    if (!encoded) log::Error("Cannot save the screenshot {}: {}", path, IMG_GetError());
    if (out != nullptr) SDL_FreeRW(out);
    if (s != nullptr) SDL_FreeSurface(s);
    if (!encoded) return false;
    std::string error;
    if (!platform::WriteWholeFile(path, png, &error)) {
      log::Error("Cannot save the screenshot {}", error);
      return false;
    }
    return true;
  }

 private:
  // An SDL stream that appends what is written to `bytes` (which outlives it).
  static SDL_RWops* MemoryWriter(std::vector<std::uint8_t>& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    // An offset is stored rather than a pointer into the vector, since growing the vector may move
    // its bytes.
    rw->hidden.unknown.data2 = nullptr;  // the write position, as an offset
    rw->size = [](SDL_RWops* c) -> Sint64 { return static_cast<Sint64>(Bytes(c).size()); };
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
      const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Position(c) : static_cast<Sint64>(Bytes(c).size());
      const Sint64 to = base + offset;
      // Moving past the end is allowed, and the next write fills the gap with zeros; only a
      // negative position is refused.
      if (to < 0) return -1;
      c->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(to));
      return to;
    };
    // The stream is for writing only, so a read reports nothing read.
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t count) -> size_t {
      std::vector<std::uint8_t>& b = Bytes(c);
      const std::size_t at = static_cast<std::size_t>(Position(c)), n = size * count;
      // Grows only as far as needed, so writing over earlier bytes keeps those after them: 4 bytes
      // at offset 4 of 100 leave the length at 100.
      if (b.size() < at + n) b.resize(at + n);
      std::memcpy(b.data() + at, data, n);
      c->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(at + n));
      return count;
    };
    rw->close = [](SDL_RWops* c) -> int {
      SDL_FreeRW(c);
      return 0;
    };
    return rw;
  }
  static std::vector<std::uint8_t>& Bytes(SDL_RWops* c) {
    return *static_cast<std::vector<std::uint8_t>*>(c->hidden.unknown.data1);
  }
  static Sint64 Position(SDL_RWops* c) {
    return static_cast<Sint64>(reinterpret_cast<std::uintptr_t>(c->hidden.unknown.data2));
  }

  Vec2i QueryOutputSize() const {
    if (surface_ != nullptr) return {surface_->w, surface_->h};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // At least one pixel each way, so a window reporting no area still gives a usable texture
    // size.
    return {std::max(1, w), std::max(1, h)};
  }

  Vec2 Sdl(Vec2 p) const {
    const Vec3 q = toSdl_.Apply({p.x, p.y, 0});
    return {q.x, q.y};
  }

  // Vertices in current space -> SDL's, then one geometry call.
  void Submit(std::span<const Vertex> vertices, SDL_Texture* texture) {
    // The caller must have put checked indices into sdlIndices_. The vertex buffer is a member so
    // that its memory is reused between calls.
    sdlVertices_.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const Vec2 p = Sdl(vertices[i].position);
      sdlVertices_[i] = {{p.x, p.y}, ToSdl(vertices[i].color), {vertices[i].uv.x, vertices[i].uv.y}};
    }
    SDL_RenderGeometry(renderer_, texture, sdlVertices_.data(), static_cast<int>(sdlVertices_.size()),
                       sdlIndices_.data(), static_cast<int>(sdlIndices_.size()));
  }

  // Takes the whole cache entry and not just its texture, because the headless path needs the
  // premultiplied pixels.
  void DrawTrianglesNative(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                           const SpriteEntry& picture) {
    sdlIndices_.resize(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      if (indices[i] >= vertices.size()) {
        log::Error("DrawMesh: index {} is past the {} vertices", indices[i], vertices.size());
        return;
      }
      sdlIndices_[i] = static_cast<int>(indices[i]);
    }
    if (surface_ != nullptr) {
      SoftTriangles(vertices, &picture);
      return;
    }
    Submit(vertices, picture.picture.texture);
  }

  // The headless image as the soft rasteriser's target. SDL's queued drawing
  // is flushed first, so that what was drawn earlier stays underneath.
  soft::Target Image() {
    SDL_RenderFlush(renderer_);
    // The pitch is in bytes and the target counts pixels, hence the division. clip_ goes along
    // because direct writes bypass SDL's own clip.
    return {static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch / 4, clip_.x, clip_.y, clip_.x + clip_.w,
            clip_.y + clip_.h};
  }

  static soft::Picture PictureOf(const SpriteEntry& e) {
    // Borrows the entry's pixels, which are kept only in headless mode, so the result must not
    // outlive the cache entry.
    return {e.pixels.data(), e.picture.size.x, e.picture.size.y};
  }

  // Triangles of sdlIndices_ into the headless image, plain or over a sprite's picture.
  void SoftTriangles(std::span<const Vertex> vertices, const SpriteEntry* picture) {
    // Colours stay as floats here, unlike in Submit, which rounds them to bytes.
    softPoints_.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const Vec2 p = Sdl(vertices[i].position);
      const Color& c = vertices[i].color;
      softPoints_[i] = {p.x, p.y, c.r, c.g, c.b, c.a, vertices[i].uv.x, vertices[i].uv.y};
    }
    const soft::Picture pic = picture != nullptr ? PictureOf(*picture) : soft::Picture{};
    soft::FillTriangles(Image(), softPoints_, sdlIndices_, picture != nullptr ? &pic : nullptr);
  }

  // A textured parallelogram in SDL pixels: p0 the picture's bottom left, p1
  // its bottom right, p3 its top left.
  void QuadNative(SDL_Texture* t, Vec2 p0, Vec2 p1, Vec2 p3, Color tint, Rect uv,
                  const SpriteEntry* sprite = nullptr) {
    const SDL_Color c = ToSdl(tint);
    // Tested after rounding, so an alpha too faint to make one step of 255 also draws nothing.
    if (c.a == 0) return;
    const Vec2 u = p1 - p0, v = p3 - p0;
    const float lu = Len(u), lv = Len(v);
    // A side of almost no length has no area to fill, and returning here keeps such quads out of
    // both paths below.
    if (lu < 1e-4f || lv < 1e-4f) return;
    const bool soft = surface_ != nullptr && sprite != nullptr;
    // An upright, unmirrored picture drawn at its own size (the common case:
    // sprites are rasterised at the size they are drawn) is a plain blit,
    // which SDL's software renderer does far faster than it fills triangles.
    // It is snapped to whole pixels so the blit is never a stretch.
    const bool upright = std::abs(u.y) <= 1e-3f * lu && std::abs(v.x) <= 1e-3f * lv && u.x > 0 && v.y < 0;
    // Upright means u points right and v points up, which is negative y in SDL. The tolerance of a
    // thousandth lets a picture 500 pixels wide tilt by half a pixel.
    if (upright) {
      int tw = 0, th = 0;
      SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
      // The uv rectangle is a fraction of the texture and becomes whole texels here.
      const SDL_Rect src{RoundToInt(uv.x * static_cast<float>(tw)),
                         RoundToInt(uv.y * static_cast<float>(th)),
                         RoundToInt(uv.width * static_cast<float>(tw)),
                         RoundToInt(uv.height * static_cast<float>(th))};
      // A side within a pixel of the source takes the source's size: 63.6 against 64 draws as 64.
      const int w = std::abs(lu - static_cast<float>(src.w)) < 1 ? src.w : RoundToInt(lu);
      const int h = std::abs(lv - static_cast<float>(src.h)) < 1 ? src.h : RoundToInt(lv);
      // Centred on the true middle, so the snapping does not favour one side. With p3.x = 10.3, lu
      // = 63.6 and w = 64, x is 10.3 + 31.8 - 32 = 10.1, giving 10.
      const SDL_Rect dst{RoundToInt(p3.x + lu * 0.5f - static_cast<float>(w) * 0.5f),
                         RoundToInt(p3.y + lv * 0.5f - static_cast<float>(h) * 0.5f), w, h};
      // The soft blit copies pixel for pixel, so a picture that would be stretched falls through
      // to SDL instead.
      if (soft && w == src.w && h == src.h) {
        const std::uint32_t tintBytes = static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
                                        (static_cast<std::uint32_t>(c.b) << 16) | (static_cast<std::uint32_t>(c.a) << 24);
        soft::Blit(Image(), PictureOf(*sprite), src.x, src.y, dst.x, dst.y, w, h, tintBytes);
        return;
      }
      // These settings stay on the texture, which the cache shares between draws, so both are set
      // before each copy. Geometry ignores them and takes its tint from the vertices.
      SDL_SetTextureColorMod(t, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(t, c.a);
      SDL_RenderCopy(renderer_, t, &src, &dst);
      return;
    }
    // Turned, mirrored or sheared: two textured triangles.
    const Vec2 p2 = p1 + v;
    // Texture v runs downward, so the picture's bottom corners take uv.y + uv.height and its top
    // corners uv.y.
    const SDL_FPoint uv0{uv.x, uv.y + uv.height}, uv1{uv.x + uv.width, uv.y + uv.height}, uv2{uv.x + uv.width, uv.y},
        uv3{uv.x, uv.y};
    if (soft) {
      const soft::Point corners[4] = {{p0.x, p0.y, tint.r, tint.g, tint.b, tint.a, uv0.x, uv0.y},
                                      {p1.x, p1.y, tint.r, tint.g, tint.b, tint.a, uv1.x, uv1.y},
                                      {p2.x, p2.y, tint.r, tint.g, tint.b, tint.a, uv2.x, uv2.y},
                                      {p3.x, p3.y, tint.r, tint.g, tint.b, tint.a, uv3.x, uv3.y}};
      const int quad[6] = {0, 1, 2, 0, 2, 3};
      const soft::Picture pic = PictureOf(*sprite);
      soft::FillTriangles(Image(), corners, quad, &pic);
      return;
    }
    const SDL_Vertex verts[4] = {{{p0.x, p0.y}, c, uv0}, {{p1.x, p1.y}, c, uv1}, {{p2.x, p2.y}, c, uv2}, {{p3.x, p3.y}, c, uv3}};
    // Both triangles share the diagonal from p0 to p2.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, t, verts, 4, idx, 6);
  }

  // The sprite rasterised at w x h pixels (cached).
  const SpriteEntry* SpritePicture(const Sprite& sprite, Vec2i px) {
    // The key is built from the clamped size, so all requests past the limit share one picture,
    // and the quad stretches it.
    px.x = std::clamp(px.x, 1, kMaxTextureSide);
    px.y = std::clamp(px.y, 1, kMaxTextureSide);
    const SpriteKey key{&sprite, px.x, px.y};
    auto it = sprites_.find(key);
    // The address alone does not prove it is the same sprite, so name, shape count and size are
    // compared too. On a mismatch the old texture is destroyed and the code below builds a new
    // one.
    if (it != sprites_.end() && (it->second.name != sprite.name || it->second.shapeCount != sprite.shapes.size() ||
                                 it->second.size != sprite.size)) {
      SDL_DestroyTexture(it->second.picture.texture);
      sprites_.erase(it);
      it = sprites_.end();
    }
    if (it == sprites_.end()) {
      std::vector<std::uint32_t> pixels;
      SDL_Texture* t = RasteriseSprite(sprite, px, pixels);
      // A failure is not cached, so the next draw tries again.
      if (t == nullptr) return nullptr;
      SpriteEntry entry{{t, frameNumber_, px}, {}, sprite.name, sprite.shapes.size(), sprite.size};
      // In a window the texture is enough, and the second copy is dropped to save memory.
      if (surface_ != nullptr) entry.pixels = std::move(pixels);
      it = sprites_.emplace(key, std::move(entry)).first;
    }
    it->second.picture.lastUsed = frameNumber_;
    // Adding other entries does not move this one, but erasing it ends the pointer's life, so
    // callers should use it at once and not keep it across frames.
    return &it->second;
  }

  // The sprite's shapes drawn by SDL's software renderer at ss x ss samples
  // a pixel onto a clear picture (which leaves colour premultiplied), then
  // each block averaged. The texture gets the straight colours;
  // `premultiplied` keeps the other form for the headless image.
  SDL_Texture* RasteriseSprite(const Sprite& sprite, Vec2i px, std::vector<std::uint32_t>& premultiplied) {
    // A 64-pixel picture gets the full 4 samples per axis, one of 1000 gets 2048 / 1000 = 2 and
    // one of 2048 gets 1, so the surface's sides stay within the limit.
    const int ss = std::max(1, std::min(kSupersample, kMaxTextureSide / std::max(px.x, px.y)));
    const int bw = px.x * ss, bh = px.y * ss;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, bw, bh, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface);
    if (sw == nullptr) {
      SDL_FreeSurface(surface);
      return nullptr;
    }
    // Cleared to transparent black, so samples no shape touches add nothing to any channel's sum.
    SDL_SetRenderDrawColor(sw, 0, 0, 0, 0);
    SDL_RenderClear(sw);
    std::vector<Vertex> verts;
    std::vector<std::uint32_t> idx;
    TessellateSprite(sprite, verts, idx);
    // Sprite units (pivot at the origin, y up) -> the picture's samples (y
    // down). A sliced sprite keeps its insets' shape at the picture's aspect.
    const Vec2 picture{static_cast<float>(bw), static_cast<float>(bh)};
    std::vector<SDL_Vertex> sv(verts.size());
    for (std::size_t i = 0; i < verts.size(); ++i) {
      const Vec2 p = SlicedPoint(sprite, verts[i].position, picture);
      // Turns y over, as the surface's first row is the top.
      sv[i] = {{p.x, picture.y - p.y}, ToSdl(verts[i].color), {0, 0}};
    }
    std::vector<int> si(idx.begin(), idx.end());
    SDL_SetRenderDrawBlendMode(sw, SDL_BLENDMODE_BLEND);
    if (!sv.empty() && !si.empty()) {
      SDL_RenderGeometry(sw, nullptr, sv.data(), static_cast<int>(sv.size()), si.data(), static_cast<int>(si.size()));
    }
    // The drawing may still be queued, so it is finished and the renderer destroyed before the
    // surface is read.
    SDL_RenderPresent(sw);
    SDL_DestroyRenderer(sw);
    SDL_LockSurface(surface);
    std::vector<std::uint32_t> big(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
    for (int y = 0; y < bh; ++y) {
      // The rows are packed tightly so the averaging below can index by bw and ignore the pitch.
      std::memcpy(big.data() + static_cast<std::ptrdiff_t>(y) * bw,
                  static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                  static_cast<std::size_t>(bw) * 4);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);

    // Averaging premultiplied samples and dividing the alpha back out keeps
    // edges their true colour instead of darkening them.
    const std::size_t count = static_cast<std::size_t>(px.x) * static_cast<std::size_t>(px.y);
    std::vector<std::uint32_t> straight(count, 0);
    premultiplied.assign(count, 0);
    const unsigned n = static_cast<unsigned>(ss * ss);
    for (int y = 0; y < px.y; ++y) {
      for (int x = 0; x < px.x; ++x) {
        // One sum per channel, alpha last. At most 16 samples of 255 add up to 4080, far from
        // overflowing, even times 255 below.
        unsigned sum[4] = {0, 0, 0, 0};
        for (int j = 0; j < ss; ++j) {
          const std::uint32_t* row = big.data() + static_cast<std::ptrdiff_t>(y * ss + j) * bw + x * ss;
          for (int i = 0; i < ss; ++i) {
            for (int k = 0; k < 4; ++k) sum[k] += (row[i] >> (8 * k)) & 0xff;
          }
        }
        // p is the premultiplied pixel and q the straight one. With 8 of 16 samples opaque red,
        // red and alpha both sum to 2040: p gets red 127 and alpha 127, while q gets red 255 and
        // alpha 127.
        std::uint32_t p = 0, q = 0;
        // No channel above its alpha, which the blends rely on (SDL's rounding may leave one a step over).
        const unsigned alpha = sum[3] / n;
        for (int k = 0; k < 3; ++k) p |= std::min(alpha, sum[k] / n) << (8 * k);
        p |= alpha << 24;
        // Without any alpha there is no colour to recover and the division would be by zero, so q
        // stays 0.
        if (sum[3] > 0) {
          // Capped because a colour sum slightly above the alpha sum would give more than 255 and
          // spill into the next channel.
          for (int k = 0; k < 3; ++k) q |= std::min(255u, sum[k] * 255u / sum[3]) << (8 * k);
          q |= p & 0xff000000u;
        }
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(px.x) + static_cast<std::size_t>(x);
        premultiplied[at] = p;
        straight[at] = q;
      }
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, px.x, px.y);
    if (t == nullptr) return nullptr;
    SDL_UpdateTexture(t, nullptr, straight.data(), px.x * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
  }

  const CachedPicture* TextPicture(std::string_view utf8, const TextStyle& style, int pixels, int wrap) {
    // Colour is not part of the key: DrawText applies it as a tint, so the same text in several
    // colours shares one picture.
    TextKey key{std::string(utf8), style.font, style.bold, static_cast<int>(style.align), pixels, wrap};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
      SDL_Surface* s = fonts::RenderText(utf8, style, pixels, wrap);
      if (s == nullptr) return nullptr;
      SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
      // The size is read before the surface is freed, and DrawText needs it to lay out the quad.
      const Vec2i size{s->w, s->h};
      SDL_FreeSurface(s);
      if (t == nullptr) return nullptr;
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      it = texts_.emplace(std::move(key), CachedPicture{t, frameNumber_, size}).first;
    }
    it->second.lastUsed = frameNumber_;
    return &it->second;
  }

  void EvictUnused() {
    // Stops the unsigned subtraction below from wrapping during the first frames.
    if (frameNumber_ < kCacheFrames) return;
    const std::uint64_t oldest = frameNumber_ - kCacheFrames;
    std::erase_if(sprites_, [&](auto& kv) {
      // At frame 300 the limit is 180: a picture last used in frame 180 stays and one from 179
      // goes.
      if (kv.second.picture.lastUsed >= oldest) return false;
      // The texture must be destroyed here, since erasing the entry would only forget the pointer.
      SDL_DestroyTexture(kv.second.picture.texture);
      return true;
    });
    std::erase_if(texts_, [&](auto& kv) {
      if (kv.second.lastUsed >= oldest) return false;
      SDL_DestroyTexture(kv.second.texture);
      return true;
    });
  }

  // Must run while the renderer still exists, because the textures belong to it.
  void ClearCaches() {
    for (auto& [k, e] : sprites_) SDL_DestroyTexture(e.picture.texture);
    for (auto& [k, e] : texts_) SDL_DestroyTexture(e.texture);
    sprites_.clear();
    texts_.clear();
  }

  // Holds what decides how the text's pixels look. A style setting that changes the rendering has
  // to be added here and filled in by TextPicture, or old pictures would be shown for it.
  struct TextKey {
    std::string text, font;
    bool bold;
    int align, pixels, wrap;
    bool operator==(const TextKey&) const = default;
  };
  // Mixes the same fields that equality compares, shifted or multiplied so that small numbers do
  // not cancel each other out.
  struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const {
      return std::hash<std::string>()(k.text) ^ (std::hash<std::string>()(k.font) << 1) ^
             (static_cast<std::size_t>(k.pixels) * 2654435761u) ^ (static_cast<std::size_t>(k.wrap) << 7) ^
             (static_cast<std::size_t>(k.align) << 3) ^ (k.bold ? 0x9e37u : 0u);
    }
  };

  // Null means headless, in which case surface_ is set; in a window surface_ is null. The methods
  // tell the two modes apart by testing either one.
  platform::Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // Window mode only, and null until the first frame.
  SDL_Texture* frame_ = nullptr;
  Vec2i size_{1, 1};
  // Kept as the caller gave it, for GetTransform. toSdl_ is derived from it and size_, so both are
  // changed through SetTransform.
  Affine2D transform_;
  Affine2D toSdl_;
  bool inFrame_ = false;
  std::uint64_t frameNumber_ = 0;
  std::vector<SDL_Vertex> sdlVertices_;
  std::vector<int> sdlIndices_;
  std::vector<soft::Point> softPoints_;
  SDL_Rect clip_{0, 0, 1, 1};  // SDL pixels; what the headless rasteriser may touch
  // Shared by the shape methods, each of which clears it before use; its contents do not last past
  // one call.
  geometry::TriangleList scratch_;
  std::vector<Vec2> pieces_;
  std::unordered_map<SpriteKey, SpriteEntry, SpriteKeyHash> sprites_;
  std::unordered_map<TextKey, CachedPicture, TextKeyHash> texts_;
};

}  // namespace

std::unique_ptr<Renderer> CreateWindowRenderer(platform::Window& window, WindowRendererSettings settings) {
  // The zero width and height are not read, since in window mode the size comes from SDL.
  return std::make_unique<SdlRenderer>(&window, settings, 0, 0);
}

std::unique_ptr<Renderer> CreateHeadlessRenderer(int width, int height) {
  // Checked before the surface is made, so the caller gets the sizes in the message.
  if (width < 1 || height < 1) {
    throw std::runtime_error("Cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " image");
  }
  return std::make_unique<SdlRenderer>(nullptr, WindowRendererSettings{}, width, height);
}

}  // namespace engine
