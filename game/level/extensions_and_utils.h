#pragma once
// Small utilities of the game module.

#include "engine/core/random.h"
#include "engine/scene/game_object.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <typeindex>
#include <vector>

namespace Tarvix {

class ExtensionsAndUtils {
 public:
  // The TComponent of each direct child of `parent` that has one, in child
  // order. Inactive children count; the parent and grandchildren do not.
  template <class TComponent>
  static std::vector<TComponent*> GetComponentsInFirstGenChildren(const engine::GameObject& parent) {
    std::vector<TComponent*> found;
    for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
      if (auto* c = parent.Child(i).GetComponent<TComponent>()) found.push_back(c);
    }
    return found;
  }

  // One of `values` (every member of the enumeration, listed by the caller,
  // as C++ cannot list them), by a uniform index; the first value for an empty list.
  template <class TEnum>
  static TEnum GetRandomEnumElement(std::initializer_list<TEnum> values) {
    if (values.size() == 0) return TEnum{};
    return values.begin()[engine::random::Range(0, static_cast<int>(values.size()))];
  }
};

// Editor metadata for a string field whose values are the names of a list
// property of another type (an animator's state names, say): an editor can
// offer them as a drop-down. It has no effect in play; templates still hold
// the plain string.
struct ListToEnumAttribute {
  std::type_index MyType;
  std::string PropertyName;
};

}  // namespace Tarvix
