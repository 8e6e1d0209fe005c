// A typical level frame at 1920 x 1080: level 1 with the finger down (laser
// and crosshair showing), the backdrop, the world and the game's interface.
//
//   BM_LevelFrameOverDirectSdl  RenderSystem::DrawFrame on the headless
//                               software back end against SDL's software
//                               renderer drawing the same primitives directly
//                               (recorded from one engine frame: the sprites as
//                               ready textures at the size they are drawn,
//                               shapes and lines as SDL geometry, text as
//                               SDL_ttf textures), interleaved frame by frame.
//                               "ratio" = engine / direct. Target <= 1.2.
// Both pictures are written once (TARVIX_BENCH_PNG=folder) for a look:
// engine.png and direct.bmp.

#include "bench/game_session.h"

#include "engine/render/geometry.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using engine::Vec2;

// Measures what the engine's drawing costs over plain SDL for one real picture. A game session is
// played to a still moment, then its back end is replaced by a Recorder, which passes calls on to
// a headless renderer and, during a single frame, also turns the drawing calls into a list of Ops
// in SDL's terms. Replay draws that list on a DirectTarget. The order matters: one frame warms the
// new back end, the next is recorded, one replay follows, and only then do the timed pairs of
// engine frame and replay begin.
SDL_Color ToSdl(engine::Color c) {
  // Clamped before the cast, since a channel above 1 would wrap in eight bits: 1.2 gives 306,
  // which would become 50 and not 255. Rounded, so 0.5 gives 128.
  auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}
