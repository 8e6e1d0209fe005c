#pragma once
// LoadableScene: the scenes the SceneLoader can open, each mapped to the name
// of its scene file under content/scenes/. Only Reception and Tarvix ship
// with this app; the other rows name scenes of sibling minigames, which load
// as "not found" (the loader logs the name and keeps the current scene).

#include <cstdint>
#include <string_view>

namespace engine {
class Registry;
}

namespace Core {

enum class LoadableScene : std::int32_t {
  Reception = 0,
  Wobrix = 1,
  Lentaro = 2,
  Sivrane = 3,
  Tarvix = 4,
  Hoskel = 5,
};

inline constexpr int kLoadableSceneCount = 6;

// The scene name of a value ("Reception"); empty for a number no member has.
std::string_view LoadableSceneName(LoadableScene scene);

// Names the members in the registry, so templates write "Tarvix" for 4.
void RegisterLoadableScene(engine::Registry& registry);

}  // namespace Core
