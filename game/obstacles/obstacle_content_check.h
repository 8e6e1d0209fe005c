#pragma once
// Content checks of obstacle templates that the generic loader cannot make:
// rules that would otherwise only show at play time as a charge that never
// strikes or a platform that indexes an empty path. Each throws
// engine::ContentError naming the file, the JSON path given and the object.
//
//   - a DynamiteLogic has a DynamiteInspector on its object, with a radius
//     and a delay divider above zero;
//   - a WoodLogic has a WoodInspector and a SpriteRenderer on its object;
//   - a RollingShape has a Rigidbody2D on its object;
//   - a MovingPlatform has an active MovingPart and at least one active
//     MovingPoint below it, two for PingPong;
//   - a Rope has a FirstRopeBone (with a HingeJoint2D) and a LastRopeBone
//     (with a Rigidbody2D) below it, and a hook when it has no start attachment.

#include <string_view>

namespace engine {
class GameObject;
}

namespace Tarvix {

// Checks every obstacle in the tree under `root` (inactive objects included).
void CheckObstacleTree(const engine::GameObject& root, std::string_view file, std::string_view pointer);

}  // namespace Tarvix
