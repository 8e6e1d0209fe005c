/*
 * Shows and hides the crosshair by enabling its sprite renderer, not by switching the object, so
 * Reposition works in either state.
 */
#include "game/aiming/aim_point.h"

#include "engine/data/registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace Tarvix {

void AimPoint::Describe(engine::TypeBuilder<AimPoint>& t) { (void)t; }

void AimPoint::Initialize() {
  _spriteRenderer = GetGameObject().GetComponent<engine::SpriteRenderer>();
  Hide();
}

void AimPoint::Show() {
  // Before Initialize, or on an object without a sprite renderer, the reference is empty and
  // showing does nothing.
  if (engine::SpriteRenderer* r = _spriteRenderer.Get()) r->SetEnabled(true);
}

void AimPoint::Hide() {
  if (engine::SpriteRenderer* r = _spriteRenderer.Get()) r->SetEnabled(false);
}

bool AimPoint::IsShown() const {
  const engine::SpriteRenderer* r = _spriteRenderer.Get();
  return r != nullptr && r->Enabled();
}

void AimPoint::Reposition(engine::Vec3 position) { GetTransform().SetPosition(position); }

}  // namespace Tarvix
