#pragma once
// Content checks of the game scene that the generic loader cannot make:
// rules that would otherwise only show at play time, as a level that never
// starts or an index into an empty list. Each throws engine::ContentError
// naming the file, the JSON path and what was expected. Run them on a scene
// file after loading it and before activating it; the level files are
// checked the same way on their own.
//
//   - a LevelContainer's looping holder is set and holds at least one level;
//   - every level (a holder child with a LevelService) has, on active objects
//     of its tree, an enemies, an obstacle, a character and a hostage service
//     and a CharacterPoint;
//   - every object a level's LevelNotes name (its needs and what hinders) is
//     an object of the level's tree;
//   - every background type a level uses has an image in the
//     BackgroundImageSetter the scene's GameInstaller names;
//   - a GameInstaller names its level switcher (with its LevelContainer) and
//     its background setter; a ScenePhysics preset asset loads.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace Tarvix {

// `file` is the scene file's content path ("scenes/Tarvix.json").
void CheckGameScene(const engine::Scene& scene, std::string_view file,
                    const std::filesystem::path& contentRoot);
// One level tree whose root carries a LevelService; `pointer` is its JSON path in `file`.
void CheckLevelTree(const engine::GameObject& level, std::string_view file, std::string_view pointer);

}  // namespace Tarvix
