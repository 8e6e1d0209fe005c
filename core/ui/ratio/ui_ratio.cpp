/*
 * Fits interface elements to the screen by writing their RectTransform. Initialize looks the
 * transform up and must run before Refresh, since each Refresh reads that handle and does nothing
 * while it is empty. Three kinds pick between two authored values by the flag they are given; the
 * other two ignore it and compute from the device's safe area or the canvas size.
 */
#include "core/ui/ratio/ui_ratio.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <cmath>

namespace Core::UI {

void UIRatio::Initialize() {
  _transform = GetGameObject().GetComponent<engine::RectTransform>();
  if (!_transform) {
    engine::log::Error("{} on {} has no RectTransform: it is not a UI element and will not adapt", TypeName(),
                       GetGameObject().Path());
  }
}

void UIRatioPosition::Describe(engine::TypeBuilder<UIRatioPosition>& t) {
  t.Field("_lowPosition", &UIRatioPosition::_lowPosition).Field("_largePosition", &UIRatioPosition::_largePosition);
}

void UIRatioPosition::Refresh(bool isLow) {
  if (engine::RectTransform* rect = _transform.Get()) rect->SetAnchoredPosition(isLow ? _lowPosition : _largePosition);
}

void UIRatioScale::Describe(engine::TypeBuilder<UIRatioScale>& t) {
  t.Field("_lowScale", &UIRatioScale::_lowScale).Field("_largeScale", &UIRatioScale::_largeScale);
}

void UIRatioScale::Refresh(bool isLow) {
  if (engine::RectTransform* rect = _transform.Get()) {
    const float s = isLow ? _lowScale : _largeScale;
    rect->SetLocalScale({s, s, s});
  }
}

void UIRatioSize::Describe(engine::TypeBuilder<UIRatioSize>& t) {
  t.Field("_lowSize", &UIRatioSize::_lowSize).Field("_largeSize", &UIRatioSize::_largeSize);
}

void UIRatioSize::Refresh(bool isLow) {
  if (engine::RectTransform* rect = _transform.Get()) rect->SetSizeDelta(isLow ? _lowSize : _largeSize);
}

void UISafeArea::Describe(engine::TypeBuilder<UISafeArea>& t) {
  t.Field("_isConformX", &UISafeArea::_isConformX).Field("_isConformY", &UISafeArea::_isConformY);
}

void UISafeArea::Refresh(bool /*isLow*/) {
  engine::RectTransform* rect = _transform.Get();
  if (rect == nullptr) return;
  using engine::platform::Device;
  const float width = static_cast<float>(Device::ScreenWidth());
  const float height = static_cast<float>(Device::ScreenHeight());

  engine::platform::ScreenRect r = Device::SafeArea();
  // An axis that does not conform spans the whole screen, so its anchors come out as 0 and 1.
  if (!_isConformX) {
    r.x = 0;
    r.width = width;
  }
  if (!_isConformY) {
    r.y = 0;
    r.height = height;
  }
  if (width <= 0 || height <= 0) return;

  // On a screen 1000 by 2000 with a safe area starting at y = 100 and 1800 high, the vertical
  // anchors are 100 / 2000 = 0.05 and 1900 / 2000 = 0.95.
  const engine::Vec2 anchorMin{r.x / width, r.y / height};
  const engine::Vec2 anchorMax{(r.x + r.width) / width, (r.y + r.height) / height};
  // `!(v >= 0)` is also true for a value that is not a number.
  for (const float v : {anchorMin.x, anchorMin.y, anchorMax.x, anchorMax.y}) {
    if (!(v >= 0.0f)) return;
  }
  rect->SetAnchorMin(anchorMin);
  rect->SetAnchorMax(anchorMax);
}

void UIAspectCover::Describe(engine::TypeBuilder<UIAspectCover>& t) {
  t.Field("_aspect", &UIAspectCover::_aspect).Range(0.01, 100);
}

void UIAspectCover::Refresh(bool /*isLow*/) {
  engine::RectTransform* rect = _transform.Get();
  const engine::Canvas* canvas = rect != nullptr ? rect->RootCanvas() : nullptr;
  if (canvas == nullptr || !(_aspect > 0.0f)) return;
  const engine::Vec2 size = canvas->Size();
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;
  // The side that would fall short is the one enlarged. With an aspect of 2, a canvas of 2400 by
  // 1000 (2.4) keeps its width and gives 2400 by 1200; one of 1500 by 1000 (1.5) keeps its height
  // and gives 2000 by 1000.
  const engine::Vec2 cover = size.x / size.y > _aspect ? engine::Vec2{size.x, size.x / _aspect}
                                                       : engine::Vec2{size.y * _aspect, size.y};
  // With both anchors on one point the size delta is the full size; anchors set apart would add
  // their own span to it.
  rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetAnchoredPosition({0.0f, 0.0f});
  rect->SetSizeDelta(cover);
}

}  // namespace Core::UI
