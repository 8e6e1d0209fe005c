/*
 * Keeps a canvas element over the world point it was authored above as the screen size or the main
 * camera's view changes. Align runs in each late update: it turns the authored position into a
 * world point with the reference camera, projects that through the current camera, and converts
 * the pixels to canvas units from the parent's corner.
 */
#include "core/ui/ratio/ui_world_align.h"

#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace Core::UI {

void UIWorldAlign::Describe(engine::TypeBuilder<UIWorldAlign>& t) {
  t.Field("_referenceCameraSize", &UIWorldAlign::_referenceCameraSize)
      .Positive(engine::kWorldBound)
      .Field("_referenceCameraPosition", &UIWorldAlign::_referenceCameraPosition)
      .Field("_followScale", &UIWorldAlign::_followScale);
}

void UIWorldAlign::OnLateUpdate() { Align(); }

void UIWorldAlign::Align() {
  auto* rect = GetGameObject().GetComponent<engine::RectTransform>();
  const engine::Canvas* canvas = rect != nullptr ? rect->RootCanvas() : nullptr;
  const engine::Camera* camera = engine::Camera::Main();
  if (canvas == nullptr || camera == nullptr || !(_referenceCameraSize > 0.0f)) return;
  // The position is taken once, because the write below replaces it; reading it again would treat
  // the last result as authored and let the element drift.
  if (!_recorded) {
    _authoredPosition = rect->AnchoredPosition();
    _recorded = true;
  }
  const engine::Vec2i screen = engine::platform::Device::ScreenSize();
  const float scale = canvas->ScaleFactor();
  if (screen.y <= 0 || !(scale > 0.0f) || !(camera->OrthographicSize() > 0.0f)) return;

  // Canvas units per world unit, on the reference screen and now.
  const engine::Vec2 reference = canvas->referenceResolution;
  const float referenceUnits = reference.y / (2.0f * _referenceCameraSize);
  // A reference height of 1080 and a reference camera size of 5 give 108 units. A screen 2160
  // pixels high with scale factor 2 and camera size 10 gives 2160 / 20 / 2 = 54, so k below is
  // 0.5.
  const float units = static_cast<float>(screen.y) / (2.0f * camera->OrthographicSize()) / scale;

  // The world point under the element's origin on the reference screen, where
  // the parent's lower-left corner was the canvas's.
  const engine::Vec2 world = _referenceCameraPosition + (_authoredPosition - reference * 0.5f) / referenceUnits;
  const engine::Vec3 at = camera->WorldToScreenPoint({world.x, world.y, 0.0f}, screen);
  const engine::Vec2 canvasPoint{at.x / scale, at.y / scale};

  // The parent's lower-left corner in canvas units now.
  engine::Vec2 parentCorner{0, 0};
  if (const engine::GameObject* parent = GetGameObject().Parent()) {
    if (const auto* parentRect = parent->GetComponent<engine::RectTransform>()) {
      const engine::Vec3 corner = parentRect->ToCanvas().Apply(
          {parentRect->Rect().x, parentRect->Rect().y, 0.0f});
      parentCorner = {corner.x, corner.y};
    }
  }
  // The result is a distance from the parent's lower-left corner, so the element's anchors have to
  // sit there.
  rect->SetAnchoredPosition(canvasPoint - parentCorner);
  if (!_followScale) return;
  const float k = units / referenceUnits;
  rect->SetLocalScale({k, k, 1.0f});
}

}  // namespace Core::UI
