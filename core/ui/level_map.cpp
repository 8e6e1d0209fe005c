/*
 * Shows one of several map views, picked by the progression rule's type. Initialize turns the
 * mapping list into a lookup by type; Activate and Deactivate both ask CurrentView, which reads
 * the rule afresh. The rule's type has to stay the same while the screen is active, or the hide
 * would go to a different view.
 */
#include "core/ui/level_map.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"

namespace Core::UI {

void LevelMapTypePair::Describe(engine::TypeBuilder<LevelMapTypePair>& t) {
  t.Field("Type", &LevelMapTypePair::Type).Field("View", &LevelMapTypePair::View);
}

void LevelMapScreen::Describe(engine::TypeBuilder<LevelMapScreen>& t) {
  t.Field("_mapping", &LevelMapScreen::_mapping);
}

void LevelMapScreen::Initialize() {
  for (const LevelMapTypePair& pair : _mapping) {
    _viewDict[pair.Type] = pair.View;
    // A view whose type a later pair takes over is hidden here as well, though the lookup then no
    // longer reaches it.
    if (engine::GameObject* view = pair.View.Get()) view->SetActive(false);
  }
}

engine::GameObject* LevelMapScreen::CurrentView() {
  ProgressionRule* rule = _progressionRule.Get();
  if (rule == nullptr) {
    // The flag is shared with the missing-view warning below, so whichever is logged first
    // silences the other.
    if (!_reportedMissingView) engine::log::Warning("LevelMapScreen on '{}' has no progression rule", GetGameObject().Path());
    _reportedMissingView = true;
    return nullptr;
  }
  const auto found = _viewDict.find(rule->GetLevelMapType());
  engine::GameObject* view = found == _viewDict.end() ? nullptr : found->second.Get();
  if (view == nullptr && !_reportedMissingView) {
    engine::log::Warning("LevelMapScreen on '{}' has no view for level map type {}", GetGameObject().Path(),
                         static_cast<int>(rule->GetLevelMapType()));
    _reportedMissingView = true;
  }
  return view;
}

void LevelMapScreen::Activate() {
  Screen::Activate();
  if (engine::GameObject* view = CurrentView()) view->SetActive(true);
}

void LevelMapScreen::Deactivate() {
  if (engine::GameObject* view = CurrentView()) view->SetActive(false);
  Screen::Deactivate();
}

}  // namespace Core::UI