float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The replay's target: SDL's software renderer on a 1920 x 1080 image.
struct DirectTarget {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  DirectTarget(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = SDL_CreateSoftwareRenderer(surface);
    // Geometry without a texture blends by this mode, which SDL starts at none; without it
    // translucent shapes would overwrite what lies under them.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }
  ~DirectTarget() {
    // The renderer draws into the surface's pixels, so it goes first.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

// Forwards every call to the engine's back end; while recording, also notes
// each primitive as SDL would be asked to draw it.
class Recorder final : public engine::Renderer {
 public:
  Recorder(std::unique_ptr<engine::Renderer> inner, DirectTarget& target) : inner_(std::move(inner)), target_(target) {
    TTF_Init();
  }
  ~Recorder() override {
    for (auto& [key, t] : textures_) SDL_DestroyTexture(t);
    for (auto& [key, t] : placeholders_) SDL_DestroyTexture(t);
    for (Op& op : ops_) {
      if (op.ownsTexture) SDL_DestroyTexture(op.texture);
    }
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  }

  // Off during the timed frames, so there the recorder adds only the forwarding and, in the
  // drawing calls, a test of this flag.
  bool recording = false;
  int Primitives() const { return static_cast<int>(ops_.size()); }

  // Draws the ops in the order they were recorded, because clears, clips and blending depend on
  // what came before. The list is left as it is, so it can be replayed any number of times.
  void Replay() {
    SDL_Renderer* r = target_.renderer;
    for (const Op& op : ops_) {
      switch (op.kind) {
        case Kind::Clear:
          SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a);
          SDL_RenderClear(r);
          break;
        case Kind::Clip:
          // A null rectangle turns clipping off again.
          SDL_RenderSetClipRect(r, op.clipped ? &op.rect : nullptr);
          break;
        case Kind::Geometry:
          SDL_RenderGeometry(r, op.texture, op.vertices.data(), static_cast<int>(op.vertices.size()),
                             op.indices.data(), static_cast<int>(op.indices.size()));
          break;
        case Kind::Copy:
          // Tint and alpha are state of the texture, and one cached texture can serve several ops
          // with different tints, so both are set before each copy.
          SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
          SDL_SetTextureAlphaMod(op.texture, op.color.a);
          SDL_RenderCopy(r, op.texture, nullptr, &op.rect);
          break;
      }
    }
    // SDL may still hold queued commands; flushing puts their cost inside the measured time and
    // the pixels in the surface before it is saved.
    SDL_RenderFlush(r);
  }

  // engine::Renderer
  engine::Vec2i OutputSize() const override { return inner_->OutputSize(); }
  void BeginFrame(engine::Color clear) override {
    inner_->BeginFrame(clear);
    if (recording) {
      // Starting a frame empties the list, so it holds one frame, with its clear first.
      ops_.clear();
      Op op;
      op.kind = Kind::Clear;
      op.color = ToSdl(clear);
      ops_.push_back(std::move(op));
    }
  }
  void EndFrame() override { inner_->EndFrame(); }
  void SetTransform(const engine::Affine2D& m) override {
    inner_->SetTransform(m);
    // Kept up to date even when not recording, so a transform set earlier is already known when
    // recording begins.
    toScreen_ = m;
  }
  const engine::Affine2D& GetTransform() const override { return inner_->GetTransform(); }
  void SetClip(std::optional<engine::Rect> rect) override {
    inner_->SetClip(rect);
    if (!recording) return;
    Op op;
    op.kind = Kind::Clip;
    op.clipped = rect.has_value();
    if (rect) {
      // The rectangle is in output pixels with y upwards, and SDL wants its top edge measured from
      // the top: at height 1080, y 100 and height 200 give 1080 - 100 - 200 = 780. The transform
      // is not applied to it.
      const float h = static_cast<float>(OutputSize().y);
      op.rect = {static_cast<int>(std::lround(rect->x)), static_cast<int>(std::lround(h - rect->y - rect->height)),
                 static_cast<int>(std::lround(rect->width)), static_cast<int>(std::lround(rect->height))};
    }
    ops_.push_back(std::move(op));
  }
  void DrawTriangles(std::span<const engine::Vertex> vertices, std::span<const std::uint32_t> indices,
                     const engine::Texture* texture) override {
    inner_->DrawTriangles(vertices, indices, texture);
    if (recording) Geometry(vertices, indices, texture != nullptr ? Placeholder(texture->Size()) : nullptr);
  }
  void DrawMesh(const engine::Mesh& mesh) override {
    inner_->DrawMesh(mesh);
    if (!recording || mesh.Empty()) return;
    // A mesh without batches is a single list of triangles coloured by its vertices alone.
    if (mesh.batches.empty()) {
      Geometry(mesh.vertices, mesh.indices, nullptr);
      return;
    }
    const float ppu = Scale();
    for (const engine::MeshBatch& b : mesh.batches) {
      // Skips a batch that reaches past the index list. The first test keeps the subtraction from
      // wrapping, and subtracting avoids a sum that could overflow.
      if (b.firstIndex > mesh.indices.size() || b.indexCount > mesh.indices.size() - b.firstIndex) continue;
      const std::span<const std::uint32_t> idx(mesh.indices.data() + b.firstIndex, b.indexCount);
      SDL_Texture* t = nullptr;
      if (b.sprite) {
        // The texture is made at the sprite's size on screen, rounded up: 0.625 units at 108
        // pixels per unit is 67.5, so 68 pixels.
        t = SpriteTexture(*b.sprite, {static_cast<int>(std::ceil(b.sprite->size.x * ppu)),
                                      static_cast<int>(std::ceil(b.sprite->size.y * ppu))});
      } else if (b.texture) {
        t = Placeholder(b.texture->Size());
      }
      Geometry(mesh.vertices, idx, t);
    }
  }
  void DrawSprite(const engine::Sprite& sprite, const engine::Rect& rect, engine::Color tint, bool flipX,
                  bool flipY) override {
    inner_->DrawSprite(sprite, rect, tint, flipX, flipY);
    if (!recording) return;
    // Mirroring is expressed by moving the corners. For a 2 x 1 rectangle at the origin, flipX
    // gives bl (2,0), br (0,0), tl (2,1), and flipY alone gives bl (0,1), br (2,1), tl (0,0). Quad
    // then sees that the picture is not upright and draws it as triangles.
    Vec2 bl = rect.Min(), br{rect.x + rect.width, rect.y}, tl{rect.x, rect.y + rect.height};
    if (flipX) std::swap(bl, br), tl = {rect.x + rect.width, rect.y + rect.height};
    if (flipY) {
      const Vec2 up = tl - bl;
      bl += up, br += up, tl -= up;
    }
    Quad(sprite, bl, br, tl, tint);
  }
  void DrawSpriteQuad(const engine::Sprite& sprite, Vec2 bl, Vec2 br, Vec2 tl, engine::Color tint) override {
    inner_->DrawSpriteQuad(sprite, bl, br, tl, tint);
    if (recording) Quad(sprite, bl, br, tl, tint);
  }
  void DrawTextureQuad(const engine::Texture& texture, Vec2 bl, Vec2 br, Vec2 tl, engine::Color tint,
                       engine::Rect uv) override {
    inner_->DrawTextureQuad(texture, bl, br, tl, tint, uv);
    // The uv rectangle is not carried over: the texture used here is one flat colour, so every
    // part of it looks the same.
    if (recording) QuadGeometry(Placeholder(texture.Size()), Sdl(bl), Sdl(br), Sdl(tl), ToSdl(tint));
  }
  void DrawPolyline(std::span<const Vec2> points, float width, engine::Color color, bool closed) override {
    inner_->DrawPolyline(points, width, color, closed);
    if (!recording) return;
    // The append calls add to the list, so the shape before must be cleared out first.
    scratch_.Clear();
    engine::geometry::AppendPolyline(points, width, color, closed, scratch_);
    Geometry(scratch_.vertices, scratch_.indices, nullptr);
  }
  void FillConvexPolygon(std::span<const Vec2> points, engine::Color color) override {
    inner_->FillConvexPolygon(points, color);
    if (!recording) return;
    scratch_.Clear();
    engine::geometry::AppendConvexFan(points, color, scratch_);
    Geometry(scratch_.vertices, scratch_.indices, nullptr);
  }
  void FillCircle(Vec2 center, float radius, engine::Color color) override {
    inner_->FillCircle(center, radius, color);
    if (!recording) return;
    scratch_.Clear();
    // One segment per pixel of radius, within 12 to 96: a radius of 0.5 at 108 pixels per unit
    // gives 54 segments, and a tiny dot still gets 12.
    engine::geometry::AppendCircle(center, radius, color, std::clamp(static_cast<int>(radius * Scale()), 12, 96),
                                   scratch_);
    Geometry(scratch_.vertices, scratch_.indices, nullptr);
  }
  void DrawText(std::string_view utf8, const engine::TextStyle& style, Vec2 position, engine::Color color,
                Vec2 pivot) override {
    inner_->DrawText(utf8, style, position, color, pivot);
    // Written as a negation so that a size that is not a number is turned away too.
    if (!recording || utf8.empty() || !(style.size > 0)) return;
    const int px = std::max(1, static_cast<int>(std::lround(style.size * Scale())));
    TTF_Font* font = Font(style.font, style.bold, px);
    if (font == nullptr) return;
    // A string_view need not end in a zero, which SDL_ttf expects.
    const std::string text(utf8);
    // Rendered in white, so that the colour set at replay becomes the text's colour. The wrap
    // width is converted to pixels.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255},
                                                    static_cast<Uint32>(style.wrapWidth * Scale()));
    if (s == nullptr) return;
    Op op;
    op.kind = Kind::Copy;
    op.texture = SDL_CreateTextureFromSurface(target_.renderer, s);
    op.ownsTexture = true;
    SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_BLEND);
    const Vec2 at = Sdl(position);
    // The pivot is a fraction of the text's box counted from the bottom left, while the rectangle
    // starts at the top left, hence 1 - pivot.y. A 200 x 40 text with pivot (0.5, 0.5) at (960,
    // 540) starts at (860, 520).
    op.rect = {static_cast<int>(std::lround(at.x - pivot.x * static_cast<float>(s->w))),
               static_cast<int>(std::lround(at.y - (1 - pivot.y) * static_cast<float>(s->h))), s->w, s->h};
    op.color = ToSdl(color);
    SDL_FreeSurface(s);
    ops_.push_back(std::move(op));
  }
  engine::TexturePtr CreateTexture(int w, int h, std::span<const std::uint32_t> rgba) override {
    return inner_->CreateTexture(w, h, rgba);
  }
  engine::TexturePtr LoadTexture(const std::string& path) override { return inner_->LoadTexture(path); }
  bool SaveScreenshot(const std::string& path) override { return inner_->SaveScreenshot(path); }
  std::vector<std::uint32_t> ReadPixels() override { return inner_->ReadPixels(); }

