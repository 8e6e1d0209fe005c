#pragma once
// CoinsView: a screen component that shows the coin balance in decimal digits
// on its text label and follows every change of it.
//
// Lifecycle: Construct (injected) gives it the CoinsService, which outlives
// every scene. Before its first frame it shows the current balance and
// subscribes to OnCoinsCountUpdated; when destroyed it unsubscribes, so a
// destroyed view receives nothing. `_text` is set in the template; without a
// label the view shows nothing and reports it once at warning level.
//
// With `_countUpSeconds` above 0 a rise of the balance after the first
// showing counts up to it in that many seconds of real time (eased out, so
// it slows into the new balance), one step per frame while the view is
// active: a view hidden meanwhile (the game's canvas under a win screen)
// counts once it shows again. A fall shows at once. The label may be a
// bestFit text, so that a ten-digit balance stays on one line in its box.

#include "core/coins/coins_service.h"
#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>

namespace engine {
class Registry;
class Text;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class CoinsView final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<CoinsView>& t);

  void Construct(CoinsService& coinsService) { _coinsService = &coinsService; }
  void UpdateView(std::int32_t coinsCount);
  // The balance the label shows now (mid count-up: on its way to the balance).
  std::int64_t Shown() const { return shown_; }

  // For templates built in code; content files set `_text` by reference.
  void SetLabel(engine::Ref<engine::Text> label) { _text = label; }
  void SetCountUpSeconds(float seconds) { _countUpSeconds = seconds; }

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void Show(std::int64_t coins);

  engine::Ref<engine::Text> _text;
  CoinsService* _coinsService = nullptr;
  engine::ListenerId _subscription = 0;
  bool _reportedMissingLabel = false;
  float _countUpSeconds = 0.0f;  // 0: a change shows at once
  std::int64_t shown_ = 0, from_ = 0, target_ = 0;
  float elapsed_ = 0.0f;
  bool started_ = false;
};

// Registers the coin components (CoinsView) with the component registry.
void RegisterCoinsComponents(engine::Registry& registry);

}  // namespace Core
