/*
 * Draws rectangles, sprites, textures and text through the Renderer, in the element's own space.
 * Each Draw receives its rectangle and final colour from the caller, resolves its resource by name
 * or path, and draws a substitute or nothing when that fails. RawImage also keeps its texture
 * between draws and cuts repeating textures into quads itself.
 */
#include "engine/ui/graphic.h"

#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_tree.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

void Graphic::OnCreate() {
  if (GetGameObject().GetComponent<RectTransform>() == nullptr) {
    WarnOnce("no RectTransform on its object: it is neither drawn nor hit");
  }
}

void Graphic::WarnOnce(const std::string& what) {
  // One flag serves the whole graphic, so after the first warning a different problem on the same
  // graphic is not logged either.
  if (warned_) return;
  warned_ = true;
  log::Warning("{} ({}): {}", GetGameObject().Path(), TypeName(), what);
}

namespace {

void FillRect(Renderer& renderer, const UiRect& r, Color color) {
  // Corners run counter-clockwise from the lower left, with y up.
  const std::array<Vec2, 4> corners{Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y}, Vec2{r.x + r.width, r.y + r.height},
                                    Vec2{r.x, r.y + r.height}};
  renderer.FillConvexPolygon(corners, color);
}

// The largest rectangle of the sprite's shape that fits `r`, centred.
UiRect Fit(const UiRect& r, Vec2 size) {
  // An empty sprite or rectangle has no usable ratio and would divide by zero below; the negated
  // tests catch NaN as well.
  if (!(size.x > 0 && size.y > 0) || !(r.width > 0 && r.height > 0)) return r;
  // The tighter axis decides. A 200 x 100 sprite in a 100 x 100 rectangle gets s = 0.5, is drawn
  // 100 x 50 and starts 25 above the bottom edge.
  const float s = std::min(r.width / size.x, r.height / size.y);
  const Vec2 fitted = size * s;
  return {r.x + (r.width - fitted.x) * 0.5f, r.y + (r.height - fitted.y) * 0.5f, fitted.x, fitted.y};
}

