#include "engine/data/copy.h"

namespace engine {

namespace {
// A record may hold a list of itself; past this depth it is treated as holding references.
constexpr int kMaxDepth = 16;

bool Holds(const ValueType& type, int depth) {
  if (depth > kMaxDepth) return true;
  switch (type.kind) {
    case ValueKind::Ref:
      return true;
    case ValueKind::List:
    case ValueKind::Array:
      return Holds(*type.element, depth + 1);
    case ValueKind::Record:
      for (const FieldInfo& f : type.record->fields) {
        if (Holds(*f.type, depth + 1)) return true;
      }
      return false;
    default:
      return false;
  }
}
}  // namespace

namespace {

// True when values of this type hold references (directly or inside lists and records).
bool HoldsReferences(const ValueType& type) { return Holds(type, 0); }

}  // namespace

void CopyValue(const ValueType& type, void* from, void* to, const RemapFn& remap) {
  if (!HoldsReferences(type)) {
    type.assign(to, from);
    return;
  }
  switch (type.kind) {
    case ValueKind::Ref: {
      const Object* target = type.getRef(from);
      Object* copy = target != nullptr ? remap(target) : nullptr;
      if (copy == nullptr || !type.setRef(to, copy)) type.assign(to, from);
      return;
    }
    case ValueKind::List:
    case ValueKind::Array: {
      const std::size_t n = type.size(from);
      if (type.kind == ValueKind::List) type.resize(to, n);
      for (std::size_t i = 0; i < n; ++i) CopyValue(*type.element, type.at(from, i), type.at(to, i), remap);
      return;
    }
    case ValueKind::Record:
      for (const FieldInfo& f : type.record->fields) CopyValue(*f.type, f.address(from), f.address(to), remap);
      return;
    default:
      type.assign(to, from);
  }
}

}  // namespace engine
