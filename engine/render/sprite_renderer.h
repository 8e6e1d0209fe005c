#pragma once
// SpriteRenderer: draws one sprite at its object, scaled, rotated and
// mirrored with it. The drawn size is the sprite's bounds unless set; the
// sprite's pivot sits at the object's position. Disabling the component hides
// the sprite. In tiled mode the sprite repeats at its own size across the
// drawn size instead of stretching (a wall made of bricks).

#include "engine/render/render_system.h"
#include "engine/render/sprite.h"

namespace engine {

enum class SpriteDrawMode : int { Simple = 0, Tiled = 1 };

class SpriteRenderer : public RendererComponent {
 public:
  const SpritePtr& GetSprite() const { return sprite_; }
  void SetSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  // The drawn size in local units: the explicit size when one was set,
  // otherwise the sprite's bounds (zero without a sprite).
  Vec2 Size() const;
  void SetSize(Vec2 size) { size_ = size; hasSize_ = true; }
  void ResetSize() { hasSize_ = false; }
  bool FlipX() const { return flipX_; }
  void SetFlipX(bool flip) { flipX_ = flip; }
  bool FlipY() const { return flipY_; }
  void SetFlipY(bool flip) { flipY_ = flip; }
  SpriteDrawMode DrawMode() const { return drawMode_; }
  void SetDrawMode(SpriteDrawMode mode) { drawMode_ = mode; }
  // World-space bounds of what is drawn (axis aligned), for culling and tests.
  Rect WorldBounds() const;

  void Draw(Renderer& renderer, const Affine2D& worldToScreen) override;

 private:
  SpritePtr sprite_;
  Color color_ = Color::White();
  Vec2 size_{0, 0};
  bool hasSize_ = false;
  bool flipX_ = false;
  bool flipY_ = false;
  SpriteDrawMode drawMode_ = SpriteDrawMode::Simple;
};

}  // namespace engine
