#pragma once
// Enumerations of the level flow: a level's result, its background, and the
// kinds its spawn points ask for. 32-bit, numbered from 0, as saved content
// and templates spell them.

#include <cstdint>

namespace Tarvix {

enum class LevelState : std::int32_t { Playing = 0, Win = 1, Lose = 2 };
enum class BackgroundType : std::int32_t { City = 0, Desert = 1, Hills = 2, Harbour = 3, Snow = 4 };
enum class CharacterType : std::int32_t { OneHand = 0, TwoHand = 1 };
enum class EnemyType : std::int32_t { Red = 0, Green = 1 };
enum class HostageType : std::int32_t { Panda = 0, Elephant = 1, Dog = 2 };

}  // namespace Tarvix
