#pragma once
// Registers every obstacle component and the obstacle enumerations for content.

namespace engine {
class Registry;
}

namespace Tarvix {

void RegisterObstacleComponents(engine::Registry& registry);

}  // namespace Tarvix
