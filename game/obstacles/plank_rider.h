#pragma once
// IPlankRider: what a breaking plank brings down. Implemented on the root
// object of an enemy (which dies, as from any lethal strike) and of a hostage
// (which is lost). The plank finds it on the objects of the colliders around
// it, so only a collider on the root object counts, never a limb's.
// Main thread only.

namespace Tarvix {

class IPlankRider {
 public:
  virtual ~IPlankRider() = default;
  // The plank under this object broke. Called once per collider of the root
  // object that the collapse finds; the implementer ignores repeats.
  virtual void FallWithPlank() = 0;
};

}  // namespace Tarvix
