#pragma once
// Registers the anim module's components with the component registry, so
// that templates name them: Animator, SkeletonRenderer, SkeletonGraphic,
// SkeletonUtilityBone (and its SkeletonUtilityBoneMode enumeration),
// SkeletonRootMotion. Field names in content files are the C++ member names
// ("controller", "skeletonData", "boneName", ...). Controllers and skeletons
// are named by asset paths under content/anim and loaded when the component
// is created (engine/anim/anim_assets.h).

namespace engine {

class Registry;

void RegisterAnimComponents(Registry& registry);

}  // namespace engine
