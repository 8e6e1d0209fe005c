#pragma once
// Graphic: what a canvas draws and what a press can hit. Image (a sprite),
// RawImage (a texture with a scrolling texture-coordinate rectangle) and Text
// (a UTF-8 string) are the three kinds.
//
// A graphic fills its object's RectTransform rectangle. Its drawn colour is
// `color` x the tint its control sets (pressed, disabled) x the alpha of its
// canvas groups. raycastTarget decides whether a press can land on it; a
// transparent graphic still catches presses (that is how an invisible input
// surface covers the game area). Graphics draw in hierarchy order: parents
// before children, earlier siblings first, so later ones lie on top.
//
// Drawing goes through engine::Renderer (engine/render/renderer.h) in the
// element's own space: the event system sets the map from there to screen
// pixels, and each graphic draws its rectangle. A sprite, texture or font that
// cannot be found is logged once per graphic as a warning; an Image then
// draws a plain rectangle of its colour, a RawImage draws nothing.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

template <class T>
class TypeBuilder;  // engine/data/registry.h
class Renderer;
class Texture;

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // false: presses pass through it
  static void Describe(TypeBuilder<Graphic>& t);

  // The tint a control lays over the colour (white: none). Runtime state, not authored.
  Color Tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }

  // Draws the rectangle `rect` (own space, the renderer's map already set) in `color`.
  virtual void Draw(Renderer& renderer, const UiRect& rect, Color color) = 0;

 protected:
  // Warns when the object has no RectTransform: such a graphic is neither drawn nor hit.
  void OnCreate() override;
  // Logs `what` as a warning the first time only.
  void WarnOnce(const std::string& what);

 private:
  Color tint_ = Color::White();
  bool warned_ = false;
};

class Image final : public Graphic {
 public:
  std::string sprite;  // sprite name in the sprite sheet; empty draws a plain rectangle
  bool preserveAspect = false;  // fit the sprite inside the rect instead of stretching it
  static void Describe(TypeBuilder<Image>& t);

  // A sprite shown instead of `sprite` while set (a control's pressed or
  // disabled look); empty shows `sprite`. Runtime state, not authored.
  void SetOverrideSprite(std::string name) { overrideSprite_ = std::move(name); }
  const std::string& ActiveSprite() const { return overrideSprite_.empty() ? sprite : overrideSprite_; }

  void Draw(Renderer& renderer, const UiRect& rect, Color color) override;

 private:
  std::string overrideSprite_;
};

class RawImage final : public Graphic {
 public:
  std::string texture;               // texture file, relative to the content folder
  UiRect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // texture coordinates drawn; outside 0..1 the texture repeats
  static void Describe(TypeBuilder<RawImage>& t);

  // A texture made in code (a generated pattern), drawn instead of `texture`
  // while set; null goes back to the file.
  void SetTexture(std::shared_ptr<Texture> made) { made_ = std::move(made); }

  void Draw(Renderer& renderer, const UiRect& rect, Color color) override;

 private:
  std::shared_ptr<Texture> made_;
  std::shared_ptr<Texture> loaded_;  // the texture as loaded by `loadedBy_`
  std::string loadedPath_;
  const Renderer* loadedBy_ = nullptr;
};

enum class TextAlignment : std::int32_t {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text final : public Graphic {
 public:
  Text() { raycastTarget = false; }  // labels let presses through to their control

  std::string text;                       // UTF-8
  float fontSize = 36.0f;                 // canvas units (line height of the font)
  TextAlignment alignment = TextAlignment::MiddleCenter;
  std::string font;                       // a font of content/fonts/ by name ("DejaVuSans"); empty: that one
  // One line that shrinks to fit: the text is never wrapped, and where it
  // is wider or taller than the rectangle at fontSize it is drawn at the
  // largest size that fits (a counter that must stay in its box).
  bool bestFit = false;
  static void Describe(TypeBuilder<Text>& t);

  // The size the text is drawn at in a rectangle of this size: fontSize,
  // or with bestFit the largest size up to it at which the line fits.
  float DrawnSize(Vec2 rectSize) const;

  // Lines wrap at the rectangle's width (bestFit: one line, see above); the
  // block sits at the alignment's point of the rectangle.
  void Draw(Renderer& renderer, const UiRect& rect, Color color) override;
};

}  // namespace engine
