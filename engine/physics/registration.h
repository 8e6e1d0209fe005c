#pragma once
// Registers the physics components and their enumerations with the component
// registry, so that templates can name them: Rigidbody2D, BoxCollider2D,
// CircleCollider2D, CapsuleCollider2D, PolygonCollider2D, HingeJoint2D.

namespace engine {

class Registry;
void RegisterPhysicsComponents(Registry& registry);

}  // namespace engine
