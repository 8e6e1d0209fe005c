#pragma once
// IInitializable: one operation, Initialize, run by the object's owner after
// injection and before first use, in the start-up order of its scene (the
// table in docs/architecture.md: Construct, ConstructOld, ConstructLocal,
// ProvideHelpers, Initialize, Activate). The engine never calls it.
//
// The start-up check: a class whose owner constructs it first and then
// initialises it once opts in. Its construct step (whichever the table gives
// it) ends with MarkConstructed(); its Initialize begins with
// CheckInitialize("ClassName"). A debug build (NDEBUG unset) logs an error
// naming the class and the object when Initialize runs a second time or
// before the construct step; a release build keeps only the two flags.
// Classes that are initialised again on purpose (a bullet before every shot)
// do not opt in.

namespace Core {

class IInitializable {
 public:
  virtual ~IInitializable() = default;
  virtual void Initialize() = 0;

 protected:
  void MarkConstructed() { constructed_ = true; }
  void CheckInitialize(const char* className);

 private:
  bool constructed_ = false;
  bool initialized_ = false;
};

}  // namespace Core