 private:
  enum class Kind { Clear, Clip, Geometry, Copy };
  // One drawing step. Clear uses color; Clip uses clipped and rect; Geometry uses texture,
  // vertices and indices; Copy uses texture, color and rect.
  struct Op {
    Kind kind = Kind::Geometry;
    SDL_Texture* texture = nullptr;
    // Set only for text, whose texture is made for each call and is in no cache; sprite and
    // placeholder textures can be shared between ops.
    bool ownsTexture = false;
    bool clipped = false;
    SDL_Rect rect{};
    SDL_Color color{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
  };

  // Pixels per unit, as the square root of the area the transform gives a unit square, so rotation
  // does not change it. Uneven scales give their geometric mean: 100 and 144 make 120.
  float Scale() const { return std::sqrt(std::abs(toScreen_.a * toScreen_.d - toScreen_.b * toScreen_.c)); }
  // Applies the current transform, then turns y over, as SDL counts it from the top: at height
  // 1080, y 300 becomes 780.
  Vec2 Sdl(Vec2 p) const {
    const engine::Vec3 q = toScreen_.Apply({p.x, p.y, 0});
    return {q.x, static_cast<float>(OutputSize().y) - q.y};
  }

  // Copies everything into the op, already in screen coordinates, because the spans may point into
  // scratch_, which the next shape reuses. A mesh batch brings the whole vertex list and only its
  // own indices.
  void Geometry(std::span<const engine::Vertex> vertices, std::span<const std::uint32_t> indices, SDL_Texture* t) {
    Op op;
    op.kind = Kind::Geometry;
    op.texture = t;
    for (const engine::Vertex& v : vertices) {
      const Vec2 p = Sdl(v.position);
      op.vertices.push_back({{p.x, p.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
    }
    for (std::uint32_t i : indices) op.indices.push_back(static_cast<int>(i));
    ops_.push_back(std::move(op));
  }
  // Takes bottom left, bottom right and top left, and works out the fourth corner as that of a
  // parallelogram. The texture's v runs downwards, so the bottom corners get 1.
  void QuadGeometry(SDL_Texture* t, Vec2 p0, Vec2 p1, Vec2 p3, SDL_Color c) {
    const Vec2 p2 = p1 + (p3 - p0);
    Op op;
    op.kind = Kind::Geometry;
    op.texture = t;
    op.vertices = {{{p0.x, p0.y}, c, {0, 1}}, {{p1.x, p1.y}, c, {1, 1}}, {{p2.x, p2.y}, c, {1, 0}}, {{p3.x, p3.y}, c, {0, 0}}};
    op.indices = {0, 1, 2, 0, 2, 3};
    ops_.push_back(std::move(op));
  }
  // As the engine's back end: an upright picture at its own size is a copy,
  // anything turned or mirrored two textured triangles.
  void Quad(const engine::Sprite& sprite, Vec2 bl, Vec2 br, Vec2 tl, engine::Color tint) {
    const Vec2 p0 = Sdl(bl), p1 = Sdl(br), p3 = Sdl(tl);
    const Vec2 u = p1 - p0, v = p3 - p0;
    const float lu = Len(u), lv = Len(v);
    // A side of almost no length has no direction to test and nothing to show.
    if (lu < 1e-4f || lv < 1e-4f) return;
    const SDL_Color c = ToSdl(tint);
    if (c.a == 0) return;
    const int w = std::max(1, static_cast<int>(std::lround(lu))), h = std::max(1, static_cast<int>(std::lround(lv)));
    SDL_Texture* t = SpriteTexture(sprite, {w, h});
    if (t == nullptr) return;
    // On screen the side from bottom to top must point to smaller y, so a mirrored picture fails
    // the sign tests. The slant allowed is a thousandth of the length, 0.2 pixels on a side of
    // 200.
    const bool upright = std::abs(u.y) <= 1e-3f * lu && std::abs(v.x) <= 1e-3f * lv && u.x > 0 && v.y < 0;
    if (!upright) {
      QuadGeometry(t, p0, p1, p3, c);
      return;
    }
    Op op;
    op.kind = Kind::Copy;
    op.texture = t;
    op.color = c;
    // Centred on the exact quad, so the rounding of the size is shared by both sides: left edge 50
    // and width 100.6 give w = 101 and x = 50 + 50.3 - 50.5 = 49.8, so 50.
    op.rect = {static_cast<int>(std::lround(p3.x + lu * 0.5f - static_cast<float>(w) * 0.5f)),
               static_cast<int>(std::lround(p3.y + lv * 0.5f - static_cast<float>(h) * 0.5f)), w, h};
    ops_.push_back(std::move(op));
  }
  // The sprite drawn once by the engine into a picture of its own, as a texture.
  SDL_Texture* SpriteTexture(const engine::Sprite& sprite, engine::Vec2i px) {
    // The size is limited before the key is made, so all larger requests share one picture, which
    // SDL stretches to the op's rectangle.
    px.x = std::clamp(px.x, 1, 2048);
    px.y = std::clamp(px.y, 1, 2048);
    const auto key = std::make_tuple(&sprite, px.x, px.y);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    auto picture = engine::CreateHeadlessRenderer(px.x, px.y);
    // Cleared to transparent, so what the sprite does not cover stays see-through.
    picture->BeginFrame({0, 0, 0, 0});
    picture->SetTransform({});
    picture->DrawSprite(sprite, {0, 0, static_cast<float>(px.x), static_cast<float>(px.y)});
    picture->EndFrame();
    std::vector<std::uint32_t> pixels = picture->ReadPixels();
    // The surface only borrows the pixels, so the vector must live until the texture has been made
    // from it. A row is four bytes per pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), px.x, px.y, 32, px.x * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* t = SDL_CreateTextureFromSurface(target_.renderer, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return textures_[key] = t;
  }
  // A plain white texture of the size asked for, used where the engine's own texture is not turned
  // into an SDL one. Replay then still pays for textured drawing, but shows the vertex colours
  // instead of the picture. One is kept per size.
  SDL_Texture* Placeholder(engine::Vec2i size) {
    const auto key = std::make_pair(size.x, size.y);
    if (auto it = placeholders_.find(key); it != placeholders_.end()) return it->second;
    // SDL makes no texture without width or height, so each side is at least one pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, size.x), std::max(1, size.y), 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, 0xffffffffu);
    SDL_Texture* t = SDL_CreateTextureFromSurface(target_.renderer, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return placeholders_[key] = t;
  }
  TTF_Font* Font(const std::string& name, bool bold, int px) {
    const auto key = std::make_tuple(name, bold, px);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const bench::fs::path folder = engine::DefaultContentRoot() / "fonts";
    bench::fs::path file = folder / (name + (bold ? "-Bold.ttf" : ".ttf"));
    if (!bench::fs::exists(file)) file = folder / (name + ".ttf");
    // A font that does not open is remembered as null, so it is tried once per size and DrawText
    // leaves its text out of the list.
    return fonts_[key] = TTF_OpenFont(file.string().c_str(), px);
  }

  std::unique_ptr<engine::Renderer> inner_;
  DirectTarget& target_;
  engine::Affine2D toScreen_;
  std::vector<Op> ops_;
  engine::geometry::TriangleList scratch_;
  std::map<std::tuple<const engine::Sprite*, int, int>, SDL_Texture*> textures_;
  std::map<std::pair<int, int>, SDL_Texture*> placeholders_;
  std::map<std::tuple<std::string, bool, int>, TTF_Font*> fonts_;
};

void BM_LevelFrameOverDirectSdl(benchmark::State& state) {
  bench::SessionOptions options;
  options.renderWidth = 1920;
  options.renderHeight = 1080;
  bench::GameSession session(options);
  session.RunUntilPlaying(60);
  // The finger down in front of the character: laser and crosshair show.
  session.Events().PointerDown(bench::GameSession::Screen(1300, 700));
  session.Events().PointerMove(bench::GameSession::Screen(1350, 690));
  // Lets the game act on the pointer. After this the loop runs no more frames, so both sides draw
  // the same unchanging scene.
  for (int i = 0; i < 5; ++i) session.RunFrame();

  DirectTarget direct(1920, 1080);
  auto& render = session.GetLoop().System<engine::RenderSystem>();
  auto recorder = std::make_unique<Recorder>(engine::CreateHeadlessRenderer(1920, 1080), direct);
  // Taken before the pointer is moved into the render system, which owns the recorder from then
  // on.
  Recorder& rec = *recorder;
  render.SetBackend(std::move(recorder));
  render.DrawFrame();  // sprites rasterised and cached at their sizes
  rec.recording = true;
  render.DrawFrame();
  rec.recording = false;
  rec.Replay();  // the direct side's textures made
  // Comes after the first replay, as the direct surface has nothing drawn on it before that.
  if (const char* folder = std::getenv("TARVIX_BENCH_PNG")) {
    rec.SaveScreenshot(std::string(folder) + "/engine.png");
    SDL_SaveBMP(direct.surface, (std::string(folder) + "/direct.bmp").c_str());
  }

  using Clock = std::chrono::steady_clock;
  double engineTime = 0, directTime = 0;
  for (auto _ : state) {
    // The middle reading ends the engine's share and starts the direct one, so nothing between the
    // two goes uncounted.
    const auto t0 = Clock::now();
    render.DrawFrame();
    const auto t1 = Clock::now();
    rec.Replay();
    const auto t2 = Clock::now();
    engineTime += std::chrono::duration<double>(t1 - t0).count();
    directTime += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  // Taken from the summed times, not averaged over frames, so one odd frame weighs only by its
  // length: 3.0 s against 2.5 s gives 1.2.
  state.counters["ratio"] = engineTime / directTime;
  state.counters["engine_ms"] = 1e3 * engineTime / n;
  state.counters["direct_ms"] = 1e3 * directTime / n;
  // Counts every op, the clear and the clip changes included.
  state.counters["primitives"] = rec.Primitives();
}
// The time the library reports per iteration covers both drawings; the counters hold each side's
// share.
BENCHMARK(BM_LevelFrameOverDirectSdl)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
