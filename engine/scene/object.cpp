#include "engine/scene/object.h"

#include <vector>

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
  std::vector<std::uint32_t> free;

  ObjectHandle Take(Object* object) {
    std::uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.push_back({});
    }
    slots[index].object = object;
    return {index, slots[index].generation};
  }
  void Release(ObjectHandle h) {
    Slot& s = slots[h.slot];
    s.object = nullptr;
    ++s.generation;
    free.push_back(h.slot);
  }
};

// One table per thread: a loop and its objects live on one thread, and a
// Ref resolves against the table its target took a slot in, whichever of the
// thread's loops (a nested content check's, say) is current.
HandleTable& Table() {
  thread_local HandleTable table;
  return table;
}

}  // namespace

Object::Object(std::string name) : name_(std::move(name)), handle_(Table().Take(this)) {}

Object::~Object() { Table().Release(handle_); }

bool Object::IsAlive(ObjectHandle handle) { return Resolve(handle) != nullptr; }

Object* Object::Resolve(ObjectHandle handle) {
  const HandleTable& t = Table();
  if (handle.slot == 0 || handle.slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[handle.slot];
  return s.generation == handle.generation ? s.object : nullptr;
}

}  // namespace engine
