/*
 * Gives the component registry the physics enumerations and component types under the names that
 * templates write, such as "Kinematic" or "BoxCollider2D".
 */
#include "engine/physics/registration.h"

#include "engine/data/registry.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/rigidbody2d.h"

namespace engine {

void RegisterPhysicsComponents(Registry& r) {
  // The strings are the spellings used in template data, so changing one breaks templates that
  // hold the old spelling; the C++ enumerator beside it can be renamed freely.
  r.Enum<RigidbodyType2D>("RigidbodyType2D", {{"Dynamic", RigidbodyType2D::Dynamic},
                                              {"Kinematic", RigidbodyType2D::Kinematic},
                                              {"Static", RigidbodyType2D::Static}});
  r.Enum<CapsuleDirection2D>("CapsuleDirection2D",
                             {{"Vertical", CapsuleDirection2D::Vertical}, {"Horizontal", CapsuleDirection2D::Horizontal}});
  r.Register<Rigidbody2D>("Rigidbody2D", ComponentRole::Scenery);
  r.Register<BoxCollider2D>("BoxCollider2D", ComponentRole::Scenery);
  r.Register<CircleCollider2D>("CircleCollider2D", ComponentRole::Scenery);
  r.Register<CapsuleCollider2D>("CapsuleCollider2D", ComponentRole::Scenery);
  r.Register<PolygonCollider2D>("PolygonCollider2D", ComponentRole::Scenery);
  r.Register<HingeJoint2D>("HingeJoint2D", ComponentRole::Scenery);
}

}  // namespace engine
