#pragma once
// The game's content rules beyond what the generic loader judges, as
// `tarvix --check-content` applies them and as the level editor applies
// them to the one level it edits: every message is the loader's or the
// game's own ContentError text, "file: /json/pointer: what".
//
// Each builds in a Loop of its own on the caller's thread; CheckLevelText
// loads the project's settings (the layers templates name) into it. For
// CheckGameContent load them first (Application::LoadProjectSettings).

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
// character point every level needs, a bullet budget larger than the game
// scene's bullet pools hold, enemy points without a variant of their type
// and animation names that are no trigger. Empty when clean.
std::vector<std::string> CheckLevelText(const engine::Registry& registry, const std::filesystem::path& contentRoot,
                                        std::string_view file, std::string_view text);

// One value of a component's field judged as the loader judges it in a
// level: `valueJson` (JSON text) as `field` of a `componentType` component.
// Empty when it loads; else the message --check-content would print for it
// at `pointer` (the value's JSON pointer in `file`), e.g.
// "levels/level07.json: /components/0/_firstDelay: expected a number from 0
// to 60, found 700". Builds in a Loop of its own, so it can run in the
// editor's frame without touching the game's loop.
std::string CheckFieldValue(const engine::Registry& registry, const std::filesystem::path& contentRoot,
                            std::string_view file, std::string_view pointer, std::string_view componentType,
                            std::string_view field, std::string_view valueJson);

}  // namespace app
