#pragma once
// IActivable: what switches between live and idle (screens, views, bones,
// panels, pooled objects). Who calls it and when is the owner's business;
// the engine never does.

namespace Core {

class IActivable {
 public:
  virtual ~IActivable() = default;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
};

}  // namespace Core
