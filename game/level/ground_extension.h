#pragma once
// GroundExtension: the level's ground drawn on to the edges of the screen.
//
// A level's ground is a 24 m slab, wider than a 16:9 view but not than a
// 21:9 one, and a portrait phone letterboxes the level above and below it
// (core/adaptation/ratio_components.h), so the backdrop would show past the
// slab's ends and under it. This component draws two sprites of its own
// behind the level: `_strip`, the level ground's own sprite at the slab's
// height and place, as wide as the camera's view; and `_soil`, from the
// slab's bottom down past the view's bottom. The physics is untouched: the
// slab's collider stays as authored, and nothing collides with the strip or
// the soil, which have no colliders.
//
// The ground is the current level's "Walls/Ground" object (its sprite
// renderer); without one both sprites hide. They are laid out again in each
// late update from the view as it stands (so a rotation, a resize or a new
// level shows in the next frame), with `_margin` world units to spare on
// every side, which covers the picture offset of a camera shake; their drawn
// sizes change only when the view does, so their pictures are made once per
// screen shape.
//
// Who owns what: the component sits in the game scene with weak handles to
// the level switcher, the camera and its two sprite renderers; it writes
// only those renderers and their objects' transforms. Main thread only.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Camera;
class SpriteRenderer;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelSwitcher;

class GroundExtension final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<GroundExtension>& t);

  // Lays both sprites out from the current level's ground and the view.
  void Refresh();

  // For scenes built in code; content files set these fields by name.
  void Set(LevelSwitcher* switcher, engine::Camera* camera, engine::SpriteRenderer* strip,
           engine::SpriteRenderer* soil);

 protected:
  void OnLateUpdate() override;

 private:
  engine::Ref<LevelSwitcher> _levelSwitcher;
  engine::Ref<engine::Camera> _camera;        // null: the main camera
  engine::Ref<engine::SpriteRenderer> _strip;  // draws the ground's sprite beside the slab
  engine::Ref<engine::SpriteRenderer> _soil;   // fills below the slab
  float _margin = 1.0f;                        // world units beyond the view on every side
};

}  // namespace Tarvix