// A content-relative path that stays inside the content folder.
bool IsSafeContentPath(const std::string& path) {
  // Backslashes are refused outright, so the loop below has to split at '/' alone.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    // After the last '/' find returns npos, which min turns into the path's length, so the final
    // segment is checked too.
    const std::size_t end = std::min(path.find('/', start), path.size());
    // Whole segments are compared: "a/../b" is refused, while "a..b/c" passes.
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

void Image::Draw(Renderer& renderer, const UiRect& rect, Color color) {
  const std::string& name = ActiveSprite();
  if (name.empty()) return FillRect(renderer, rect, color);
  const SpritePtr sprite = SpriteLibrary::Find(name);
  if (!sprite) {
    WarnOnce("no sprite named \"" + name + "\"");
    return FillRect(renderer, rect, color);
  }
  // The fitted rectangle affects the picture alone; presses are still tested against the full one.
  const UiRect r = preserveAspect ? Fit(rect, sprite->size) : rect;
  renderer.DrawSprite(*sprite, Rect{r.x, r.y, r.width, r.height}, color);
}

void RawImage::Draw(Renderer& renderer, const UiRect& rect, Color color) {
  if (made_) {
    loaded_ = made_;
    loadedBy_ = nullptr;  // the file is looked at again once the made one goes
  } else if (texture.empty()) {
    return;
  } else if (loadedBy_ != &renderer || loadedPath_ != texture) {
    // Renderer and path are noted before the attempt, so a failed load is not repeated each frame.
    // Another try needs a new path, a different renderer, or a made texture shown in between.
    loadedBy_ = &renderer;
    loadedPath_ = texture;
    loaded_.reset();
    if (!IsSafeContentPath(texture)) {
      WarnOnce("texture path \"" + texture + "\" must stay inside the content folder");
    } else {
      loaded_ = renderer.LoadTexture((DefaultContentRoot() / texture).string());
      if (!loaded_) WarnOnce("cannot load the texture \"" + texture + "\"");
    }
  }
  // A zero extent would divide by zero in the fractions below. Negative extents are allowed and
  // mean a mirrored picture.
  if (!loaded_ || !(uvRect.width != 0 && uvRect.height != 0)) return;

  // The texture repeats outside 0..1: the uv rectangle is cut at whole texture
  // cells, each piece drawn as its own quad. A rectangle spanning more cells
  // than is sensible to draw is shown as its fractional part, stretched.
  const float u0 = std::min(uvRect.x, uvRect.x + uvRect.width), u1 = std::max(uvRect.x, uvRect.x + uvRect.width);
  const float v0 = std::min(uvRect.y, uvRect.y + uvRect.height), v1 = std::max(uvRect.y, uvRect.y + uvRect.height);
  const float cellsU = std::ceil(u1) - std::floor(u0), cellsV = std::ceil(v1) - std::floor(v0);
  constexpr float kMaxCells = 1024;
  // The negated comparison also stops NaN and infinite extents, for which the loops below could
  // not end properly.
  if (!(cellsU * cellsV <= kMaxCells)) {
    WarnOnce("texture rectangle spans too many repeats to draw");
    return;
  }
  const bool flipU = uvRect.width < 0, flipV = uvRect.height < 0;
  // Each pass handles one texture cell. With u from 0.75 to 1.75, cell 0 gives the piece 0.75 to 1
  // and cell 1 the piece 1 to 1.75, filling the first quarter and the remaining three quarters of
  // the width.
  for (float cu = std::floor(u0); cu < u1; cu += 1) {
    const float a = std::max(u0, cu), b = std::min(u1, cu + 1);
    if (!(b > a)) continue;
    for (float cv = std::floor(v0); cv < v1; cv += 1) {
      const float c = std::max(v0, cv), d = std::min(v1, cv + 1);
      if (!(d > c)) continue;
      // Where this piece lies in the rectangle (0..1 along each axis).
      float fx0 = (a - u0) / (u1 - u0), fx1 = (b - u0) / (u1 - u0);
      float fy0 = (c - v0) / (v1 - v0), fy1 = (d - v0) / (v1 - v0);
      // Mirroring swaps where the piece lies, not what it samples: fx0 ends up right of fx1, so
      // the quad's left texture edge is placed on the right.
      if (flipU) fx0 = 1 - fx0, fx1 = 1 - fx1;
      if (flipV) fy0 = 1 - fy0, fy1 = 1 - fy1;
      const Vec2 bl{rect.x + fx0 * rect.width, rect.y + fy0 * rect.height};
      const Vec2 br{rect.x + fx1 * rect.width, rect.y + fy0 * rect.height};
      const Vec2 tl{rect.x + fx0 * rect.width, rect.y + fy1 * rect.height};
      // Texture coordinates here run up from the bottom; the renderer's run down from the top.
      const float su = a - cu, sv = c - cv, w = b - a, h = d - c;
      // The piece's top edge becomes the start of v. With sv = 0.25 and h = 0.5 it begins at 1 -
      // 0.75 = 0.25 from the top.
      renderer.DrawTextureQuad(*loaded_, bl, br, tl, color, Rect{su, 1 - (sv + h), w, h});
    }
  }
}

float Text::DrawnSize(Vec2 rectSize) const {
  if (!bestFit || text.empty() || !(fontSize > 0)) return fontSize;
  TextStyle style;
  if (!font.empty()) style.font = font;
  style.size = fontSize;
  const Vec2 block = Fonts::MeasureText(text, style);
  float scale = 1.0f;
  // Each axis can only lower the scale. A block of 200 x 40 in a 100 x 30 rectangle gives 0.5 by
  // width and 0.75 by height, so size 36 becomes 18.
  if (block.x > rectSize.x && block.x > 0) scale = std::min(scale, std::max(rectSize.x, 0.0f) / block.x);
  if (block.y > rectSize.y && block.y > 0) scale = std::min(scale, std::max(rectSize.y, 0.0f) / block.y);
  // Glyph widths do not scale exactly with the size: step down until it fits.
  float size = fontSize * scale;
  // Eight steps of 3 percent reach about 78 percent of the estimate; the size after the last step
  // is returned without being measured again. Sizes of 1 or less are left alone.
  for (int i = 0; i < 8 && size > 1.0f; ++i) {
    style.size = size;
    const Vec2 fitted = Fonts::MeasureText(text, style);
    if (fitted.x <= rectSize.x && fitted.y <= rectSize.y) break;
    size *= 0.97f;
  }
  return size;
}

void Text::Draw(Renderer& renderer, const UiRect& rect, Color color) {
  if (text.empty() || !(fontSize > 0)) return;
  // Keeps an out-of-range enum value from producing a row or column outside 0..2.
  const int index = std::clamp(static_cast<int>(alignment), 0, 8);
  const int column = index % 3, row = index / 3;
  TextStyle style;
  if (!font.empty()) style.font = font;
  style.size = DrawnSize({rect.width, rect.height});
  style.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
  // DrawnSize sets no wrap width when it measures, so bestFit text must be drawn without one too
  // or its size would not match.
  style.wrapWidth = !bestFit && rect.width > 0 ? rect.width : 0;
  // Rows count down from the top while y runs up. MiddleRight is 5, so column 2 and row 1 give the
  // pivot (1, 0.5). The same pivot picks the point of the rectangle and the point of the text
  // block placed on it.
  const Vec2 pivot{0.5f * static_cast<float>(column), 1.0f - 0.5f * static_cast<float>(row)};
  const Vec2 at{rect.x + pivot.x * rect.width, rect.y + pivot.y * rect.height};
  renderer.DrawText(text, style, at, color, pivot);
}

}  // namespace engine
