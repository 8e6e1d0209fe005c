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
  // Every pair collides again (tests, and a project without a matrix).
  static void Reset();

  static bool ShouldCollide(int a, int b);
};

namespace physics_detail {
class WorldImpl;

// One loop's matrix and the worlds that follow it.
struct LayerMatrix {
  std::array<std::uint32_t, 32> masks = [] {
    std::array<std::uint32_t, 32> all{};
    all.fill(~0u);
    return all;
  }();
  std::vector<WorldImpl*> worlds;  // not copied: a copy starts with none

  LayerMatrix() = default;
  LayerMatrix(const LayerMatrix& other) : masks(other.masks) {}
  LayerMatrix& operator=(const LayerMatrix& other) {
    masks = other.masks;
    return *this;
  }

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
