#pragma once
// SpriteRenderer: draws one sprite at its object, scaled, rotated and
// mirrored with it. The drawn size is the sprite's bounds unless set; the
// sprite's pivot sits at the object's position. Disabling the component hides
// the sprite. In tiled mode the sprite repeats at its own size across the
// drawn size instead of stretching (a wall made of bricks).
//
// Content names the sprite by its name in the sprite sheets ("sprite":
// "Plank"); the name is looked up in the SpriteLibrary when the renderer goes
// live or is first asked for its sprite, and again whenever the name changes.
// An unknown name is an error in the log and draws nothing. A "size" of
// [0, 0] (the default) means the sprite's own bounds.

#include "engine/render/render_system.h"
#include "engine/render/sprite.h"

#include <string>

namespace engine {

enum class SpriteDrawMode : int { Simple = 0, Tiled = 1 };

class SpriteRenderer : public RendererComponent {
 public:
  template <class B>
  static void Describe(B& t) {
    t.template Inherit<RendererComponent>()
        .Field("sprite", &SpriteRenderer::spriteName_)
        .Field("color", &SpriteRenderer::color_)
        .Field("size", &SpriteRenderer::size_)
        .Field("flipX", &SpriteRenderer::flipX_)
        .Field("flipY", &SpriteRenderer::flipY_)
        .Field("drawMode", &SpriteRenderer::drawMode_);
  }

  // The sprite drawn, resolved from its name on first use (null: none).
  const SpritePtr& GetSprite() const;
  // Sets the sprite and its name (what copies of this object look up).
  void SetSprite(SpritePtr sprite);
  const std::string& SpriteName() const { return spriteName_; }
  void SetSpriteName(std::string name) { spriteName_ = std::move(name); }
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  // The drawn size in local units: the explicit size when one was set,
  // otherwise the sprite's bounds (zero without a sprite).
  Vec2 Size() const;
  // [0, 0] goes back to the sprite's bounds.
  void SetSize(Vec2 size) { size_ = size; }
  void ResetSize() { size_ = {0, 0}; }
  bool FlipX() const { return flipX_; }
  void SetFlipX(bool flip) { flipX_ = flip; }
  bool FlipY() const { return flipY_; }
  void SetFlipY(bool flip) { flipY_ = flip; }
  SpriteDrawMode DrawMode() const { return drawMode_; }
  void SetDrawMode(SpriteDrawMode mode) { drawMode_ = mode; }
  // World-space bounds of what is drawn (axis aligned), for culling and tests.
  Rect WorldBounds() const;

  void Draw(Renderer& renderer, const Affine2D& worldToScreen) override;

 protected:
  void OnEnable() override;

 private:
  std::string spriteName_;
  Color color_ = Color::White();
  Vec2 size_{0, 0};  // local units; [0, 0]: the sprite's bounds
  bool flipX_ = false;
  bool flipY_ = false;
  SpriteDrawMode drawMode_ = SpriteDrawMode::Simple;
  // The sprite for `resolvedName_`; looked up again when spriteName_ differs.
  mutable SpritePtr sprite_;
  mutable std::string resolvedName_;
};

}  // namespace engine
