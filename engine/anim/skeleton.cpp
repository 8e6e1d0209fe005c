/*
 * Poses a 2D skeleton from keyed timelines and keeps the clocks of the animations that drive it.
 * AnimationState advances its track entries and writes sampled keys into the local poses of a
 * Skeleton, which then multiplies them down the bone hierarchy into skeleton-space matrices and
 * bends IK chains on top. Local poses are the input and matrices are derived, so a matrix is stale
 * after a local change until it is recomputed. Bones refer to each other and to their setup data
 * by index, and parents come before children throughout.
 */
#include "engine/anim/skeleton.h"

#include "engine/core/log.h"
#include "engine/scene/component.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

// Linear search: the first of several equal names wins, and -1 means none.
template <class T>
int IndexByName(const std::vector<T>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return static_cast<int>(i);
  return -1;
}

// Shortest signed difference b - a in degrees, in (-180, 180].
float AngleDelta(float a, float b) {
  // fmod keeps the sign of its input and leaves a value within one turn either way, so a single
  // correction is enough. From 170 to -170 the raw difference is -340, which becomes 20: the short
  // way across the half turn.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

Affine2D LocalMatrix(const Bone& b) { return Affine2D::FromTRS({b.x, b.y}, b.rotation, {b.scaleX, b.scaleY}); }

}  // namespace

// ---------------------------------------------------------------- data

int SkeletonData::FindBone(std::string_view name) const { return IndexByName(bones, name); }
int SkeletonData::FindSlot(std::string_view name) const { return IndexByName(slots, name); }
int SkeletonData::FindIk(std::string_view name) const { return IndexByName(ik, name); }
const SkeletonAnimationData* SkeletonData::FindAnimation(std::string_view name) const {
  const int i = IndexByName(animations, name);
  return i < 0 ? nullptr : &animations[static_cast<std::size_t>(i)];
}

Vec2 SampleTimeline(const BoneTimeline& timeline, float time) {
  const auto& t = timeline.times;
  const auto& v = timeline.values;
  // No keys gives the neutral value for how Apply combines it: scale is multiplied, the other
  // kinds are added.
  if (t.empty()) return timeline.kind == TimelineKind::Scale ? Vec2{1, 1} : Vec2{0, 0};
  if (time <= t.front()) return v.front();
  if (time >= t.back()) return v.back();
  // The two returns above leave a time strictly between the first and last key, so upper_bound
  // finds a later key that has one before it. With keys 10 at 0 s and 20 at 1 s, time 0.25 gives
  // 12.5.
  const auto next = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
  const std::size_t prev = next - 1;
  const float span = t[next] - t[prev];
  const float f = span > 0 ? (time - t[prev]) / span : 1.0f;
  return v[prev] + (v[next] - v[prev]) * f;
}

// ---------------------------------------------------------------- pose

float Bone::WorldRotation() const { return std::atan2(world.c, world.a) * kRadToDeg; }

// Each IK entry points into the shared data, which data_ keeps alive. The vectors are sized before
// SetToSetupPose because it fills existing elements only, and the last call makes the matrices
// valid from the start.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.resize(data_->bones.size());
  slots_.resize(data_->slots.size());
  for (const auto& c : data_->ik) ik_.push_back({&c, c.mix, c.bendPositive});
  SetToSetupPose();
  UpdateWorldTransform();
}

void Skeleton::SetToSetupPose() {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    const BoneData& d = data_->bones[i];
    Bone& b = bones_[i];
    b.x = d.x;
    b.y = d.y;
    b.rotation = d.rotation;
    b.scaleX = d.scaleX;
    b.scaleY = d.scaleY;
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const SlotData& d = data_->slots[i];
    slots_[i] = {d.attachment, d.visible, d.color};
  }
}

