#pragma once
// The skeleton runtime: data, pose and animation state of a 2D skeleton.
//
// Who owns what:
//   - SkeletonData (shared, immutable, loaded once) owns the bones with their
//     setup pose, the slots with their shape attachments, the IK constraints
//     and the named animations;
//   - a Skeleton owns one live pose of that data: every bone's local pose and
//     its skeleton-space matrix, every slot's visibility and colour, every IK
//     constraint's mix. Skeleton space is the space of the object that shows
//     the skeleton; its components map it to the world or to the UI;
//   - an AnimationState owns its tracks; each track holds one TrackEntry
//     (shared, so a listener may keep it; it outlives a replacement while its
//     own events are raised).
//
// One frame of a skeleton, in order: AnimationState::Update (times advance,
// completion events fire); Skeleton::SetToSetupPose and AnimationState::Apply
// (tracks in ascending order, a higher track overriding what a lower one
// keys); bones in override mode take their nodes' pose; UpdateWorldTransform
// (parents before children, then IK constraints, each blended by its mix);
// nodes in follow mode take their bones' pose. SkeletonComponent runs this.
//
// Units: positions in skeleton units (world units for a world skeleton, UI
// units in a canvas), angles in degrees counter-clockwise, times in seconds.

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/scene/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

// ---------------------------------------------------------------- data

struct BoneData {
  std::string name;
  int parent = -1;           // index of an earlier bone, or -1 for the root
  float x = 0, y = 0;        // setup position in the parent bone's space
  float rotation = 0;        // setup rotation, degrees
  float scaleX = 1, scaleY = 1;
  float length = 0;          // for IK: the bone's tip is at (length, 0) in its own space
};

enum class ShapeKind { Box, Circle, Capsule, Polygon };

// A flat shape drawn for a slot, in its bone's space.
struct AttachmentData {
  std::string name;
  ShapeKind shape = ShapeKind::Box;
  std::string sprite;        // sprite-sheet name the shape was cut for (informative)
  float x = 0, y = 0;        // centre in bone space
  float rotation = 0;        // degrees
  float width = 1, height = 1;  // box and capsule (a capsule's caps are round along its width)
  float radius = 0.5f;       // circle
  std::vector<Vec2> points;  // polygon, counter-clockwise, convex
  Color color = Color::White();
  Color outline = Color::Black();
  float outlineWidth = 0;    // skeleton units; 0 draws no outline
};

struct SlotData {
  std::string name;
  int bone = 0;
  std::vector<AttachmentData> attachments;
  int attachment = 0;        // index shown in the setup pose, -1 for none
  bool visible = true;       // in the setup pose
  Color color = Color::White();  // tints every attachment
};

struct IkConstraintData {
  std::string name;
  std::vector<int> bones;    // one bone, or a parent and its child
  int target = 0;            // bone whose origin the chain reaches for
  float mix = 1;             // 0 leaves the bones to the animation, 1 fully bent
  bool bendPositive = true;  // two bones: bend direction
};

enum class TimelineKind { Rotate, Translate, Scale };

struct BoneTimeline {
  int bone = 0;
  TimelineKind kind = TimelineKind::Rotate;
  std::vector<float> times;   // ascending
  std::vector<Vec2> values;   // rotate: .x in degrees added to setup; translate: added; scale: multiplied
};

struct SlotTimeline {
  int slot = 0;
  std::vector<float> times;
  std::vector<bool> visible;  // held until the next key
};

struct SkeletonAnimationData {
  std::string name;
  float duration = 0;  // seconds; the last key's time unless authored
  std::vector<BoneTimeline> bones;
  std::vector<SlotTimeline> slots;
};

struct SkeletonData {
  std::string name;
  std::vector<BoneData> bones;  // parents before children
  std::vector<SlotData> slots;  // draw order, back to front
  std::vector<IkConstraintData> ik;
  std::vector<SkeletonAnimationData> animations;

  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  int FindIk(std::string_view name) const;
  const SkeletonAnimationData* FindAnimation(std::string_view name) const;
};

// ---------------------------------------------------------------- pose

struct Bone {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
  Affine2D world;  // skeleton space, valid after UpdateWorldTransform

  Vec2 WorldPosition() const { return {world.tx, world.ty}; }
  float WorldRotation() const;  // degrees
};

