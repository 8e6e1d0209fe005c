#pragma once
// LevelTitle: the title of the level being played on the game's interface
// ("LEVEL 12"; a looping level by its group's name, "LOOPING 3"), as the
// level container words it (LevelContainer::PlaceTitle), replays included.
//
// Who owns what: a component on a Text of the game's canvas (or on a plate
// whose `_text` it names); it finds the scene's LevelSwitcher when created
// and follows LevelStarted until destroyed. Main thread only.
//
// LevelTitleFormatter titles the end screens by the same rule
// (LevelContainer::TitleOf the level number they are handed), so that a
// looping level reads "LOOPING 3" and a level of the player's own its name
// there too. It asks the switcher's container at each title; with no
// container it writes the plain "LEVEL" and number + 1.

#include "core/ui/progression_rule.h"
#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <string>

namespace engine {
class Text;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelSwitcher;

class LevelTitle final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelTitle>& t);

  // Writes the current level's title.
  void Refresh();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Text> _text;  // unset: the Text on this object
  engine::Ref<LevelSwitcher> _levelSwitcher;
  engine::ListenerId _listener = 0;
};

class LevelTitleFormatter final : public Core::UI::LevelTextFormatter {
 public:
  explicit LevelTitleFormatter(engine::Ref<LevelSwitcher> levelSwitcher) : _levelSwitcher(levelSwitcher) {}
  std::string Format(std::int32_t levelNumber) const override;

 private:
  engine::Ref<LevelSwitcher> _levelSwitcher;
  Core::UI::PlainLevelTextFormatter _plain;
};

}  // namespace Tarvix