// Reads the parent's stored matrix as it is, so the parent must have been updated first.
void Skeleton::UpdateBone(int index) {
  Bone& b = bones_[static_cast<std::size_t>(index)];
  const int parent = data_->bones[static_cast<std::size_t>(index)].parent;
  b.world = parent < 0 ? LocalMatrix(b) : bones_[static_cast<std::size_t>(parent)].world * LocalMatrix(b);
}

// Recomputes every later bone, not just descendants; the others come out unchanged unless their
// local pose was edited. A negative index starts at the root.
void Skeleton::UpdateBoneMatrices(int from) {
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < bones_.size(); ++i) UpdateBone(static_cast<int>(i));
}

// Constraints run in stored order, each seeing the bones as the earlier ones left them. IK writes
// into local rotations, so a second call without resetting the pose bends further: at mix 0.5 a
// bone 40 degrees off turns 20, then 10 more.
void Skeleton::UpdateWorldTransform() {
  UpdateBoneMatrices();
  for (const IkConstraint& c : ik_) {
    if (c.mix <= 0) continue;
    ApplyIk(c);
    // Descendants of the bent bones follow (bones are stored parents first).
    UpdateBoneMatrices(c.data->bones.front());
  }
}

void Skeleton::ApplyIk(const IkConstraint& c) {
  const IkConstraintData& d = *c.data;
  const Vec2 target = bones_[static_cast<std::size_t>(d.target)].WorldPosition();
  auto parentRotation = [&](int bone) {
    const int p = data_->bones[static_cast<std::size_t>(bone)].parent;
    return p < 0 ? 0.0f : bones_[static_cast<std::size_t>(p)].WorldRotation();
  };
  // Blends a bone's local rotation toward the one that gives it `worldRotation`.
  auto bend = [&](int bone, float worldRotation) {
    // Only this bone's matrix is refreshed here; its children still hold their old ones.
    Bone& b = bones_[static_cast<std::size_t>(bone)];
    const float wanted = worldRotation - parentRotation(bone);
    b.rotation += AngleDelta(b.rotation, wanted) * c.mix;
    UpdateBone(bone);
  };

  if (d.bones.size() == 1) {
    const int bone = d.bones[0];
    bend(bone, AngleOf(target - bones_[static_cast<std::size_t>(bone)].WorldPosition()));
    return;
  }

  const int parent = d.bones[0], child = d.bones[1];
  const Bone& p = bones_[static_cast<std::size_t>(parent)];
  const Bone& ch = bones_[static_cast<std::size_t>(child)];
  const Vec2 origin = p.WorldPosition();
  const Vec2 toChild = ch.WorldPosition() - origin;
  // Lengths are measured from current matrices, so bone scale counts. The first runs from the
  // parent's origin to the child's, the second along the child's x axis to its tip.
  const float l1 = std::sqrt(toChild.x * toChild.x + toChild.y * toChild.y);
  const Vec2 tip = Vec2{ch.world.a, ch.world.c} * data_->bones[static_cast<std::size_t>(child)].length;
  const float l2 = std::sqrt(tip.x * tip.x + tip.y * tip.y);
  const Vec2 toTarget = target - origin;
  float dist = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y);
  if (l1 <= 1e-6f) return;
  // Out of reach: stretch toward it; too close: fold as far as the lengths allow.
  dist = std::clamp(dist, std::fabs(l1 - l2), l1 + l2);
  // Law of cosines for the angle at the parent between the child and the target. Lengths 3 and 4
  // with the target 5 away give (9 + 25 - 16) / 30 = 0.6, about 53 degrees. The clamp after it
  // keeps rounding from pushing acos out of its domain.
  float cosA = dist > 1e-6f ? (l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist) : 1.0f;
  cosA = std::clamp(cosA, -1.0f, 1.0f);
  const float a = std::acos(cosA) * kRadToDeg * (c.bendPositive ? 1.0f : -1.0f);
  // The child's origin may sit off the parent's x axis: aim that offset, not the axis.
  const float offset = AngleOf(toChild) - p.WorldRotation();
  bend(parent, AngleOf(toTarget) + a - offset);
  const Bone& moved = bones_[static_cast<std::size_t>(child)];
  // The parent has just turned, so the child's matrix must be rebuilt before its origin is read;
  // `moved` is a reference and sees the new one. Aiming from there also suits a partial mix, where
  // the parent stops short of its full bend.
  UpdateBone(child);
  bend(child, AngleOf(target - moved.WorldPosition()));
}

