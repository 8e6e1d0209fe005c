#pragma once
// IPlatformRider: what a moving platform carries along. Implemented on the
// root object of an enemy, whose standing body is posed by its animator and
// so is not pushed by the part under it: the platform moves its riders by
// the step it takes itself. The platform finds a rider on the objects of the
// colliders resting on its part, so only a collider on the root object
// counts, never a limb's. Main thread only.

#include "engine/core/math.h"

namespace Tarvix {

class IPlatformRider {
 public:
  virtual ~IPlatformRider() = default;
  // The part under this object moved by `step` this frame. A rider that no
  // longer stands (dead, fallen) ignores it and goes where physics takes it.
  virtual void RideBy(engine::Vec3 step) = 0;
};

}  // namespace Tarvix
