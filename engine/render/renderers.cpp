/*
 * Turns scene components into calls on a Renderer. Sprites and lines are mapped into world space
 * here and drawn under the transform the renderer already has, while a mesh stays in its own space
 * and gets a combined transform for the length of its draw. Sprites are looked up by name on first
 * use, so even const methods here may change cached state.
 */
#include "engine/core/log.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine {

// --- SpriteRenderer ---

const SpritePtr& SpriteRenderer::GetSprite() const {
  if (resolvedName_ != spriteName_) {
    // The name is recorded before the lookup, so one that resolves to nothing is not looked up
    // again on the next call.
    resolvedName_ = spriteName_;
    sprite_ = SpriteLibrary::Resolve(spriteName_, "SpriteRenderer on " + GetGameObject().Name());
  }
  return sprite_;
}

void SpriteRenderer::SetSprite(SpritePtr sprite) {
  // Both names are set together so that GetSprite keeps this very object instead of resolving its
  // name. They are read before the move below empties the pointer.
  spriteName_ = resolvedName_ = sprite ? sprite->name : std::string();
  sprite_ = std::move(sprite);
}

void SpriteRenderer::OnEnable() {
  RendererComponent::OnEnable();
  GetSprite();  // an unknown name is reported when the object shows, not at its first draw
}

Vec2 SpriteRenderer::Size() const {
  // One nonzero side is enough to override the sprite's own size: {2, 0} means zero height, and
  // Draw then shows nothing.
  if (size_.x != 0 || size_.y != 0) return size_;
  const SpritePtr& sprite = GetSprite();
  return sprite ? sprite->size : Vec2{0, 0};
}

Rect SpriteRenderer::WorldBounds() const {
  const SpritePtr& sprite = GetSprite();
  if (!sprite) return {};
  const Vec2 size = Size();
  const Affine2D m = GetTransform().WorldMatrix();
  const Vec2 lo{-sprite->pivot.x * size.x, -sprite->pivot.y * size.y};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  // All four corners are needed because the object may be turned: a 2 x 1 sprite turned by 90
  // degrees has bounds of 1 x 2.
  for (Vec2 c : {lo, lo + Vec2{size.x, 0}, lo + Vec2{0, size.y}, lo + size}) {
    const Vec3 p = m.Apply({c.x, c.y, 0});
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void SpriteRenderer::Draw(Renderer& renderer, const Affine2D&) {
  const SpritePtr& sprite = GetSprite();
  if (!sprite) return;
  const Vec2 size = Size();
  // The negated comparisons also turn NaN away. Negative sizes pass and mirror the picture.
  if (!(std::abs(size.x) > 0) || !(std::abs(size.y) > 0)) return;
  const Affine2D m = GetTransform().WorldMatrix();
  auto world = [&](Vec2 local) {
    const Vec3 p = m.Apply({local.x, local.y, 0});
    return Vec2{p.x, p.y};
  };
  const Vec2 lo{-sprite->pivot.x * size.x, -sprite->pivot.y * size.y};
  int nx = 1, ny = 1;
  if (drawMode_ == SpriteDrawMode::Tiled) {
    // A whole number of tiles (the nearest to the sprite's own size), each
    // stretched a little to fill the drawn size exactly.
    nx = std::clamp(static_cast<int>(std::lround(std::abs(size.x) / sprite->size.x)), 1, 256);
    ny = std::clamp(static_cast<int>(std::lround(std::abs(size.y) / sprite->size.y)), 1, 256);
  }
  // A width of 5 over a sprite 2 wide gives 2.5, rounded to 3 tiles of 5/3 each.
  const Vec2 tile{size.x / static_cast<float>(nx), size.y / static_cast<float>(ny)};
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Vec2 o = lo + Vec2{tile.x * static_cast<float>(i), tile.y * static_cast<float>(j)};
      Vec2 bl = o, br = o + Vec2{tile.x, 0}, tl = o + Vec2{0, tile.y};
      // Flips act inside each tile, so the tiles keep their places and only their pictures are
      // mirrored.
      if (flipX_) bl = o + Vec2{tile.x, 0}, br = o, tl = o + tile;
      if (flipY_) {
        const Vec2 up = tl - bl;
        bl += up, br += up, tl -= up;
      }
      renderer.DrawSpriteQuad(*sprite, world(bl), world(br), world(tl), color_);
    }
  }
}

// --- LineRenderer ---

void LineRenderer::SetPositionCount(int count) { points_.resize(static_cast<std::size_t>(std::max(0, count))); }

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) {
    log::Error("LineRenderer {}: no point {} (it has {})", GetGameObject().Name(), index, PositionCount());
    return {0, 0, 0};
  }
  return points_[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vec3 localPoint) {
  if (index < 0 || index >= PositionCount()) {
    log::Error("LineRenderer {}: no point {} (it has {})", GetGameObject().Name(), index, PositionCount());
    return;
  }
  points_[static_cast<std::size_t>(index)] = localPoint;
}

void LineRenderer::Draw(Renderer& renderer, const Affine2D&) {
  if (points_.size() < 2 || !(width_ > 0)) return;
  const Affine2D m = GetTransform().WorldMatrix();
  std::vector<Vec2> world;
  world.reserve(points_.size());
  for (const Vec3& p : points_) {
    const Vec3 w = m.Apply(p);
    world.push_back({w.x, w.y});
  }
  // Only the points went through the object's matrix, so scaling the object does not thicken its
  // line.
  renderer.DrawPolyline(world, width_, color_, loop_);
}

// --- MeshRenderer ---

const Mesh* MeshRenderer::CurrentMesh() const {
  MeshSource* source = source_.Get();
  // An assigned source wins over one on the same object, and mesh_ serves only when there is
  // neither. A source that returns null is not replaced by mesh_.
  if (source == nullptr) source = GetGameObject().GetComponent<MeshSource>();
  return source != nullptr ? source->GetMesh() : &mesh_;
}

void MeshRenderer::Draw(Renderer& renderer, const Affine2D& worldToScreen) {
  const Mesh* mesh = CurrentMesh();
  if (mesh == nullptr || mesh->Empty()) return;
  renderer.SetTransform(worldToScreen * GetTransform().WorldMatrix());
  renderer.DrawMesh(*mesh);
  // Later draws expect the plain world transform, so it is put back.
  renderer.SetTransform(worldToScreen);
}

}  // namespace engine
