#include "engine/scene/object.h"

#include <vector>

namespace engine {
namespace {

using object_detail::Slot;

struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
  std::vector<std::uint32_t> free;

  HandleTable() { Publish(); }
  ~HandleTable() {
    object_detail::t_slots = nullptr;
    object_detail::t_slotCount = 0;
  }
  // The view Object::Resolve reads (object.h).
  void Publish() const {
    object_detail::t_slots = slots.data();
    object_detail::t_slotCount = static_cast<std::uint32_t>(slots.size());
  }

  ObjectHandle Take(Object* object) {
    std::uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.push_back({});
      Publish();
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

}  // namespace engine
