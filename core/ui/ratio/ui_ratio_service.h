#pragma once
// UIRatioService: the canvas component that keeps UIRatio elements fitted to
// the screen (see ui_ratio.h).
//
// Lifecycle: before its first frame it collects every UIRatio on its object
// and below it (inactive ones included, in hierarchy order), initialises
// them and runs UpdateView once; every frame it compares the device's safe
// area, screen size and orientation with the ones it last applied and, when
// any differs, records them and runs UpdateView again. So a rotation, a
// resize or a new safe area is applied in the frame it is first seen, and a
// frame with no change costs four comparisons. Elements added to the canvas
// after the service started are not driven.
//
// The first UpdateView runs before any screen is recorded: its ratio is
// 0 / 0, which is not a number and so not low, and every element takes its
// large state until the Refresh of the same frame applies the real screen.

#include "core/runtime/initializable.h"
#include "core/ui/ratio/ui_ratio.h"
#include "engine/core/math.h"
#include "engine/platform/device.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <vector>

namespace engine {
class Registry;
}  // namespace engine

namespace Core::UI {

class UIRatioService final : public engine::Component, public IInitializable {
 public:
  static constexpr float _minScreenRatio = 1.7f;  // the largest width / height still counted as low

  // Collects the UIRatio components and runs each one's Initialize in order.
  void Initialize() override;
  // Runs UpdateView when the safe area, screen size or orientation changed.
  void Refresh();
  // Classifies the recorded screen and refreshes every collected element.
  void UpdateView();

  float ScreenRatio() const { return _screenRatio; }
  bool IsLowScale() const { return _isLowScale; }
  const std::vector<engine::Ref<UIRatio>>& Ratios() const { return _ratios; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  engine::platform::ScreenRect _lastSafeArea{0, 0, 0, 0};
  engine::Vec2i _lastScreenSize{0, 0};
  // A request the device never reports as its orientation, so the first refresh applies.
  engine::platform::Orientation _lastOrientation = engine::platform::Orientation::AutoRotation;
  float _screenRatio = 0.0f;
  bool _isLowScale = false;
  std::vector<engine::Ref<UIRatio>> _ratios;
};

// Registers UIRatioService, UIRatioPosition, UIRatioScale, UIRatioSize,
// UISafeArea, UIAspectCover and UIWorldAlign (ui_world_align.h) with the
// component registry.
void RegisterUiRatioComponents(engine::Registry& registry);

}  // namespace Core::UI
