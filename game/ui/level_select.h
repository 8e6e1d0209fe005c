#pragma once
// LevelSelectScreen: the hub's list of the game's levels, opened from the
// game's card. One button per place of the level set (the first levels,
// then the looping group), named "Level1", "Level2"..., each with its number
// and the best stars won there ("★★☆"; nothing before a win).
//
// A place that was won plays again at will; the place of the saved counter
// (the level the game goes on with) plays as the game card does; places not
// reached yet are locked. A replay leaves the saved counter as it was: the
// screen leaves a ReplayRequest on the loop, which the game scene's level
// switcher takes when it starts (LevelContainer::StartReplay), and after
// the replay the game continues at the saved level.
//
// The set is read from the game scene's file (its "First" and "Looping"
// level holders) at each showing. The buttons are copies of `_buttonTemplate` (an inactive child with a
// Button, a "Number" and a "Stars" text), laid out in rows of `_columns`
// under `_grid` when the screen is first shown, and refreshed at every
// showing from the saved progress and best_stars.txt.
//
// Who owns what: a Screen of the hub scene; the template, grid and close
// button are its children; the progress service and scene loader are the
// project's, the factory the scene's. Main thread only.

#include "core/ui/screen.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <vector>

namespace Core {
class GameFactory;
class SceneLoader;
class SessionProgressService;
}  // namespace Core

namespace engine {
class Button;
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class LevelSelectScreen final : public Core::UI::Screen {
 public:
  static void Describe(engine::TypeBuilder<LevelSelectScreen>& t);

  void Construct(Core::GameFactory& factory, Core::SessionProgressService& progress, Core::SceneLoader& loader);
  // Shows the screen with its buttons refreshed.
  void Activate() override;

  // Place numbers of the set (one-based) and what the saved counter makes of them.
  std::int32_t PlaceCount() const { return _firstLevels + _loopingLevels; }
  std::int32_t CurrentPlace(std::int32_t levelsCompleted) const;
  bool IsWon(std::int32_t place, std::int32_t levelsCompleted) const;
  // Plays `place`: the saved level as it stands, or a replay of a won one;
  // a locked place does nothing. True when the game scene was asked for.
  bool Play(std::int32_t place);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Refresh();
  void ReadLevelSet();
  std::int32_t LevelsCompleted() const;

  engine::Ref<engine::GameObject> _grid;
  engine::Ref<engine::GameObject> _buttonTemplate;
  engine::Ref<engine::Button> _closeButton;
  std::int32_t _firstLevels = 0;    // read from the game scene's level holders
  std::int32_t _loopingLevels = 0;
  std::int32_t _columns = 7;
  float _spacing = 200.0f;  // canvas units between button centres

  Core::GameFactory* _factory = nullptr;
  Core::SessionProgressService* _progress = nullptr;
  Core::SceneLoader* _loader = nullptr;
  std::vector<engine::Ref<engine::Button>> _buttons;
  std::vector<engine::ListenerId> _listeners;
  engine::ListenerId _closeListener = 0;
};

}  // namespace Tarvix
