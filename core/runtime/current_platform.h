#pragma once
// Platform selection: a few screens carry an iOS variant chosen at run time.
// Anything that is not Android (the desktop included) takes the iOS side.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <functional>

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class CurrentPlatform {
 public:
  static bool TargetIsAndroid();
  // Runs androidMethod on Android, iosMethod elsewhere; a missing one is skipped.
  static void SelectAndRunMethod(const std::function<void()>& androidMethod,
                                 const std::function<void()>& iosMethod);
};

// Shows the Android or the iOS variant of a piece of UI when it is created.
class PlatformContentSelector final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<PlatformContentSelector>& t);

  // Each root that is set becomes active exactly when it matches the platform.
  void SetPlatform(bool isAndroid);

 protected:
  void OnCreate() override;

 private:
  engine::Ref<engine::GameObject> _iosRoot;
  engine::Ref<engine::GameObject> _androidRoot;
};

}  // namespace Core
