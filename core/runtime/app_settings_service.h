#pragma once
// AppSettingsService: the device settings the app runs with, applied at start
// by its installer (while binding, and again when the installer is created).

namespace Core {

class AppSettingsService {
 public:
  // 60 frames per second, the screen never sleeps, one touch only.
  void ApplySetting();
};

}  // namespace Core
