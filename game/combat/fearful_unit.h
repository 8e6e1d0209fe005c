#pragma once
// IFearfulUnit: what shows fear while the aiming line reaches it unobstructed
// (the hostages). Found through any collider on an object that carries one.

namespace Tarvix {

class IFearfulUnit {
 public:
  virtual ~IFearfulUnit() = default;
  // No longer aimed at: back to its calm behaviour.
  virtual void PlayIdleAnimation() = 0;
  // Has just come under aim: shows fear.
  virtual void PlayFearAnimation() = 0;
};

}  // namespace Tarvix
