/*
 * Drives the UIRatio elements under one canvas from the device's state. OnStart collects and
 * initialises them, then applies a first state; from then on OnUpdate polls the device and has
 * UpdateView run only on a change. UpdateView takes the size from the recorded fields, not from
 * the device.
 */
#include "core/ui/ratio/ui_ratio_service.h"

#include "core/ui/ratio/ui_world_align.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"

namespace Core::UI {

void UIRatioService::OnStart() {
  Initialize();
  UpdateView();
}

void UIRatioService::OnUpdate() { Refresh(); }

void UIRatioService::Initialize() {
  // Cleared first, so a repeated call does not hold an element twice.
  _ratios.clear();
  for (UIRatio* ratio : GetGameObject().GetComponentsInChildren<UIRatio>(true)) _ratios.emplace_back(ratio);
  for (const engine::Ref<UIRatio>& ratio : _ratios) {
    if (UIRatio* r = ratio.Get()) r->Initialize();
  }
}

void UIRatioService::Refresh() {
  using engine::platform::Device;
  const engine::platform::ScreenRect safeArea = Device::SafeArea();
  const engine::Vec2i screenSize = Device::ScreenSize();
  const engine::platform::Orientation orientation = Device::CurrentOrientation();
  if (safeArea == _lastSafeArea && screenSize == _lastScreenSize && orientation == _lastOrientation) return;
  // Recorded before UpdateView, which classifies _lastScreenSize; the other way round it would
  // work on the previous screen.
  _lastSafeArea = safeArea;
  _lastScreenSize = screenSize;
  _lastOrientation = orientation;
  UpdateView();
}

void UIRatioService::UpdateView() {
  // Before the first Refresh both sides are 0 and the ratio is not a number,
  // which compares false: the large state.
  _screenRatio = static_cast<float>(_lastScreenSize.x) / static_cast<float>(_lastScreenSize.y);
  // 1024 by 768 gives 1.33 and is low; 1920 by 1080 gives 1.78 and is large.
  _isLowScale = _screenRatio <= _minScreenRatio;
  for (const engine::Ref<UIRatio>& ratio : _ratios) {
    if (UIRatio* r = ratio.Get()) r->Refresh(_isLowScale);
  }
}

void RegisterUiRatioComponents(engine::Registry& registry) {
  registry.Register<UIRatioService>("UIRatioService");
  registry.Register<UIRatioPosition>("UIRatioPosition");
  registry.Register<UIRatioScale>("UIRatioScale");
  registry.Register<UIRatioSize>("UIRatioSize");
  registry.Register<UISafeArea>("UISafeArea");
  registry.Register<UIAspectCover>("UIAspectCover");
  registry.Register<UIWorldAlign>("UIWorldAlign");
}

}  // namespace Core::UI
