#pragma once
// RagdollService: switches every part of one jointed body (a character's, an
// enemy's) between posed by its animator and simulated as a ragdoll.
//
// Who owns what: the body parts (Rigidbody2D) and the animator belong to the
// body's template; the service only holds weak references to them, all set on
// the template. Posed: every part kinematic (it holds the pose the animation
// gives its object) and the animator on. Physical: every part dynamic and the
// animator off, in the same call, so the animation never fights the
// simulation. Velocities are left alone: a released body starts from rest.
// An empty animator or an empty part list is allowed; parts that are gone
// are skipped.
//
// Lifecycle: Initialize once, by the body's owner, when the body is created.

#include "core/runtime/initializable.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <vector>

namespace engine {
class Animator;
class Rigidbody2D;
class Transform;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::Yarnim::Scripts::Physics {

class RagdollService final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<RagdollService>& t);

  // SetPhysical(_isPhysicalByDefault).
  void Initialize() override;
  void SetPhysical(bool isPhysical);

 private:
  engine::Ref<engine::Transform> _root;  // the body's root; kept for authoring, read by nothing
  bool _isPhysicalByDefault = false;     // the state Initialize applies
  engine::Ref<engine::Animator> _animator;  // the pose animation; may be empty
  std::vector<engine::Ref<engine::Rigidbody2D>> _bodies;  // the parts switched together
};

}  // namespace Core::Yarnim::Scripts::Physics
