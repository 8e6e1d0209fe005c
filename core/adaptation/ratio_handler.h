#pragma once
// RatioHandler: the scene component that tells the ratio components how far
// the screen's shape is from the layout's (see ratio.h).
//
// Lifecycle: when created it collects and initialises its components, then
// refreshes; every frame it refreshes again, so a rotation or a resize seen by
// the device at the start of a frame is applied in that frame's update. The
// list is made once: components added to the scene later are not driven.
//
// Refresh: ratio = screen width / height in pixels (single precision); a
// change of at most `_ratioReserve` since the last applied ratio does nothing,
// so small jitter of a resizing window never re-lays the scene. Because the
// last ratio starts at 0, the first refresh always applies.

#include "core/adaptation/ratio.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

#include <vector>

namespace engine {
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class RatioHandler final : public engine::Component, public IInitializable {
 public:
  static constexpr float kDefaultOriginRatio = 1.78f;  // 1920 x 1080, rounded as authored
  static constexpr float _ratioReserve = 0.01f;        // the smallest change of ratio that updates

  static void Describe(engine::TypeBuilder<RatioHandler>& t);

  // Collects every RatioComponent on `_ratioComponentsParent` and below it
  // (inactive ones included, depth first), appends `_cameraRatio`, and runs
  // each one's Initialize in that order. A missing parent or camera component
  // leaves it out. Run once, when the handler is created.
  void Initialize() override;
  // Applies the current screen when its ratio moved by more than the reserve.
  void Refresh();

  float LastRatio() const { return _lastRatio; }
  float OriginRatio() const { return _originRatio; }
  const std::vector<engine::Ref<RatioComponent>>& RatioComponents() const { return _ratioComponents; }

  // For scenes built in code; content files set these fields by name.
  void SetRatioComponentsParent(engine::GameObject* parent) { _ratioComponentsParent = parent; }
  void SetCameraRatio(RatioComponent* camera) { _cameraRatio = camera; }
  void SetOriginRatio(float ratio) { _originRatio = ratio; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  engine::Ref<engine::GameObject> _ratioComponentsParent;
  engine::Ref<RatioComponent> _cameraRatio;
  float _originRatio = kDefaultOriginRatio;  // width / height the scene was laid out for; > 0
  float _lastRatio = 0.0f;                   // the ratio last applied
  std::vector<engine::Ref<RatioComponent>> _ratioComponents;
};

}  // namespace Core
