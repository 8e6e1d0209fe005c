#pragma once
// PlayerLevelsGroup: the level select's group of the levels the player
// made, under its own heading (`_heading`, "Your levels"), after the game's
// own groups. It sits beside the LevelSelectScreen (`_screen`) and adds its
// group at each showing (LevelSelectScreen::CollectGroups): one place per
// level of the data folder's store (game/sharing/player_levels.h), in name
// order, its button named "YourLevel_NAME", labelled with the name and the
// best stars won there (player_level_stars.txt).
//
// A level is checked as an imported one is before it is offered
// (CheckPlayerLevel, on a template library of its own on the content
// folder, each file once while its text stays the same): one that fails is
// shown locked and its errors go to the log. A tap on one that passes
// leaves a GuestLevelRequest on the loop and loads the game scene, which
// plays it without touching the saved counter.
//
// Who owns what: a component of the hub scene; the library is its own and
// goes with it; the scene loader is the project's. Main thread only.

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class SceneLoader;
}
namespace engine {
class Context;
class Registry;
class TemplateLibrary;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelSelectScreen;
struct LevelSelectGroup;

class PlayerLevelsGroup final : public engine::Component {
 public:
  PlayerLevelsGroup();
  ~PlayerLevelsGroup() override;
  static void Describe(engine::TypeBuilder<PlayerLevelsGroup>& t);

  void Construct(Core::SceneLoader& loader, engine::Context& context);
  // The group as the level select shows it now.
  LevelSelectGroup Group();
  // Plays the store's level `name` through the game scene; false when it
  // is not offered (missing, or it failed its checks).
  bool Play(const std::string& name);

 protected:
  void OnDestroy() override;

 private:
  bool Passes(const std::string& name);

  engine::Ref<LevelSelectScreen> _screen;
  std::string _heading = "Your levels";
  Core::SceneLoader* _loader = nullptr;
  const engine::Registry* _registry = nullptr;
  std::unique_ptr<engine::TemplateLibrary> _library;
  struct Checked {
    std::string text;
    bool passes = false;
  };
  std::map<std::string, Checked> _checked;
  engine::ListenerId _listener = 0;
};

void RegisterSharingComponents(engine::Registry& registry);

}  // namespace Tarvix