Bone* Skeleton::FindBone(std::string_view name) {
  const int i = data_->FindBone(name);
  return i < 0 ? nullptr : &bones_[static_cast<std::size_t>(i)];
}
Slot* Skeleton::FindSlot(std::string_view name) {
  const int i = data_->FindSlot(name);
  return i < 0 ? nullptr : &slots_[static_cast<std::size_t>(i)];
}
IkConstraint* Skeleton::FindIkConstraint(std::string_view name) {
  const int i = data_->FindIk(name);
  return i < 0 ? nullptr : &ik_[static_cast<std::size_t>(i)];
}

// Converts through the inverse of the parent's matrix, which must therefore be current. Scale is
// left alone, and only this bone's matrix is updated, so descendants need UpdateBoneMatrices or
// UpdateWorldTransform afterwards.
void Skeleton::SetBoneFromSkeletonSpace(int index, Vec2 position, float rotation) {
  Bone& b = bones_[static_cast<std::size_t>(index)];
  const int parent = data_->bones[static_cast<std::size_t>(index)].parent;
  if (parent < 0) {
    b.x = position.x;
    b.y = position.y;
    b.rotation = rotation;
  } else {
    const Bone& p = bones_[static_cast<std::size_t>(parent)];
    const Vec3 local = p.world.Inverse().Apply({position.x, position.y, 0});
    b.x = local.x;
    b.y = local.y;
    b.rotation = rotation - p.WorldRotation();
  }
  UpdateBone(index);
}

// ---------------------------------------------------------------- animation state

float TrackEntry::AnimationTimeAt(float trackTime) const {
  const float d = animation_->duration;
  if (d <= 0) return 0;
  if (loop_) {
    float t = std::fmod(trackTime, d);
    return t < 0 ? t + d : t;
  }
  return std::clamp(trackTime, 0.0f, d);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view animation, bool loop) {
  // Both checks come before any change, so a throw leaves the track playing what it had.
  if (track < 0) throw std::invalid_argument("animation track " + std::to_string(track) + " is negative");
  const SkeletonAnimationData* a = data_->FindAnimation(animation);
  if (a == nullptr) {
    throw std::invalid_argument("skeleton '" + data_->name + "' has no animation '" + std::string(animation) + "'");
  }
  auto entry = std::make_shared<TrackEntry>();
  entry->animation_ = a;
  entry->data_ = data_;
  entry->track_ = track;
  entry->loop_ = loop;
  if (static_cast<std::size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<std::size_t>(track) + 1);
  std::shared_ptr<TrackEntry> old = std::move(tracks_[static_cast<std::size_t>(track)]);
  // The new entry is in place before End is raised, so a listener asking for the current entry
  // gets the new one. That listener may itself replace it, in which case the returned entry has
  // already ended.
  tracks_[static_cast<std::size_t>(track)] = entry;
  if (old) EndEntry(old);
  return entry;
}

void AnimationState::ClearTrack(int track) {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
  // Moving out empties the slot; the track list never shrinks, so other indices hold.
  std::shared_ptr<TrackEntry> old = std::move(tracks_[static_cast<std::size_t>(track)]);
  if (old) EndEntry(old);
}

void AnimationState::ClearTracks() {
  for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) ClearTrack(i);
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<std::size_t>(track)].get();
}

void AnimationState::EndEntry(const std::shared_ptr<TrackEntry>& entry) {
  if (entry->ended_) return;
  // Set before raising, so End cannot fire twice even if a listener comes back here.
  entry->ended_ = true;
  Raise(entry->End, *entry, "TrackEntry.End");
}

