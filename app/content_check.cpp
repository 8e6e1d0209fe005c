#include "app/content_check.h"

#include "app/application.h"

#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/platform/file_access.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/bullets/bullets_pool.h"
#include "game/enemies/enemies.h"
#include "game/enemies/enemy_animation.h"
#include "game/level/level_content_check.h"
#include "game/level/level_service.h"
#include "game/sharing/level_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <stdlib.h>

namespace app {

namespace {

// Calls `check(pool, pointer)` for every BulletsPool under `object`, whose
// JSON pointer in its scene file is `pointer`.
template <class Check>
void ForEachBulletsPool(const engine::GameObject& object, const std::string& pointer, const Check& check) {
  const auto& components = object.Components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (const auto* pool = dynamic_cast<const Tarvix::BulletsPool*>(components[i].get())) {
      check(*pool, pointer + "/components/" + std::to_string(i));
    }
  }
  const auto& children = object.Children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    ForEachBulletsPool(*children[i], pointer + "/children/" + std::to_string(i), check);
  }
}

// The rules a loaded template must also meet: a level's enemy points, any
// tree's animation names.
void CheckTemplateTree(const engine::GameObject& tree, const std::string& file, std::vector<std::string>& errors) {
  try {
    if (file.starts_with("levels/")) Tarvix::CheckEnemyPoints(tree, file);
  } catch (const engine::ContentError& e) {
    errors.push_back(e.what());
  }
  try {
    Tarvix::CheckAnimationNames(tree, file);
  } catch (const engine::ContentError& e) {
    errors.push_back(e.what());
  }
}

// The game scene's bullet pools against the level's budget, judged as
// --check-content judges them against every level file: here the level
// alone, in a folder of its own under its file's name.
void CheckPoolsHold(engine::TemplateLibrary& library, const std::string& file, std::string_view text,
                    std::vector<std::string>& errors) {
  const std::string game = std::string("scenes/") + Application::kGameScene + ".json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library.ContentRoot() / game, ec)) return;
  const engine::Scene* scene = nullptr;
  try {
    scene = &engine::LoadScene(library, game).GetScene();
  } catch (const engine::ContentError&) {
    return;  // the scene's own errors are not this level's
  }
  std::string folder = (std::filesystem::temp_directory_path() / "tarvix-level-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return;
  // Under a folder of the same name as the level's own ("levels"), as the message names it.
  const std::filesystem::path levels = std::filesystem::path(folder) / std::filesystem::path(file).parent_path().filename();
  const std::filesystem::path alone = levels / std::filesystem::path(file).filename();
  std::string why;
  if (std::filesystem::create_directory(levels, ec) && engine::platform::WriteFileAtomically(alone.string(), text, &why)) {
    const auto& roots = scene->Roots();
    for (std::size_t i = 0; i < roots.size(); ++i) {
      ForEachBulletsPool(*roots[i], "/objects/" + std::to_string(i),
                         [&](const Tarvix::BulletsPool& pool, const std::string& pointer) {
                           try {
                             Tarvix::CheckBulletPoolCapacity(pool.Capacity(), game, pointer, levels);
                           } catch (const engine::ContentError& e) {
                             errors.push_back(e.what());
                           }
                         });
    }
  }
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

// The game's rules that the generic loader cannot see and that play would
// only show late, as a pool that grows mid-level or an enemy point that
// never spawns.
void CheckGameContent(engine::TemplateLibrary& library, const engine::Scene* game, const std::string& gameFile,
                      std::vector<std::string>& errors) {
  const std::filesystem::path& root = library.ContentRoot();
  if (game != nullptr) {
    try {
      Tarvix::CheckGameScene(*game, gameFile, root);
    } catch (const engine::ContentError& e) {
      errors.push_back(e.what());
    }
    const auto& roots = game->Roots();
    for (std::size_t i = 0; i < roots.size(); ++i) {
      ForEachBulletsPool(*roots[i], "/objects/" + std::to_string(i),
                         [&](const Tarvix::BulletsPool& pool, const std::string& pointer) {
                           try {
                             Tarvix::CheckBulletPoolCapacity(pool.Capacity(), gameFile, pointer, root / "levels");
                           } catch (const engine::ContentError& e) {
                             errors.push_back(e.what());
                           }
                         });
    }
  }
  // Every level file, played or not yet listed in the game scene, and every prefab.
  std::vector<std::string> templates;
  for (const char* folder : {"levels", "prefabs"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder, ec)) {
      if (entry.is_regular_file() && entry.path().extension() == ".json") {
        templates.push_back(std::string(folder) + "/" + entry.path().filename().string());
      }
    }
  }
  std::sort(templates.begin(), templates.end());
  for (const std::string& file : templates) {
    const engine::GameObject* tree = nullptr;
    try {
      tree = &library.Load(file);
    } catch (const engine::ContentError&) {
      continue;  // a file that does not load is reported with the other templates
    }
    CheckTemplateTree(*tree, file, errors);
  }
}

std::vector<std::string> CheckLevelText(const engine::Registry& registry, const std::filesystem::path& contentRoot,
                                        std::string_view fileView, std::string_view text) {
  const std::string file(fileView);
  std::vector<std::string> errors;
  engine::Loop loop;
  {
    engine::TemplateLibrary library(registry, loop, contentRoot);
    try {
      // The level names the project's layers: this loop's own settings.
      Application::LoadProjectSettings(contentRoot);
      const engine::GameObject& tree = library.LoadText(file, text);
      Tarvix::CheckLevelRules(tree, file, errors);
      if (tree.GetComponent<Tarvix::LevelService>() != nullptr) CheckPoolsHold(library, file, text, errors);
    } catch (const engine::ContentError& e) {
      errors.push_back(e.what());
    } catch (const std::exception& e) {
      errors.push_back(file + ": /: " + e.what());
    }
    for (const auto& scene : loop.Scenes()) loop.UnloadScene(*scene);
    loop.FlushDestroys();
  }
  return errors;
}

}  // namespace app

namespace app {

std::string CheckFieldValue(const engine::Registry& registry, const std::filesystem::path& contentRoot,
                            std::string_view file, std::string_view pointer, std::string_view componentType,
                            std::string_view field, std::string_view valueJson) {
  nlohmann::ordered_json value;
  try {
    value = nlohmann::ordered_json::parse(valueJson.begin(), valueJson.end());
  } catch (const nlohmann::ordered_json::exception&) {
    return engine::ContentError(std::string(file), std::string(pointer), "expected a JSON value").what();
  }
  nlohmann::ordered_json component = nlohmann::ordered_json::object();
  component["type"] = componentType;
  component[std::string(field)] = std::move(value);
  nlohmann::ordered_json node = nlohmann::ordered_json::object();
  node["name"] = "Field";
  node["components"] = nlohmann::ordered_json::array({std::move(component)});
  // Where the loader finds the value in that node (field names are plain identifiers).
  const std::string at = "/components/0/" + std::string(field);
  engine::Loop loop;
  engine::TemplateLibrary library(registry, loop, contentRoot);
  try {
    library.LoadText(file, node.dump());
  } catch (const engine::ContentError& e) {
    // The same detail, at the value's place in the level.
    const std::string& path = e.JsonPath();
    const std::string below = path.rfind(at, 0) == 0 ? path.substr(at.size()) : std::string();
    return engine::ContentError(std::string(file), std::string(pointer) + below, e.Detail()).what();
  }
  loop.FlushDestroys();
  return {};
}

}  // namespace app
