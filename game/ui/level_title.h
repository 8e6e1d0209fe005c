#pragma once
// LevelTitle: the title of the level being played on the game's interface
// ("LEVEL 12"; a looping level by its group's name, "LOOPING 3"), as the
// level container words it (LevelContainer::PlaceTitle), replays included.
//
// Who owns what: a component on a Text of the game's canvas (or on a plate
// whose `_text` it names); it finds the scene's LevelSwitcher when created
// and follows LevelStarted until destroyed. Main thread only.

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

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

}  // namespace Tarvix
