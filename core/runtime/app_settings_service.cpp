/*
 * Pushes fixed settings through the engine's static Device calls and keeps no state of its own.
 */
#include "core/runtime/app_settings_service.h"

#include "engine/platform/device.h"

namespace Core {

void AppSettingsService::ApplySetting() {
  using engine::platform::Device;
  Device::SetTargetFrameRate(60);
  Device::SetSleepTimeout(Device::kNeverSleep);
  Device::SetMultiTouchEnabled(false);
}

}  // namespace Core
