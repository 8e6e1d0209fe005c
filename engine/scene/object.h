#pragma once
// Object: the base of everything that lives in a scene (game objects, their
// transforms and components). It carries a name and a liveness handle.
//
// Liveness is a slot in a table with a generation counter: an Object takes a
// slot when constructed and bumps its generation when freed, so a Ref<T>
// holding {slot, generation} tests false from the moment its target is freed,
// and a reused slot never revives an old Ref. The table is the thread's: an
// object is made, used and freed on the thread of its loop, and the loops of
// one thread share it so that handles never collide between them.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct ObjectHandle {
  std::uint32_t slot = 0;        // 0 is never a live slot
  std::uint32_t generation = 0;
  bool operator==(const ObjectHandle&) const = default;
};

class Object {
 public:
  explicit Object(std::string name = {});
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  ObjectHandle Handle() const { return handle_; }
  // True while the object with this handle has not been freed.
  static bool IsAlive(ObjectHandle handle);
  static Object* Resolve(ObjectHandle handle);

  // True once Destroy was asked for; the object still lives until the end of the frame.
  bool IsDestroyRequested() const { return destroyRequested_; }

 private:
  friend class Loop;

  std::string name_;
  ObjectHandle handle_;
  bool destroyRequested_ = false;
};

}  // namespace engine
