/*
 * Puts the balance on a label, at once or as a count-up. UpdateView sets target_ and either shows
 * it or leaves from_ and elapsed_ for OnUpdate to step from; both ways write through Show, which
 * keeps shown_ equal to the number last asked for. OnStart needs the injected service, and the
 * subscription it takes is given back in OnDestroy.
 */
#include "core/coins/coins_view.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

#include "engine/time/time.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Core {

void CoinsView::Describe(engine::TypeBuilder<CoinsView>& t) {
  t.Field("_text", &CoinsView::_text)
      .Field("_countUpSeconds", &CoinsView::_countUpSeconds)
      .Range(0, 10)
      .Construct(&CoinsView::Construct);
}

void CoinsView::OnStart() {
  if (_coinsService == nullptr) {
    engine::log::Error("CoinsView on {} has no CoinsService: it was not injected", GetGameObject().Name());
    return;
  }
  UpdateView(_coinsService->CoinsCount());
  // Set after the first UpdateView, so the opening balance appears at once instead of counting up
  // from 0.
  started_ = true;
  _subscription = _coinsService->OnCoinsCountUpdated.Add([this](std::int32_t count) { UpdateView(count); });
}

void CoinsView::OnDestroy() {
  if (_coinsService != nullptr && _subscription != 0) _coinsService->OnCoinsCountUpdated.Remove(_subscription);
  _subscription = 0;
}

void CoinsView::UpdateView(std::int32_t coinsCount) {
  target_ = coinsCount;
  // A rise during a count-up restarts from the number on show with the full duration, so the label
  // never jumps back.
  if (started_ && _countUpSeconds > 0 && target_ > shown_) {
    from_ = shown_;
    elapsed_ = 0.0f;
    return;  // OnUpdate counts the rest of the way
  }
  Show(target_);
}

void CoinsView::OnUpdate() {
  if (shown_ == target_) return;
  elapsed_ += engine::Time::UnscaledDeltaTime();
  const float t = std::min(1.0f, elapsed_ / _countUpSeconds);
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  // From 100 to 200 at half time, eased is 0.75 and the label reads 175. The last step takes
  // target_ itself, so rounding can't leave the count short.
  Show(t >= 1.0f ? target_
                 : from_ + static_cast<std::int64_t>(std::floor(static_cast<double>(target_ - from_) * eased)));
}

void CoinsView::Show(std::int64_t coins) {
  shown_ = coins;
  if (engine::Text* label = _text.Get()) {
    label->text = std::to_string(coins);
  } else if (!_reportedMissingLabel) {
    _reportedMissingLabel = true;
    engine::log::Warning("CoinsView on {} has no label to show the balance", GetGameObject().Name());
  }
}

void RegisterCoinsComponents(engine::Registry& registry) { registry.Register<CoinsView>("CoinsView"); }

}  // namespace Core
