#pragma once
// SpriteStretcher: an authoring aid that sizes the sprite renderer of its
// object to a whole number of sprite repeats across and up (a floor of
// planks, a wall of bricks). Nothing in play calls it.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class SpriteRenderer;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class SpriteStretcher final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SpriteStretcher>& t);
  // Drawn size := (sprite width x _size.x, sprite height x _size.y). Without
  // a sprite renderer on the object it logs a warning and does nothing.
  void TileSprite();

 private:
  engine::Vec2i _size{1, 1};  // repeats across and up
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;
};

}  // namespace Tarvix
