/*
 * Divides the screen's ratio by the layout's and hands the quotient to the collected components.
 * OnCreate initialises before it refreshes, because components must record their authored state
 * before an update moves them. Refresh compares with the ratio last applied, not the one last
 * seen, so a slow drift adds up until it passes the reserve.
 */
#include "core/adaptation/ratio_handler.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/platform/device.h"
#include "engine/scene/game_object.h"

#include <cmath>

namespace Core {

void RatioHandler::Describe(engine::TypeBuilder<RatioHandler>& t) {
  t.Field("_ratioComponentsParent", &RatioHandler::_ratioComponentsParent)
      .Field("_cameraRatio", &RatioHandler::_cameraRatio)
      .Field("_originRatio", &RatioHandler::_originRatio);
}

void RatioHandler::OnCreate() {
  Initialize();
  Refresh();
}

void RatioHandler::OnUpdate() { Refresh(); }

void RatioHandler::Initialize() {
  // A zero, negative or non-finite layout ratio would turn every coefficient
  // into infinity or a negative number and throw side elements off screen.
  if (!(std::isfinite(_originRatio) && _originRatio > 0.0f)) {
    engine::log::Error("RatioHandler on {}: _originRatio must be a positive number, not {}; using {}",
                       GetGameObject().Path(), _originRatio, kDefaultOriginRatio);
    _originRatio = kDefaultOriginRatio;
  }

  _ratioComponents.clear();
  if (engine::GameObject* parent = _ratioComponentsParent.Get()) {
    for (RatioComponent* component : parent->GetComponentsInChildren<RatioComponent>(true)) {
      _ratioComponents.emplace_back(component);
    }
  }
  // There is no check for duplicates: a camera component that also sits under the parent is listed
  // twice. It is then initialised twice before anything moves and updated twice with the same
  // coefficient, which gives the same result.
  if (RatioComponent* camera = _cameraRatio.Get()) _ratioComponents.emplace_back(camera);

  for (const engine::Ref<RatioComponent>& component : _ratioComponents) {
    if (RatioComponent* c = component.Get()) c->Initialize();
  }
}

void RatioHandler::Refresh() {
  const int width = engine::platform::Device::ScreenWidth();
  const int height = engine::platform::Device::ScreenHeight();
  if (width <= 0 || height <= 0) return;  // no screen to measure
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  // At 1920 x 1080 the ratio is about 1.778; narrowing to 1915 changes it by under 0.005 and
  // returns here.
  if (std::fabs(_lastRatio - ratio) <= _ratioReserve) return;
  _lastRatio = ratio;

  // With the default layout ratio, 1920 x 1080 gives about 0.999, not exactly 1.
  const float coefficient = ratio / _originRatio;
  for (const engine::Ref<RatioComponent>& component : _ratioComponents) {
    if (RatioComponent* c = component.Get()) c->UpdateState(coefficient);
  }
}

}  // namespace Core
