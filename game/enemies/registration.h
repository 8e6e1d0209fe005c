#pragma once
// Registers the enemies' components and enumerations with the component
// registry: EnemiesService (with its Variant record), RagdollEnemy,
// GroundedService; the limb pieces HittableBone and PhysicsDamageListener;
// the rig EnemyBoneTransformProvider, EnemyViewBone, EnemyPhysicsBone,
// EnemyFollowBone, EnemyMainBone, EnemyBonesFacade, GhostAnimation,
// IkDisabler; AnimationNamesInspector, EnemyAnimator, EnemyAudioFacade,
// EnemyFacade; the DeathCause enumeration.

namespace engine {
class Registry;
}

namespace Tarvix {

void RegisterEnemyComponents(engine::Registry& registry);

}  // namespace Tarvix
