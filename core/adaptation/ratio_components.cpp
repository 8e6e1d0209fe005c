/*
 * Turns a screen coefficient into a camera framing or into a side element's local x. Initialize
 * has to run before UpdateState: without it the camera is never found, and the element would move
 * to x 0, y 0. Each result is computed from recorded or configured values and not from the current
 * transform, so repeated updates do not add up.
 */
#include "core/adaptation/ratio_components.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"

#include <algorithm>

namespace Core {

void CameraRatioComponent::Describe(engine::TypeBuilder<CameraRatioComponent>& t) {
  t.Field("_distantSize", &CameraRatioComponent::_distantSize)
      .Field("_distantPosition", &CameraRatioComponent::_distantPosition)
      .Field("_fitHalfWidth", &CameraRatioComponent::_fitHalfWidth)
      .Range(0, engine::kWorldBound);
}

float CameraRatioComponent::DistantSizeFor(float aspect) const {
  // The negated comparisons also catch NaN, and an aspect of 0 never reaches the division below.
  if (!(_fitHalfWidth > 0.0f) || !(aspect > 0.0f)) return _distantSize;
  // With _distantSize 8 and _fitHalfWidth 10, an aspect of 4:3 needs 7.5 and keeps 8, while an
  // aspect of 0.5 needs 20 and gets 20.
  return std::max(_distantSize, _fitHalfWidth / aspect);
}

void CameraRatioComponent::Initialize() {
  _camera = GetGameObject().GetComponent<engine::Camera>();
  if (!_camera) {
    engine::log::Error("CameraRatioComponent on {} has no Camera on its object: the framing stays as it is",
                       GetGameObject().Path());
    // Shares the flag with UpdateState, so a missing camera is logged once and not again at each
    // change of ratio.
    _reportedMissingCamera = true;
    return;
  }
  _normalSize = _camera->OrthographicSize();
  _normalPosition = GetTransform().Position();
}

void CameraRatioComponent::UpdateState(float coefficient) {
  engine::Camera* camera = _camera.Get();
  if (camera == nullptr) {
    if (!_reportedMissingCamera) {
      engine::log::Error("CameraRatioComponent on {} was updated without a camera", GetGameObject().Path());
      _reportedMissingCamera = true;
    }
    return;
  }
  if (coefficient < _coefficientBorder) {
    const float width = static_cast<float>(engine::platform::Device::ScreenWidth());
    const float height = static_cast<float>(engine::platform::Device::ScreenHeight());
    // Refuses (with an error) a size that is not positive.
    camera->SetOrthographicSize(DistantSizeFor(height > 0.0f ? width / height : 0.0f));
    GetTransform().SetPosition(_distantPosition);
  } else {
    camera->SetOrthographicSize(_normalSize);
    GetTransform().SetPosition(_normalPosition);
  }
}

void HorizontalRatioComponent::Describe(engine::TypeBuilder<HorizontalRatioComponent>& t) {
  t.Field("_offset", &HorizontalRatioComponent::_offset);
}

void HorizontalRatioComponent::Initialize() {
  const engine::Vec3 local = GetTransform().LocalPosition();
  _originPosition = {local.x, local.y};
}

void HorizontalRatioComponent::UpdateState(float coefficient) {
  float x = _originPosition.x;
  // With _offset 1, an authored x of 5 stays 5 up to coefficient 1.2, jumps to about 6 just above
  // it and reaches 7.5 at 1.5.
  if (coefficient > _coefficientBorder) x = _originPosition.x * (_offset * coefficient);
  GetTransform().SetLocalPosition({x, _originPosition.y, 0.0f});
}

}  // namespace Core
