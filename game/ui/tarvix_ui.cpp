#include "game/ui/tarvix_ui.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/scene.h"
#include "game/level/level_switcher.h"

namespace Tarvix {

void TarvixProgressionRule::Describe(engine::TypeBuilder<TarvixProgressionRule>& t) {
  t.Inherit<Core::UI::ProgressionRule>();
}

void TarvixInterLevelUI::Describe(engine::TypeBuilder<TarvixInterLevelUI>& t) { t.Inherit<Core::UI::InterLevelUI>(); }

void TarvixInterLevelUI::ProvideHelpers(ITarvixProgressionRule* progressionRule) {
  auto* rule = dynamic_cast<Core::UI::ProgressionRule*>(progressionRule);
  if (progressionRule != nullptr && rule == nullptr) {
    engine::log::Error("TarvixInterLevelUI on '{}': the progression rule is not a ProgressionRule",
                       GetGameObject().Path());
  }
  Core::UI::InterLevelUI::ProvideHelpers(rule, std::make_shared<Core::UI::PlainLevelTextFormatter>());
}

void TarvixInterLevelUI::Initialize() {
  Core::UI::InterLevelUI::Initialize();
  _levelSwitcher = GetGameObject().GetScene().FindObjectOfType<LevelSwitcher>(true);
  Announce(GetWinScreen(), _win);
  Announce(GetLoseScreen(), _lose);
}

void TarvixInterLevelUI::Announce(Core::UI::Screen* screen, Subscription& subscription) {
  Unsubscribe(subscription);
  if (screen == nullptr) return;
  subscription.screen = screen;
  engine::Ref<LevelSwitcher> switcher = _levelSwitcher;
  subscription.shown = screen->Shown.Add([switcher](Core::UI::Screen& s) {
    if (LevelSwitcher* ls = switcher.Get()) ls->Signals().ScreenShown(s.GetGameObject().Name());
  });
  subscription.hidden = screen->Hidden.Add([switcher](Core::UI::Screen& s) {
    if (LevelSwitcher* ls = switcher.Get()) ls->Signals().ScreenHidden(s.GetGameObject().Name());
  });
}

void TarvixInterLevelUI::Unsubscribe(Subscription& subscription) {
  if (Core::UI::Screen* screen = subscription.screen.Get()) {
    screen->Shown.Remove(subscription.shown);
    screen->Hidden.Remove(subscription.hidden);
  }
  subscription = {};
}

void TarvixInterLevelUI::OnDestroy() {
  Unsubscribe(_win);
  Unsubscribe(_lose);
}

void TarvixTutorial::Describe(engine::TypeBuilder<TarvixTutorial>& t) { t.Inherit<Core::UI::Tutorial>(); }

void TarvixTutorial::ConstructLocal(ITarvixProgressionRule* progressionRule) {
  Core::UI::Tutorial::ConstructLocal(dynamic_cast<Core::UI::ProgressionRule*>(progressionRule));
}

void TarvixTutorial::Initialize() {
  Core::UI::Tutorial::Initialize();
  if (announcing_) return;
  announcing_ = true;
  engine::Ref<LevelSwitcher> switcher = GetGameObject().GetScene().FindObjectOfType<LevelSwitcher>(true);
  TutorialShown.Add([switcher](std::int32_t level) {
    if (LevelSwitcher* ls = switcher.Get()) ls->Signals().TutorialShown(level);
  });
}

void RegisterGameUiComponents(engine::Registry& registry) {
  registry.Register<TarvixProgressionRule>("TarvixProgressionRule");
  registry.Register<TarvixInterLevelUI>("TarvixInterLevelUI");
  registry.Register<TarvixTutorial>("TarvixTutorial");
}

}  // namespace Tarvix
