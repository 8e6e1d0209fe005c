#pragma once
// IInitializable: one operation, Initialize, run once by the object's owner,
// in the order the owner documents, after injection and before first use.
// The engine never calls it.

namespace Core {

class IInitializable {
 public:
  virtual ~IInitializable() = default;
  virtual void Initialize() = 0;
};

}  // namespace Core
