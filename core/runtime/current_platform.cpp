/*
 * Picks the Android or the iOS side from the platform the engine reports. TargetIsAndroid is the
 * single test; SelectAndRunMethod uses it to choose a callback, and PlatformContentSelector passes
 * it to SetPlatform when created.
 */
#include "core/runtime/current_platform.h"

#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/scene/game_object.h"

namespace Core {

bool CurrentPlatform::TargetIsAndroid() {
  return engine::platform::Device::Platform() == engine::platform::RuntimePlatform::Android;
}

void CurrentPlatform::SelectAndRunMethod(const std::function<void()>& androidMethod,
                                         const std::function<void()>& iosMethod) {
  const std::function<void()>& chosen = TargetIsAndroid() ? androidMethod : iosMethod;
  // Calling an empty std::function would throw std::bad_function_call.
  if (chosen) chosen();
}

void PlatformContentSelector::Describe(engine::TypeBuilder<PlatformContentSelector>& t) {
  t.Field("_iosRoot", &PlatformContentSelector::_iosRoot)
      .Field("_androidRoot", &PlatformContentSelector::_androidRoot);
}

void PlatformContentSelector::OnCreate() { SetPlatform(CurrentPlatform::TargetIsAndroid()); }

void PlatformContentSelector::SetPlatform(bool isAndroid) {
  // The two roots get opposite states, so when both are set exactly one is switched on.
  if (_androidRoot) _androidRoot->SetActive(isAndroid);
  if (_iosRoot) _iosRoot->SetActive(!isAndroid);
}

}  // namespace Core
