/*
 * Turns elapsed time into the scale and alpha of a sprite. Enabling the object rewinds the clock
 * and shows the sprite, each update moves the clock on until the duration is used up, and both go
 * through Apply, which hides the sprite at the end.
 */
#include "game/obstacles/effect_flash.h"

#include "engine/data/registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/time/time.h"

#include <algorithm>

namespace Tarvix {

void EffectFlash::Describe(engine::TypeBuilder<EffectFlash>& t) {
  t.Field("_duration", &EffectFlash::_duration)
      .Field("_startScale", &EffectFlash::_startScale)
      .Field("_endScale", &EffectFlash::_endScale)
      .Field("_startAlpha", &EffectFlash::_startAlpha)
      .Field("_sprite", &EffectFlash::_sprite);
}

void EffectFlash::OnEnable() {
  if (!_sprite) _sprite = GetGameObject().GetComponent<engine::SpriteRenderer>();
  // Taken once only: Apply overwrites the local scale, so reading it again on a later enable would
  // scale an already scaled object.
  if (!_based) {
    _baseScale = GetTransform().LocalScale();
    _based = true;
  }
  _time = 0;
  if (engine::SpriteRenderer* sprite = _sprite.Get()) sprite->SetEnabled(true);
  Apply();
}

void EffectFlash::OnUpdate() {
  if (_time >= _duration) return;
  _time += engine::Time::DeltaTime();
  Apply();
}

void EffectFlash::Apply() {
  const float p = std::clamp(Progress(), 0.0f, 1.0f);
  // With the defaults, p = 0.5 gives 0.4 + 1.2 * 0.75 = 1.3 times the base scale.
  const float scale = _startScale + (_endScale - _startScale) * (1 - (1 - p) * (1 - p));  // fast, then slower
  GetTransform().SetLocalScale(_baseScale * scale);
  engine::SpriteRenderer* sprite = _sprite.Get();
  if (sprite == nullptr) return;
  engine::Color c = sprite->GetColor();
  c.a = _startAlpha * (1 - p);
  sprite->SetColor(c);
  if (p >= 1) sprite->SetEnabled(false);
}

}  // namespace Tarvix