struct Slot {
  int attachment = 0;
  bool visible = true;
  Color color = Color::White();
};

struct IkConstraint {
  const IkConstraintData* data = nullptr;
  float mix = 1;
  bool bendPositive = true;
  const std::string& Name() const { return data->name; }
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& Data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& DataPtr() const { return data_; }

  // Bones and slots back to the setup pose (IK mixes are run-time settings and stay).
  void SetToSetupPose();
  void UpdateWorldTransform();
  // Matrices of bones `from` onward from their local poses, without IK.
  void UpdateBoneMatrices(int from = 0);

  std::vector<Bone>& Bones() { return bones_; }
  const std::vector<Bone>& Bones() const { return bones_; }
  std::vector<Slot>& Slots() { return slots_; }
  const std::vector<Slot>& Slots() const { return slots_; }
  Bone* FindBone(std::string_view name);
  Slot* FindSlot(std::string_view name);
  IkConstraint* FindIkConstraint(std::string_view name);
  std::vector<IkConstraint>& IkConstraints() { return ik_; }

  // Local pose of bone `index` that puts it at a skeleton-space position and
  // rotation, given its parent's current matrix.
  void SetBoneFromSkeletonSpace(int index, Vec2 position, float rotation);

 private:
  void UpdateBone(int index);
  void ApplyIk(const IkConstraint& c);

  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  std::vector<IkConstraint> ik_;
};

// ---------------------------------------------------------------- animation state

class TrackEntry {
 public:
  const SkeletonAnimationData& Animation() const { return *animation_; }
  int TrackIndex() const { return track_; }
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale; }
  float TrackTime() const { return trackTime_; }  // seconds since set, at the entry's time scale
  void SetTrackTime(float seconds) { trackTime_ = previousTime_ = seconds; }
  float PreviousTrackTime() const { return previousTime_; }
  // Time inside the animation: wrapped for a loop, held at the end otherwise.
  float AnimationTime() const { return AnimationTimeAt(trackTime_); }
  float AnimationTimeAt(float trackTime) const;
  bool IsComplete() const { return completed_; }  // reached the end at least once

  // Raised each time the animation reaches its end (each loop of a looping one).
  Event<TrackEntry&> Complete;
  // Raised once when the entry is replaced or its track cleared.
  Event<TrackEntry&> End;

 private:
  friend class AnimationState;
  const SkeletonAnimationData* animation_ = nullptr;
  std::shared_ptr<const SkeletonData> data_;  // keeps animation_ alive
  int track_ = 0;
  bool loop_ = false;
  float timeScale_ = 1;
  float trackTime_ = 0;
  float previousTime_ = 0;
  bool completed_ = false;
  bool ended_ = false;
};

class AnimationState {
 public:
  explicit AnimationState(std::shared_ptr<const SkeletonData> data);

  // Plays the named animation on a track at once, from its start, replacing
  // what the track played (whose End is raised). An unknown name throws
  // std::invalid_argument naming the skeleton and the animation.
  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view animation, bool loop);
  void ClearTrack(int track);
  void ClearTracks();
  TrackEntry* GetCurrent(int track) const;
  int TrackCount() const { return static_cast<int>(tracks_.size()); }

  float timeScale = 1;  // multiplies every entry's time scale

  // Advances every track; raises each entry's Complete, then this state's
  // Complete, for every end reached (a long step over several loops raises
  // one per loop). A listener may set or clear tracks.
  void Update(float seconds);
  // Poses the skeleton from the tracks, on top of its current pose.
  void Apply(Skeleton& skeleton) const;

  // Raised whenever an entry of any track completes, each loop included.
  Event<TrackEntry&> Complete;

  // Listener exceptions are logged against this component.
  void SetOwner(Component* owner) { owner_ = owner; }

 private:
  void Raise(const Event<TrackEntry&>& event, TrackEntry& entry, const char* what);
  void EndEntry(const std::shared_ptr<TrackEntry>& entry);

  std::shared_ptr<const SkeletonData> data_;
  std::vector<std::shared_ptr<TrackEntry>> tracks_;
  Component* owner_ = nullptr;
};

// Samples one bone timeline at `time` (animation time).
Vec2 SampleTimeline(const BoneTimeline& timeline, float time);

}  // namespace engine