// Without an owner, a std::exception from a listener is logged and goes no further, so the
// remaining events and tracks are still handled.
void AnimationState::Raise(const Event<TrackEntry&>& event, TrackEntry& entry, const char* what) {
  if (owner_ != nullptr) {
    CallHook(*owner_, what, [&] { event.Raise(entry); });
    return;
  }
  try {
    event.Raise(entry);
  } catch (const std::exception& e) {
    log::Error("Exception in {} of skeleton '{}': {}", what, data_->name, e.what());
  }
}

void AnimationState::Update(float seconds) {
  // Goes by index because a listener may call SetAnimation and grow the vector, which would
  // invalidate iterators. An entry it puts on a later track is advanced in this same call.
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    std::shared_ptr<TrackEntry> entry = tracks_[i];  // kept alive through its own events
    if (!entry) continue;
    const float before = entry->trackTime_;
    const float after = before + seconds * timeScale * entry->timeScale_;
    entry->previousTime_ = before;
    entry->trackTime_ = after;
    const float d = entry->animation_->duration;

    int completions = 0;
    if (d <= 0) {
      // An empty animation completes once, at its first advance.
      completions = entry->completed_ ? 0 : 1;
    } else if (entry->loop_) {
      // Counts the loop boundaries crossed: duration 2, from 1.5 to 6.1, gives 3 - 0 = 3
      // completions. Running backwards gives zero or less, so nothing is raised.
      completions = static_cast<int>(std::floor(after / d) - std::floor(before / d));
    } else {
      // Only the step that crosses the end counts, so an entry held past it stays silent.
      completions = before < d && after >= d ? 1 : 0;
    }
    for (int n = 0; n < completions; ++n) {
      entry->completed_ = true;
      Raise(entry->Complete, *entry, "TrackEntry.Complete");
      Raise(Complete, *entry, "AnimationState.Complete");
      // A listener that replaced or cleared this track ends the old entry's loops.
      if (i >= tracks_.size() || tracks_[i] != entry) break;
    }
  }
}

void AnimationState::Apply(Skeleton& skeleton) const {
  auto& bones = skeleton.Bones();
  auto& slots = skeleton.Slots();
  const auto& setupBones = skeleton.Data().bones;
  for (const auto& entry : tracks_) {
    if (!entry) continue;
    const float t = entry->AnimationTime();
    const SkeletonAnimationData& a = *entry->animation_;
    for (const BoneTimeline& tl : a.bones) {
      Bone& b = bones[static_cast<std::size_t>(tl.bone)];
      const BoneData& setup = setupBones[static_cast<std::size_t>(tl.bone)];
      const Vec2 v = SampleTimeline(tl, t);
      switch (tl.kind) {
        // Values are combined with the setup pose, not the current one, so a higher track replaces
        // a lower one instead of adding to it. A setup rotation of 30 with a key of 15 gives 45
        // whatever was there before.
        case TimelineKind::Rotate: b.rotation = setup.rotation + v.x; break;
        case TimelineKind::Translate: b.x = setup.x + v.x; b.y = setup.y + v.y; break;
        case TimelineKind::Scale: b.scaleX = setup.scaleX * v.x; b.scaleY = setup.scaleY * v.y; break;
      }
    }
    for (const SlotTimeline& tl : a.slots) {
      // Before its first key a slot timeline leaves visibility as it stands. This also guarantees
      // k is at least 1 below, where k - 1 is the last key at or before t.
      if (tl.times.empty() || t < tl.times.front()) continue;
      const auto k = static_cast<std::size_t>(std::upper_bound(tl.times.begin(), tl.times.end(), t) - tl.times.begin());
      slots[static_cast<std::size_t>(tl.slot)].visible = tl.visible[k - 1];
    }
  }
}

}  // namespace engine
