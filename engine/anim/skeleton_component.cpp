/*
 * Poses a 2D skeleton, couples it to scene objects and turns its visible shapes into coloured
 * triangles. Advance moves the tracks on and calls RefreshPose, which starts again from the setup
 * pose and lets root motion and utility bones act at fixed points. Root motion moves the object
 * before override nodes are mapped into skeleton space, and follow nodes read bones after the
 * final world update. These helpers and the skeleton hold raw pointers to each other, so whichever
 * goes first clears the other's. RefreshPose only marks the mesh stale; GetPoseMesh builds it on
 * demand.
 */
#include "engine/anim/skeleton_component.h"

#include "engine/anim/anim_assets.h"
#include "engine/anim/anim_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/ui/mesh_graphic.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

constexpr int kCircleSegments = 24;

Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Outline of a shape in its attachment's own space, counter-clockwise, grown by `grow`.
void ShapeOutline(const AttachmentData& a, float grow, std::vector<Vec2>& out) {
  out.clear();
  switch (a.shape) {
    case ShapeKind::Box: {
      const float hw = a.width / 2 + grow, hh = a.height / 2 + grow;
      out = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
      break;
    }
    case ShapeKind::Circle: {
      const float r = a.radius + grow;
      for (int i = 0; i < kCircleSegments; ++i) {
        const float t = 2 * kPi * static_cast<float>(i) / kCircleSegments;
        out.push_back({r * std::cos(t), r * std::sin(t)});
      }
      break;
    }
    case ShapeKind::Capsule: {
      // Two half circles joined along the longer side.
      const bool alongX = a.width >= a.height;
      // grow widens the radius and leaves the cap centres alone. Width 40, height 10 and grow 2
      // give r = 7 and half = 15, so the shape reaches 22 along x, which is width / 2 + grow.
      // Equal sides give half = 0, a circle.
      const float r = std::min(a.width, a.height) / 2 + grow;
      const float half = std::fabs(a.width - a.height) / 2;
      const int n = kCircleSegments / 2;
      for (int cap = 0; cap < 2; ++cap) {
        // The first cap sits on the positive end, the second on the negative one. Along x the
        // first sweeps from -90 to 90 degrees, along y from 0 to 180, so the points keep running
        // counter-clockwise across both caps.
        const float start = (alongX ? -kPi / 2 : 0) + static_cast<float>(cap) * kPi;
        const float cx = alongX ? (cap == 0 ? half : -half) : 0;
        const float cy = alongX ? 0 : (cap == 0 ? half : -half);
        for (int i = 0; i <= n; ++i) {
          const float t = start + kPi * static_cast<float>(i) / n;
          out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
      }
      break;
    }
    case ShapeKind::Polygon: {
      // Fewer than three points enclose no area; the outline stays empty and emit in BuildMesh
      // skips it.
      if (a.points.size() < 3) return;
      Vec2 centre{0, 0};
      for (Vec2 p : a.points) centre += p;
      centre /= static_cast<float>(a.points.size());
      for (Vec2 p : a.points) {
        Vec2 d = p - centre;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Pushes the point away from the centre by grow: with the centre at (0, 0) and grow 1, (3,
        // 4) has length 5 and goes to (3.6, 4.8). A point on the centre has no direction to go in
        // and stays.
        out.push_back(len > 1e-6f ? p + d * (grow / len) : p);
      }
      break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- skeleton component

SkeletonComponent::SkeletonComponent() = default;
// Utility bones and root motion may outlive this component; with bound_ cleared, their OnDisable
// does not reach into freed memory.
SkeletonComponent::~SkeletonComponent() {
  for (auto* u : utilityBones_) u->bound_ = nullptr;
  if (rootMotion_ != nullptr) rootMotion_->bound_ = nullptr;
}

// A skeleton already set from code wins over the asset name. A failed load is logged and leaves
// the component without a skeleton.
void SkeletonComponent::OnCreate() {
  if (skeleton_ || skeletonData.empty()) return;
  try {
    SetSkeletonData(LoadSkeletonData(skeletonData));
  } catch (const std::exception& e) {
    log::Error("Skeleton on {}: {}", GetGameObject().Path(), e.what());
  }
}

void SkeletonComponent::OnEnable() { GetLoop().System<AnimationSystem>().Enroll(*this); }

void SkeletonComponent::OnDisable() {
  if (auto* sys = GetLoop().FindSystem<AnimationSystem>()) sys->Leave(*this);
}

// Null data takes the skeleton away. skeleton_ and state_ are made and reset together, which is
// why other methods test just one of them.
void SkeletonComponent::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
  if (state_) state_->ClearTracks();
  if (!data) {
    skeleton_.reset();
    state_.reset();
    mesh_.Clear();
    meshStale_ = false;
    return;
  }
  skeleton_ = std::make_unique<Skeleton>(data);
  state_ = std::make_unique<AnimationState>(data);
  state_->SetOwner(this);
  // A bone index belongs to one set of data, so the names are looked up again. This also serves
  // utility bones enabled before there was any data.
  for (auto* u : utilityBones_) u->bone_ = data->FindBone(u->boneName);
  if (!startingAnimation.empty()) {
    try {
      state_->SetAnimation(0, startingAnimation, startingLoop);
    } catch (const std::exception& e) {
      log::Error("Skeleton on {}: {}", GetGameObject().Path(), e.what());
    }
  }
  RefreshPose();
}

Skeleton& SkeletonComponent::GetSkeleton() {
  if (!skeleton_) throw std::logic_error("the skeleton on " + GetGameObject().Path() + " has no skeleton data");
  return *skeleton_;
}

AnimationState& SkeletonComponent::GetAnimationState() {
  if (!state_) throw std::logic_error("the skeleton on " + GetGameObject().Path() + " has no skeleton data");
  return *state_;
}

IkConstraint* SkeletonComponent::FindIkConstraint(std::string_view name) {
  return skeleton_ ? skeleton_->FindIkConstraint(name) : nullptr;
}

Affine2D SkeletonComponent::SkeletonToWorld() const { return GetTransform().WorldMatrix(); }

void SkeletonComponent::Advance(float seconds) {
  if (!skeleton_) return;
  state_->Update(seconds * timeScale);
  if (!skeleton_) return;  // a completion listener took the skeleton away
  RefreshPose();
}

void SkeletonComponent::RefreshPose() {
  if (!skeleton_) return;
  skeleton_->SetToSetupPose();
  state_->Apply(*skeleton_);
  if (rootMotion_ != nullptr) rootMotion_->Apply(*this);

  // Override bones in bone order, so that each sees its parent's final matrix.
  // Borrowed from a member for its capacity; handed back below.
  std::vector<SkeletonUtilityBone*> overrides = std::move(overrideScratch_);
  overrides.clear();
  for (auto* u : utilityBones_)
    if (u->mode == SkeletonUtilityBone::Mode::Override && u->bone_ >= 0) overrides.push_back(u);
  if (!overrides.empty()) {
    // A stable insertion sort by bone: std::stable_sort would take a heap buffer every frame.
    auto byBone = [](const auto* a, const auto* b) { return a->bone_ < b->bone_; };
    // Each turn moves *it to just after the last entry with the same or a lower bone. Bones 5, 2,
    // 5 become 2, 5, 5, and the two with bone 5 keep their order, so the one enabled later is
    // applied last.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
      std::rotate(std::upper_bound(overrides.begin(), it, *it, byBone), it, it + 1);
    skeleton_->UpdateBoneMatrices();  // matrices of the animated pose, before IK
    for (auto* u : overrides) u->ApplyOverride(*this);
  }
  overrides.clear();
  overrideScratch_ = std::move(overrides);
  skeleton_->UpdateWorldTransform();
  for (auto* u : utilityBones_)
    if (u->mode == SkeletonUtilityBone::Mode::Follow && u->bone_ >= 0) u->ApplyFollow(*this);
  meshStale_ = true;
}

const Mesh& SkeletonComponent::GetPoseMesh() const {
  if (meshStale_ && skeleton_) BuildMesh();
  return mesh_;
}

void SkeletonComponent::BuildMesh() const {
  meshStale_ = false;
  ++meshBuilds_;
  mesh_.Clear();
  const SkeletonData& data = skeleton_->Data();
  std::vector<Vec2>& outline = outline_;  // a member: its capacity outlives the frame
  auto emit = [&](const Affine2D& m, Color color) {
    if (outline.size() < 3) return;
    const auto base = static_cast<std::uint32_t>(mesh_.vertices.size());
    for (Vec2 p : outline) {
      const Vec3 q = m.Apply({p.x, p.y, 0});
      mesh_.vertices.push_back({{q.x, q.y}, color, {0, 0}});
    }
    // A fan around the first point: n points give n - 2 triangles, so a box gives (0, 1, 2) and
    // (0, 2, 3).
    for (std::uint32_t i = 1; i + 1 < outline.size(); ++i) {
      mesh_.indices.push_back(base);
      mesh_.indices.push_back(base + i);
      mesh_.indices.push_back(base + i + 1);
    }
  };
  for (std::size_t s = 0; s < data.slots.size(); ++s) {
    const Slot& slot = skeleton_->Slots()[s];
    const SlotData& sd = data.slots[s];
    if (!slot.visible || slot.attachment < 0 || static_cast<std::size_t>(slot.attachment) >= sd.attachments.size())
      continue;
    const AttachmentData& a = sd.attachments[static_cast<std::size_t>(slot.attachment)];
    Affine2D local;
    {
      const float r = a.rotation * kDegToRad;
      local.a = std::cos(r);
      local.b = -std::sin(r);
      local.c = std::sin(r);
      local.d = std::cos(r);
      local.tx = a.x;
      local.ty = a.y;
    }
    const Affine2D m = skeleton_->Bones()[static_cast<std::size_t>(sd.bone)].world * local;
    // The outline is the same shape, grown and emitted first so that the fill lies over it. It
    // takes the slot's alpha but not its colour: a fading slot fades both, a tint changes only the
    // fill.
    if (a.outlineWidth > 0) {
      ShapeOutline(a, a.outlineWidth, outline);
      emit(m, Tint(a.outline, Color{1, 1, 1, slot.color.a}));
    }
    ShapeOutline(a, 0, outline);
    emit(m, Tint(a.color, slot.color));
  }
}

// ---------------------------------------------------------------- utility bone

void SkeletonUtilityBone::OnEnable() {
  SkeletonComponent* owner = skeleton ? skeleton.Get() : GetGameObject().GetComponentInParent<SkeletonComponent>(true);
  if (owner == nullptr) {
    log::Error("Utility bone on {}: no skeleton on the object or above it", GetGameObject().Path());
    return;
  }
  bound_ = owner;
  owner->utilityBones_.push_back(this);
  // An owner still without data gives -1 and no error, since SetSkeletonData looks the name up
  // later. RefreshPose passes over a node whose bone_ is negative.
  bone_ = owner->HasSkeleton() ? owner->GetSkeleton().Data().FindBone(boneName) : -1;
  if (owner->HasSkeleton() && bone_ < 0) {
    log::Error("Utility bone on {}: skeleton '{}' has no bone '{}'", GetGameObject().Path(),
               owner->GetSkeleton().Data().name, boneName);
  }
}

void SkeletonUtilityBone::OnDisable() {
  if (bound_ != nullptr) std::erase(bound_->utilityBones_, this);
  bound_ = nullptr;
}

// Needs bone_ >= 0 and current matrices for the bones before it; RefreshPose sees to both. The
// rotation is taken relative to the object: a node at 50 degrees on an object at 30 gives the bone
// 20.
void SkeletonUtilityBone::ApplyOverride(SkeletonComponent& owner) {
  const Transform& node = GetTransform();
  const Vec3 local = owner.SkeletonToWorld().Inverse().Apply(node.Position());
  const float rotation = node.Rotation() - owner.GetTransform().Rotation();
  owner.GetSkeleton().SetBoneFromSkeletonSpace(bone_, {local.x, local.y}, rotation);
  // Bones after this one may hang from it (bones are stored parents first).
  owner.GetSkeleton().UpdateBoneMatrices(bone_ + 1);
}

// The reverse mapping: a bone at 15 degrees on an object at 30 turns the node to 45. The node
// keeps its own z, because bones have none.
void SkeletonUtilityBone::ApplyFollow(SkeletonComponent& owner) {
  const Bone& b = owner.GetSkeleton().Bones()[static_cast<std::size_t>(bone_)];
  const Vec3 world = owner.SkeletonToWorld().Apply({b.world.tx, b.world.ty, 0});
  Transform& node = GetTransform();
  const float z = node.Position().z;
  node.SetPositionAndRotation({world.x, world.y, z}, owner.GetTransform().Rotation() + b.WorldRotation());
}

// ---------------------------------------------------------------- root motion

void SkeletonRootMotion::OnEnable() {
  auto* owner = GetGameObject().GetComponent<SkeletonComponent>();
  if (owner == nullptr) {
    log::Error("Root motion on {}: the object has no skeleton", GetGameObject().Path());
    return;
  }
  // A skeleton holds one root motion. The replaced one loses its bound_, so disabling it later
  // does not unhook the new one.
  if (owner->rootMotion_ != nullptr && owner->rootMotion_ != this) {
    log::Warning("Root motion on {}: a second root motion component replaces the first", GetGameObject().Path());
    owner->rootMotion_->bound_ = nullptr;
  }
  owner->rootMotion_ = this;
  bound_ = owner;
}

void SkeletonRootMotion::OnDisable() {
  if (bound_ != nullptr && bound_->rootMotion_ == this) bound_->rootMotion_ = nullptr;
  bound_ = nullptr;
  lastDelta_ = {0, 0};
}

// Runs after the tracks are applied. With no bones, no entry on the track or no translation
// timeline for bone 0, the pose is left alone and lastDelta_ stays zero.
void SkeletonRootMotion::Apply(SkeletonComponent& owner) {
  lastDelta_ = {0, 0};
  Skeleton& skeleton = owner.GetSkeleton();
  if (skeleton.Bones().empty()) return;
  TrackEntry* entry = owner.GetAnimationState().GetCurrent(track);
  if (entry == nullptr) return;
  const BoneTimeline* timeline = nullptr;
  for (const auto& tl : entry->Animation().bones)
    if (tl.bone == 0 && tl.kind == TimelineKind::Translate) timeline = &tl;
  if (timeline == nullptr) return;

  // Motion between the previous and the current time, loops included.
  const float d = entry->Animation().duration;
  const float before = entry->PreviousTrackTime(), after = entry->TrackTime();
  Vec2 delta = SampleTimeline(*timeline, entry->AnimationTimeAt(after)) -
               SampleTimeline(*timeline, entry->AnimationTimeAt(before));
  if (entry->Loop() && d > 0) {
    // Adds one full cycle's travel for each loop end passed. With duration 1 and x running from 0
    // to 10, a step from 0.9 to 1.1 samples 1 - 9 = -8; one loop adds 10, and the object moves 2.
    // Without this it would jump back at each wrap.
    const float loops = std::floor(after / d) - std::floor(before / d);
    delta += (SampleTimeline(*timeline, d) - SampleTimeline(*timeline, 0)) * loops;
  }
  if (!applyX) delta.x = 0;
  if (!applyY) delta.y = 0;

  // The drawing stays on the object; the object moves instead.
  Bone& root = skeleton.Bones()[0];
  const BoneData& setup = skeleton.Data().bones[0];
  // Only an axis handed to the object returns to its setup value. With applyX off, x stays
  // animated in the bone and the drawing moves instead.
  if (applyX) root.x = setup.x;
  if (applyY) root.y = setup.y;
  const Vec2 world = owner.SkeletonToWorld().ApplyDirection(delta);
  lastDelta_ = world;
  Transform& t = owner.GetTransform();
  const Vec3 p = t.Position();
  t.SetPosition({p.x + world.x, p.y + world.y, p.z});
}

void SkeletonGraphic::OnCreate() {
  SkeletonComponent::OnCreate();
  if (GetGameObject().GetComponent<MeshGraphic>() == nullptr) GetGameObject().AddSceneryComponent<MeshGraphic>();
}

}  // namespace engine
