#pragma once
// LevelMapScreen: a screen that shows the level-map view matching the
// progression rule's LevelMapType.
//
// Who owns what: the views are scene objects under the screen, named in the
// template's `_mapping` (type -> view); the screen keeps weak handles to them
// in `_viewDict` and only shows and hides them. The rule is a scene component
// handed over by ConstructLocal.
//
// Lifecycle: its owner gives it the rule (ConstructLocal) and Initializes it
// (every view hidden; a later pair of the same type replaces an earlier one)
// before the first Activate. A type without a view is a template error: the
// screen then shows no map (reported once at warning level).

#include "core/ui/progression_rule.h"
#include "core/ui/screen.h"
#include "engine/scene/ref.h"

#include <map>
#include <vector>

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

struct LevelMapTypePair {
  LevelMapType Type = LevelMapType::ThreeLevels;
  engine::Ref<engine::GameObject> View;  // the map view for that type
  static void Describe(engine::TypeBuilder<LevelMapTypePair>& t);
};

class LevelMapScreen final : public Screen {
 public:
  static void Describe(engine::TypeBuilder<LevelMapScreen>& t);

  void ConstructLocal(ProgressionRule* progressionRule) { _progressionRule = progressionRule; }
  // Collects the views by type and hides them.
  void Initialize() override;
  // Screen::Activate, then the view of the rule's type is shown.
  void Activate() override;
  // The view of the rule's type is hidden, then Screen::Deactivate.
  void Deactivate() override;

  void SetMapping(std::vector<LevelMapTypePair> mapping) { _mapping = std::move(mapping); }

 private:
  engine::GameObject* CurrentView();

  std::vector<LevelMapTypePair> _mapping;
  std::map<LevelMapType, engine::Ref<engine::GameObject>> _viewDict;
  engine::Ref<ProgressionRule> _progressionRule;
  bool _reportedMissingView = false;
};

}  // namespace Core::UI
