#pragma once
// CoinsView: a screen component that shows the coin balance in decimal digits
// on its text label and follows every change of it.
//
// Lifecycle: Construct (injected) gives it the CoinsService, which outlives
// every scene. Before its first frame it shows the current balance and
// subscribes to OnCoinsCountUpdated; when destroyed it unsubscribes, so a
// destroyed view receives nothing. `_text` is set in the template; without a
// label the view shows nothing and reports it once at warning level.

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

  // For templates built in code; content files set `_text` by reference.
  void SetLabel(engine::Ref<engine::Text> label) { _text = label; }

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Text> _text;
  CoinsService* _coinsService = nullptr;
  engine::ListenerId _subscription = 0;
  bool _reportedMissingLabel = false;
};

// Registers the coin components (CoinsView) with the component registry.
void RegisterCoinsComponents(engine::Registry& registry);

}  // namespace Core
