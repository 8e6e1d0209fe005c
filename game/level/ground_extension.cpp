/*
 * Stretches the look of the level's ground to the edges of the camera's view on every late update.
 * Refresh follows the switcher to the current level and its ground renderer, and hides both
 * sprites if a link in that chain or the camera is missing. Otherwise it works out world
 * rectangles from the slab and the view and passes them to Cover, which places, sizes and enables
 * a renderer.
 */
#include "game/level/ground_extension.h"

#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"

#include <algorithm>

namespace Tarvix {

void GroundExtension::Describe(engine::TypeBuilder<GroundExtension>& t) {
  t.Field("_levelSwitcher", &GroundExtension::_levelSwitcher)
      .Field("_camera", &GroundExtension::_camera)
      .Field("_strip", &GroundExtension::_strip)
      .Field("_soil", &GroundExtension::_soil)
      .Field("_margin", &GroundExtension::_margin)
      .Range(0, 100);
}

void GroundExtension::Set(LevelSwitcher* switcher, engine::Camera* camera, engine::SpriteRenderer* strip,
                          engine::SpriteRenderer* soil) {
  _levelSwitcher = switcher;
  _camera = camera;
  _strip = strip;
  _soil = soil;
}

void GroundExtension::OnLateUpdate() { Refresh(); }

namespace {

// Accepts null, so Refresh can call it for a sprite that was not set.
void Hide(engine::SpriteRenderer* renderer) {
  if (renderer != nullptr && renderer->Enabled()) renderer->SetEnabled(false);
}

// Draws `renderer` over the world rectangle [x0, x1] x [y0, y1] at depth z.
void Cover(engine::SpriteRenderer& renderer, float x0, float x1, float y0, float y1, float z) {
  // An empty or inverted rectangle hides the sprite. Written as negated comparisons, the test also
  // catches NaN edges, which a plain x1 <= x0 would let through.
  if (!(x1 > x0) || !(y1 > y0)) {
    Hide(&renderer);
    return;
  }
  const engine::SpritePtr& sprite = renderer.GetSprite();
  const engine::Vec2 pivot = sprite ? sprite->pivot : engine::Vec2{0.5f, 0.5f};
  const engine::Vec2 size{x1 - x0, y1 - y0};
  engine::Transform& t = renderer.GetTransform();
  // The position is where the pivot lies, not the centre. For x from -10 to 10, a pivot of 0.5
  // gives 0 and a pivot of 0 gives -10.
  t.SetPosition({x0 + pivot.x * size.x, y0 + pivot.y * size.y, z});
  t.SetRotation(0.0f);
  // The size already carries the full extent, so any other local scale would stretch it a second
  // time.
  t.SetLocalScale({1.0f, 1.0f, 1.0f});
  if (renderer.Size() != size) renderer.SetSize(size);
  if (!renderer.Enabled()) renderer.SetEnabled(true);
}

}  // namespace

void GroundExtension::Refresh() {
  engine::SpriteRenderer* strip = _strip.Get();
  engine::SpriteRenderer* soil = _soil.Get();
  const LevelSwitcher* switcher = _levelSwitcher.Get();
  const LevelService* level = switcher != nullptr ? switcher->CurrentLevel() : nullptr;
  const engine::GameObject* ground = level != nullptr ? level->GetGameObject().FindChild("Walls/Ground") : nullptr;
  // An inactive ground object counts as no ground, so its extension disappears with it.
  const engine::SpriteRenderer* slab =
      ground != nullptr && ground->ActiveInHierarchy() ? ground->GetComponent<engine::SpriteRenderer>() : nullptr;
  const engine::Camera* camera = _camera ? _camera.Get() : engine::Camera::Main();
  if (slab == nullptr || !slab->Enabled() || slab->GetSprite() == nullptr || camera == nullptr) {
    Hide(strip);
    Hide(soil);
    return;
  }

  const engine::Rect bounds = slab->WorldBounds();
  const engine::Vec2 half = camera->HalfExtents(engine::platform::Device::ScreenSize());
  const engine::Vec3 centre = camera->GetTransform().Position();
  const float left = centre.x - half.x - _margin, right = centre.x + half.x + _margin;
  // No top edge is needed: the strip takes its height from the slab, and the soil ends at the
  // slab's bottom.
  const float bottom = centre.y - half.y - _margin;
  const float z = ground->GetTransform().Position().z;

  if (strip != nullptr) {
    if (strip->SpriteName() != slab->SpriteName()) strip->SetSpriteName(slab->SpriteName());
    strip->SetColor(slab->GetColor());
    // The wider of slab and padded view wins on each side. With a slab from -12 to 12, a padded
    // view of -15 to 15 gives -15 to 15, while one of -9 to 9 leaves -12 to 12.
    Cover(*strip, std::min(left, bounds.x), std::max(right, bounds.x + bounds.width), bounds.y,
          bounds.y + bounds.height, z);
  }
  // The soil's top is the strip's bottom, so the two meet without a gap. When the padded view ends
  // above the slab's bottom the rectangle is inverted and Cover hides the soil.
  if (soil != nullptr) Cover(*soil, std::min(left, bounds.x), std::max(right, bounds.x + bounds.width), bottom, bounds.y, z);
}

}  // namespace Tarvix
