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

class Object;

namespace object_detail {
// One slot of the thread's table (object.cpp owns it). Every Ref asks it on
// every use, so the thread keeps a plain view of the table where an inline
// Resolve reads it without a call: renewed whenever the table grows, emptied
// when it goes at the thread's end.
struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
inline thread_local const Slot* t_slots = nullptr;
inline thread_local std::uint32_t t_slotCount = 0;
}  // namespace object_detail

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
  static bool IsAlive(ObjectHandle handle) { return Resolve(handle) != nullptr; }
  static Object* Resolve(ObjectHandle handle) {
    if (handle.slot == 0 || handle.slot >= object_detail::t_slotCount) return nullptr;
    const object_detail::Slot& s = object_detail::t_slots[handle.slot];
    return s.generation == handle.generation ? s.object : nullptr;
  }

  // True once Destroy was asked for; the object still lives until the end of the frame.
  bool IsDestroyRequested() const { return destroyRequested_; }

 private:
  friend class Loop;

  std::string name_;
  ObjectHandle handle_;
  bool destroyRequested_ = false;
};

}  // namespace engine
