#include "engine/ui/graphic.h"

#include "engine/scene/game_object.h"

namespace engine {

bool Graphic::HitsCanvasPoint(Vec2 canvasPoint) const {
  const auto* rect = GetGameObject().GetComponent<RectTransform>();
  if (rect == nullptr) return false;
  const Affine2D toCanvas = rect->ToCanvas();
  if (toCanvas.a * toCanvas.d - toCanvas.b * toCanvas.c == 0.0f) return false;  // scaled to nothing
  const Vec3 local = toCanvas.Inverse().Apply({canvasPoint.x, canvasPoint.y, 0.0f});
  return rect->Rect().Contains({local.x, local.y});
}

}  // namespace engine
