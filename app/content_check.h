#pragma once
// The game's content rules beyond what the generic loader judges, as
// `tarvix --check-content` applies them and as the level editor applies
// them to the one level it edits: every message is the loader's or the
// game's own ContentError text, "file: /json/pointer: what".
//
// Both build in the caller's thread: load the project's settings
// (Application::LoadProjectSettings) first, since templates name its layers.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Registry;
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace app {

// The game scene's rules (levels that can be played, bullet pools large
// enough for every level's budget) and, for every level and prefab file of
// the library's content root, its enemy points and animation names. `game`
// is the loaded game scene, null when it did not load. Appends to `errors`.
void CheckGameContent(engine::TemplateLibrary& library, const engine::Scene* game, const std::string& gameFile,
                      std::vector<std::string>& errors);

// One level's errors as `--check-content` would report them were `text`
// the file `file` ("levels/level07.json") under `contentRoot`: the loader's
// (bad JSON, unknown components and fields, values outside their ranges,
// missing templates), a root without a LevelService, the services and the
// character point every level needs, enemy points without a variant of
// their type and animation names that are no trigger. Empty when clean.
std::vector<std::string> CheckLevelText(const engine::Registry& registry, const std::filesystem::path& contentRoot,
                                        std::string_view file, std::string_view text);

}  // namespace app
