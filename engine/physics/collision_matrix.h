#pragma once
// The layer collision matrix: 32 x 32, symmetric, every pair colliding until
// told otherwise. Each loop has its own, like the layer names
// (engine/scene/layers.h), and its physics worlds follow it; these static
// calls reach the current loop's (engine/core/loop.h).
//
// A change applies to existing contacts at once: the colliders on the two
// layers are refiltered, so a pair set to ignore stops touching in the next
// step, and a pair allowed again starts touching in the next step.
// Not from inside a physics callback.
//
// Two matrices per loop: the project's (content/project.json) and, while a
// scene has rules of its own, that scene's preset (a CollisionPreset its
// ScenePhysics holds). The preset is in force for the loop's worlds and for
// every call here; the project's matrix under it is never written, and
// comes back the moment the preset goes (with the scene), so there is
// nothing to restore and nothing a later scene can inherit by mistake.

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

class CollisionMatrix {
 public:
  // Sets whether layers a and b ignore each other (both orders). Indices
  // outside 0..31 are refused with an error and change nothing.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  // The layers that collide with `layer`, one bit per layer; 0 for a bad index.
  static std::uint32_t CollisionMask(int layer);
  // Every pair collides again, in the project's matrix too, and no scene
  // preset is in force (tests, and a project without a matrix).
  static void Reset();

  static bool ShouldCollide(int a, int b);

  // The project's matrix, as it is under any scene preset in force.
  static std::uint32_t ProjectCollisionMask(int layer);
};

namespace physics_detail {
struct LayerMatrix;
}

// A scene's collision rules, in force in the loop that was current when it
// was made for as long as it lives. A newer preset of the same loop takes
// over from one still alive (a scene is composed before the scene it
// replaces is freed); the older one's end then changes nothing. Moving
// hands the preset on; a default-made one holds none.
class CollisionPreset {
 public:
  using Masks = std::array<std::uint32_t, 32>;  // one bit per layer that collides, symmetric

  CollisionPreset() = default;
  explicit CollisionPreset(const Masks& masks);
  ~CollisionPreset();
  CollisionPreset(CollisionPreset&& other) noexcept;
  CollisionPreset& operator=(CollisionPreset&& other) noexcept;
  CollisionPreset(const CollisionPreset&) = delete;
  CollisionPreset& operator=(const CollisionPreset&) = delete;

  // True while this is the preset its loop's worlds use.
  bool InForce() const;
  // Ends it now (if it is still in force, the project's matrix is back).
  void End();

 private:
  physics_detail::LayerMatrix* matrix_ = nullptr;  // its loop's (loop state outlives the scenes)
  std::uint64_t id_ = 0;
};

namespace physics_detail {
class WorldImpl;

// One loop's matrix and the worlds that follow it.
struct LayerMatrix {
  static std::array<std::uint32_t, 32> All() {
    std::array<std::uint32_t, 32> all{};
    all.fill(~0u);
    return all;
  }
  std::array<std::uint32_t, 32> masks = All();    // in force: the scene preset's, else the project's
  std::array<std::uint32_t, 32> project = All();  // the project's, kept while a preset is in force
  std::uint64_t preset = 0;                       // the preset in force; 0: none (masks is the project's)
  std::uint64_t lastPreset = 0;
  std::vector<WorldImpl*> worlds;  // not copied: a copy starts with none

  LayerMatrix() = default;
  LayerMatrix(const LayerMatrix& other)
      : masks(other.masks), project(other.project), preset(other.preset), lastPreset(other.lastPreset) {}
  LayerMatrix& operator=(const LayerMatrix& other) {
    masks = other.masks;
    project = other.project;
    preset = other.preset;
    lastPreset = other.lastPreset;
    return *this;
  }
  const std::array<std::uint32_t, 32>& Project() const { return preset != 0 ? project : masks; }

  // Read in the contact filter for every new pair: keep it branch-light.
  bool ShouldCollide(int a, int b) const {
    return (masks[static_cast<unsigned>(a) & 31u] >> (static_cast<unsigned>(b) & 31u)) & 1u;
  }
  void Refilter(std::uint32_t layerMask) const;
};

// The current loop's.
LayerMatrix& CurrentLayerMatrix();
}  // namespace physics_detail

}  // namespace engine
