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

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <string>

namespace engine {

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // false: presses pass through it

  // The tint a control lays over the colour (white: none). Runtime state, not authored.
  Color Tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }

  // True when a press at this canvas point lands on the graphic's rectangle.
  bool HitsCanvasPoint(Vec2 canvasPoint) const;

 private:
  Color tint_ = Color::White();
};

class Image final : public Graphic {
 public:
  std::string sprite;  // sprite name in the sprite sheet; empty draws a plain rectangle
  bool preserveAspect = false;  // fit the sprite inside the rect instead of stretching it

  // A sprite shown instead of `sprite` while set (a control's pressed or
  // disabled look); empty shows `sprite`. Runtime state, not authored.
  void SetOverrideSprite(std::string name) { overrideSprite_ = std::move(name); }
  const std::string& ActiveSprite() const { return overrideSprite_.empty() ? sprite : overrideSprite_; }

 private:
  std::string overrideSprite_;
};

class RawImage final : public Graphic {
 public:
  std::string texture;               // texture file, relative to the content folder
  UiRect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // texture coordinates drawn; outside 0..1 the texture repeats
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
  std::string font;                       // font file relative to the content folder; empty: the default font
};

}  // namespace engine
