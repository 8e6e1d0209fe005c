#pragma once
// Module-private: copying one field value with reference remapping.

#include "engine/data/registry.h"

#include <functional>

namespace engine {

// The copy of a referenced object inside the tree being copied, or null when
// the target lies outside it (the reference then keeps its original).
using RemapFn = std::function<Object*(const Object* target)>;

// Copies `from` into `to`, both of `type`, remapping references through `remap`.
void CopyValue(const ValueType& type, void* from, void* to, const RemapFn& remap);

}  // namespace engine
