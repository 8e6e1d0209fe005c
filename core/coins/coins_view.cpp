#include "core/coins/coins_view.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

#include <string>

namespace Core {

void CoinsView::Describe(engine::TypeBuilder<CoinsView>& t) {
  t.Field("_text", &CoinsView::_text).Construct(&CoinsView::Construct);
}

void CoinsView::OnStart() {
  if (_coinsService == nullptr) {
    engine::log::Error("CoinsView on {} has no CoinsService: it was not injected", GetGameObject().Name());
    return;
  }
  UpdateView(_coinsService->CoinsCount());
  _subscription = _coinsService->OnCoinsCountUpdated.Add([this](std::int32_t count) { UpdateView(count); });
}

void CoinsView::OnDestroy() {
  if (_coinsService != nullptr && _subscription != 0) _coinsService->OnCoinsCountUpdated.Remove(_subscription);
  _subscription = 0;
}

void CoinsView::UpdateView(std::int32_t coinsCount) {
  if (engine::Text* label = _text.Get()) {
    label->text = std::to_string(coinsCount);
  } else if (!_reportedMissingLabel) {
    _reportedMissingLabel = true;
    engine::log::Warning("CoinsView on {} has no label to show the balance", GetGameObject().Name());
  }
}

void RegisterCoinsComponents(engine::Registry& registry) { registry.Register<CoinsView>("CoinsView"); }

}  // namespace Core
