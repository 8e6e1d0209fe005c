#pragma once
// What a component is to the game's rules: part of the scenery (colliders,
// bodies, renderers, sounds: what a plain wall is made of) or scripted
// behaviour. A component's registration gives it (engine/data/registry.h);
// one made in code is scripted unless set otherwise (Component::SetRole).

#include <cstdint>

namespace engine {

enum class ComponentRole : std::uint8_t { Scripted, Scenery };

}  // namespace engine
