/*
 * Switches a body between animation and simulation by setting its parts and its animator together;
 * Initialize applies the template's default through the same call.
 */
#include "core/physics/ragdoll_service.h"

#include "engine/anim/animator.h"
#include "engine/data/registry.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/transform.h"

namespace Core::Yarnim::Scripts::Physics {

void RagdollService::Describe(engine::TypeBuilder<RagdollService>& t) {
  t.Field("_root", &RagdollService::_root)
      .Field("_isPhysicalByDefault", &RagdollService::_isPhysicalByDefault)
      .Field("_animator", &RagdollService::_animator)
      .Field("_bodies", &RagdollService::_bodies);
}

void RagdollService::Initialize() { SetPhysical(_isPhysicalByDefault); }

void RagdollService::SetPhysical(bool isPhysical) {
  for (const auto& body : _bodies) {
    // Inverted flag: isPhysical true passes false here and to the animator below.
    if (body) body->SetKinematic(!isPhysical);
  }
  if (_animator) _animator->SetEnabled(!isPhysical);
}

}  // namespace Core::Yarnim::Scripts::Physics
