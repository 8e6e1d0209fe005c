#pragma once
// UIWorldAlign: an interface element drawn over the world, kept on the same
// world spot on every screen shape (a tutorial's hand that shows a gesture
// from the character towards its target).
//
// Such an element is authored on the reference screen (the canvas's
// reference resolution, 1920 x 1080) with the camera's reference framing
// (`_referenceCameraSize` at `_referenceCameraPosition`, the game scene's
// 16:9 framing), its anchors at its parent's lower-left corner. There, a
// point of its own space lay over one world point; this component moves and
// scales the element each late update so that every point of its own space
// lies over that same world point on the current screen and framing,
// whatever the screen's shape, the canvas's scale, the safe area its parent
// follows or the distance the camera takes on narrow screens. Nothing but
// the element's anchored position and local scale is written; the authored
// anchored position is recorded before the first change.
//
// With `_followScale` off the element keeps its own size (its scale is not
// written) and only its origin, the pivot, stays over its world point: a
// caption that sits just under the ground line on every shape and stays
// readable where the world is drawn small.
//
// Without a main camera, a root canvas or a RectTransform the element stays
// where it is. Main thread only.

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

class UIWorldAlign final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<UIWorldAlign>& t);

  // Places the element for the current screen and camera.
  void Align();
  void SetFollowScale(bool follow) { _followScale = follow; }

 protected:
  void OnLateUpdate() override;

 private:
  float _referenceCameraSize = 6.0f;            // the camera's orthographic size on the reference screen
  engine::Vec2 _referenceCameraPosition{0, 0};  // its position there (world units)
  engine::Vec2 _authoredPosition{0, 0};         // anchored position as authored, recorded on first use
  bool _followScale = true;                     // false: only the origin follows the world
  bool _recorded = false;
};

}  // namespace Core::UI
