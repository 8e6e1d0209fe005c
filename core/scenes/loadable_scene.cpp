/*
 * Maps scene values to names in two places: a lookup array for code and an enum table for the
 * registry. A new scene needs a row in both, besides its enum member and the count.
 */
#include "core/scenes/loadable_scene.h"

#include "engine/data/registry.h"

#include <array>

namespace Core {
namespace {

// Indexed by the enum's number, so the order must follow the values: Tarvix is 4 and stands fifth.
constexpr std::array<std::string_view, kLoadableSceneCount> kNames = {"Reception", "Wobrix", "Lentaro",
                                                                      "Sivrane",   "Tarvix", "Hoskel"};

}  // namespace

std::string_view LoadableSceneName(LoadableScene scene) {
  const auto index = static_cast<std::int32_t>(scene);
  // The range is checked before the cast to size_t, which would turn -1 into a huge index.
  return index >= 0 && index < kLoadableSceneCount ? kNames[static_cast<std::size_t>(index)] : std::string_view();
}

void RegisterLoadableScene(engine::Registry& registry) {
  registry.Enum<LoadableScene>("LoadableScene", {{"Reception", LoadableScene::Reception},
                                                 {"Wobrix", LoadableScene::Wobrix},
                                                 {"Lentaro", LoadableScene::Lentaro},
                                                 {"Sivrane", LoadableScene::Sivrane},
                                                 {"Tarvix", LoadableScene::Tarvix},
                                                 {"Hoskel", LoadableScene::Hoskel}});
}

}  // namespace Core
