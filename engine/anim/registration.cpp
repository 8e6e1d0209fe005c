/*
 * Binds the animation components to the registry in two steps: each Describe pairs a field name
 * with the member that holds its value, and RegisterAnimComponents enters the concrete component
 * types and the one enumeration under their names. The strings are the names data has to use, so
 * changing one breaks data that names it, while a C++ member can be renamed freely if its string
 * stays.
 */
#include "engine/anim/registration.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_component.h"
#include "engine/data/registry.h"

namespace engine {

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller).Field("speed", &Animator::speed)
      .Field("unscaledTime", &Animator::unscaledTime);
}

void SkeletonComponent::Describe(TypeBuilder<SkeletonComponent>& t) {
  t.Field("skeletonData", &SkeletonComponent::skeletonData)
      .Field("startingAnimation", &SkeletonComponent::startingAnimation)
      .Field("startingLoop", &SkeletonComponent::startingLoop)
      .Field("timeScale", &SkeletonComponent::timeScale);
}
// Both concrete skeleton components take their fields from SkeletonComponent::Describe, so a field
// added there reaches the two of them at once. SkeletonComponent itself is not registered below.
void SkeletonRenderer::Describe(TypeBuilder<SkeletonRenderer>& t) { t.Inherit<SkeletonComponent>(); }
void SkeletonGraphic::Describe(TypeBuilder<SkeletonGraphic>& t) { t.Inherit<SkeletonComponent>(); }

void SkeletonUtilityBone::Describe(TypeBuilder<SkeletonUtilityBone>& t) {
  t.Field("boneName", &SkeletonUtilityBone::boneName)
      .Field("mode", &SkeletonUtilityBone::mode)
      .Field("skeleton", &SkeletonUtilityBone::skeleton);
}

void SkeletonRootMotion::Describe(TypeBuilder<SkeletonRootMotion>& t) {
  t.Field("track", &SkeletonRootMotion::track)
      .Field("applyX", &SkeletonRootMotion::applyX)
      .Field("applyY", &SkeletonRootMotion::applyY);
}

void RegisterAnimComponents(Registry& r) {
  // An enumerator added to Mode needs a pair here too, or it has no name.
  r.Enum<SkeletonUtilityBone::Mode>("SkeletonUtilityBoneMode", {{"Follow", SkeletonUtilityBone::Mode::Follow},
                                                                 {"Override", SkeletonUtilityBone::Mode::Override}});
  r.Register<Animator>("Animator", ComponentRole::Scenery);
  r.Register<SkeletonRenderer>("SkeletonRenderer", ComponentRole::Scenery);
  r.Register<SkeletonGraphic>("SkeletonGraphic", ComponentRole::Scenery);
  r.Register<SkeletonUtilityBone>("SkeletonUtilityBone", ComponentRole::Scenery);
  r.Register<SkeletonRootMotion>("SkeletonRootMotion", ComponentRole::Scenery);
}

}  // namespace engine
