/*
 * Works out a renderer's drawn size from its sprite's bounds and a repeat count, looking the
 * renderer up when first needed and keeping it for later calls.
 */
#include "game/level/sprite_stretcher.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"

namespace Tarvix {

void SpriteStretcher::Describe(engine::TypeBuilder<SpriteStretcher>& t) { t.Field("_size", &SpriteStretcher::_size); }

void SpriteStretcher::TileSprite() {
  if (!_spriteRenderer) _spriteRenderer = GetGameObject().GetComponent<engine::SpriteRenderer>();
  if (!_spriteRenderer) {
    engine::log::Warning("SpriteStretcher on '{}': no SpriteRenderer on its object", GetGameObject().Path());
    return;
  }
  const engine::SpritePtr& sprite = _spriteRenderer->GetSprite();
  // Without a sprite the size becomes 0 x 0; a 2 x 0.5 sprite with _size {3, 4} gives 6 x 2.
  const engine::Vec2 bounds = sprite ? sprite->Bounds().Size() : engine::Vec2{0, 0};
  _spriteRenderer->SetSize({bounds.x * static_cast<float>(_size.x), bounds.y * static_cast<float>(_size.y)});
}

}  // namespace Tarvix
