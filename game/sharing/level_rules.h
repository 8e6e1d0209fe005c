#pragma once
// The rules a loaded level template must meet beyond the loader's, as
// `tarvix --check-content` holds the game's levels to them, the editor's
// live check the level being edited, and an import the level from outside:
// a LevelService on the root, the services and the character point every
// level needs (CheckLevelTree), enemy points with a variant of their type
// (CheckEnemyPoints) and animation names that are triggers
// (CheckAnimationNames). Each error is the rule's own ContentError text,
// "file: /json/pointer: what", appended to `errors`.

#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace Tarvix {

void CheckLevelRules(const engine::GameObject& level, const std::string& file, std::vector<std::string>& errors);

}  // namespace Tarvix
