#pragma once
// Components that put a skeleton in a scene.
//
// Who owns what:
//   - SkeletonComponent owns a Skeleton, its AnimationState and the triangle
//     mesh of its current pose (skeleton space, one colour per vertex). It is
//     the base of SkeletonRenderer (drawn in the world by a MeshRenderer on the
//     same object) and SkeletonGraphic (drawn by a canvas in the UI);
//   - SkeletonUtilityBone binds its own node to one bone of the skeleton of
//     the nearest SkeletonComponent above it (or the one set in `skeleton`);
//     the skeleton keeps a non-owning list of its enabled utility bones;
//   - SkeletonRootMotion, on the skeleton's object, moves that object by the
//     root bone's animated translation while it is enabled.
//
// Frame contract: the AnimationSystem advances every enabled skeleton once per
// frame in the loop's Animate phase (after the animators, in scaled time):
//   tracks advance (completion events fire) -> setup pose + tracks applied ->
//   root motion takes the root bone's translation -> override bones take their
//   nodes' pose -> world transforms and IK -> follow nodes take their bones'
//   pose -> mesh marked stale.
// The mesh is built when something reads it (the MeshRenderer or MeshGraphic
// drawing it, GetPoseMesh) and only when the pose moved since the last build:
// a headless frame, or a skeleton nobody draws, never pays for its triangles,
// and a reader always sees the pose of the latest RefreshPose.
// A disabled skeleton component is not advanced and keeps its last pose.

#include "engine/anim/skeleton.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SkeletonUtilityBone;
class SkeletonRootMotion;
template <class T>
class TypeBuilder;  // engine/data/registry.h

// The mesh holds the triangles of the visible attachments, back to front, in
// skeleton space (the object's local space), plain vertex colours.
class SkeletonComponent : public Component, public MeshSource {
 public:
  SkeletonComponent();
  ~SkeletonComponent() override;

  // Template fields.
  std::string skeletonData;      // asset name under content/anim; resolved when created
  std::string startingAnimation; // played on track 0 when the skeleton is made; "" for none
  bool startingLoop = true;
  float timeScale = 1;           // multiplies the animation state's time
  static void Describe(TypeBuilder<SkeletonComponent>& t);

  // Replaces the skeleton (tracks cleared, setup pose, mesh rebuilt).
  void SetSkeletonData(std::shared_ptr<const SkeletonData> data);
  bool HasSkeleton() const { return skeleton_ != nullptr; }
  // Both throw std::logic_error when no skeleton data was given.
  Skeleton& GetSkeleton();
  AnimationState& GetAnimationState();
  IkConstraint* FindIkConstraint(std::string_view name);

  // The mesh of the current pose, built now if the pose moved since it was last built.
  const Mesh& GetPoseMesh() const;
  const Mesh* GetMesh() override { return skeleton_ ? &GetPoseMesh() : nullptr; }
  // How many times the mesh has been built (what readers paid; tests and profiling).
  std::uint64_t MeshBuilds() const { return meshBuilds_; }
  // Skeleton space to world (the object's world matrix).
  virtual Affine2D SkeletonToWorld() const;

  // One frame of the skeleton (see the header's contract); the AnimationSystem calls it.
  void Advance(float seconds);
  // Pose and mesh again without advancing time (after editing bones by hand).
  void RefreshPose();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class SkeletonUtilityBone;
  friend class SkeletonRootMotion;
  void BuildMesh() const;

  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<AnimationState> state_;
  // A cache of the pose, filled on demand by the const readers.
  mutable Mesh mesh_;
  mutable bool meshStale_ = false;
  mutable std::uint64_t meshBuilds_ = 0;
  std::vector<SkeletonUtilityBone*> utilityBones_;
  std::vector<SkeletonUtilityBone*> overrideScratch_;  // RefreshPose's list, kept for its capacity
  mutable std::vector<Vec2> outline_;                  // BuildMesh's shape outline, kept for its capacity
  SkeletonRootMotion* rootMotion_ = nullptr;
};

// A skeleton in the world, drawn by the MeshRenderer on its object (which
// finds it as its MeshSource).
class SkeletonRenderer : public SkeletonComponent {
 public:
  static void Describe(TypeBuilder<SkeletonRenderer>& t);
};

// A skeleton in a canvas, in canvas units. The canvas draws its mesh through
// a MeshGraphic (engine/ui/mesh_graphic.h) on the same object, which the
// skeleton adds when it is created if the template has none.
class SkeletonGraphic : public SkeletonComponent {
 public:
  static void Describe(TypeBuilder<SkeletonGraphic>& t);

 protected:
  void OnCreate() override;
};

class SkeletonUtilityBone : public Component {
 public:
  enum class Mode { Follow, Override };

  // Template fields.
  std::string boneName;
  Mode mode = Mode::Follow;
  Ref<SkeletonComponent> skeleton;  // empty: the nearest one on this object or above
  static void Describe(TypeBuilder<SkeletonUtilityBone>& t);

  // Follow: the node takes the bone's world position and rotation each frame.
  // Override: the bone takes the node's world position and rotation (mapped
  // into the skeleton) each frame, before IK.
  int BoneIndex() const { return bone_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class SkeletonComponent;
  void ApplyOverride(SkeletonComponent& owner);
  void ApplyFollow(SkeletonComponent& owner);
  SkeletonComponent* bound_ = nullptr;
  int bone_ = -1;
};

class SkeletonRootMotion : public Component {
 public:
  // Template fields.
  int track = 0;           // the track whose animation moves the object
  bool applyX = true, applyY = true;
  static void Describe(TypeBuilder<SkeletonRootMotion>& t);

  // World translation applied by the latest frame (for tests and debugging).
  Vec2 LastDelta() const { return lastDelta_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class SkeletonComponent;
  void Apply(SkeletonComponent& owner);
  SkeletonComponent* bound_ = nullptr;
  Vec2 lastDelta_{0, 0};
};

}  // namespace engine
