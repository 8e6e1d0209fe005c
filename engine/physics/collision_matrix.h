#pragma once
// The project-wide layer collision matrix: 32 x 32, symmetric, every pair
// colliding until told otherwise. It is process-wide like the layer names
// (engine/scene/layers.h), because a scene's preset snapshots it at start and
// puts it back when the scene goes; every live PhysicsWorld follows it.
//
// A change applies to existing contacts at once: the colliders on the two
// layers are refiltered, so a pair set to ignore stops touching in the next
// step, and a pair allowed again starts touching in the next step.
// Main thread only; not from inside a physics callback.

#include <array>
#include <cstdint>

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

  // Read in the contact filter for every new pair: keep it branch-light.
  static bool ShouldCollide(int a, int b) { return (masks_[static_cast<unsigned>(a) & 31u] >> (static_cast<unsigned>(b) & 31u)) & 1u; }

 private:
  static std::array<std::uint32_t, 32> masks_;
};

}  // namespace engine
