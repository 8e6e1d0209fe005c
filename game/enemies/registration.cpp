/*
 * Enters the enemy components and the death cause enum into the engine's registry, each under a
 * text equal to its C++ name. RegisterEnemyComponents does it in one pass and keeps no state of
 * its own.
 */
#include "game/enemies/registration.h"

#include "engine/data/registry.h"
#include "game/enemies/enemies.h"
#include "game/enemies/enemy_animation.h"
#include "game/enemies/enemy_body.h"

namespace Tarvix {

void RegisterEnemyComponents(engine::Registry& r) {
  // Each cause is paired with its label by hand, so a cause added to the enum needs a line here as
  // well.
  r.Enum<DeathCause>("DeathCause", {{"Unknown", DeathCause::Unknown},
                                    {"Bullet", DeathCause::Bullet},
                                    {"Explosion", DeathCause::Explosion},
                                    {"Impact", DeathCause::Impact},
                                    {"Plank", DeathCause::Plank}});
  r.Register<EnemiesService>("EnemiesService");
  r.Register<RagdollEnemy>("RagdollEnemy");
  r.Register<GroundedService>("GroundedService");
  r.Register<EnemyVoice>("EnemyVoice");
  r.Register<EnemyHitFlash>("EnemyHitFlash");
  r.Register<HittableBone>("HittableBone");
  r.Register<PhysicsDamageListener>("PhysicsDamageListener");
  // Only concrete bone types are entered; their shared bases, EnemyBoneComponent and
  // EnemyBoneBase, are not, the former being abstract.
  r.Register<EnemyBoneTransformProvider>("EnemyBoneTransformProvider");
  r.Register<EnemyViewBone>("EnemyViewBone");
  r.Register<EnemyPhysicsBone>("EnemyPhysicsBone");
  r.Register<EnemyFollowBone>("EnemyFollowBone");
  r.Register<EnemyMainBone>("EnemyMainBone");
  r.Register<EnemyBonesFacade>("EnemyBonesFacade");
  r.Register<GhostAnimation>("GhostAnimation");
  r.Register<IkDisabler>("IkDisabler");
  r.Register<AnimationNamesInspector>("AnimationNamesInspector");
  r.Register<EnemyAnimator>("EnemyAnimator");
  r.Register<EnemyAudioFacade>("EnemyAudioFacade");
  r.Register<EnemyFacade>("EnemyFacade");
}

}  // namespace Tarvix
