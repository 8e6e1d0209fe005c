#pragma once
// Picking a random element, with the game's seedable random source.

#include "engine/core/random.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>

namespace Core {

struct ArrayExtension {
  // An element at a uniform index in [0, size). An empty array has no element
  // to give: that is an index error (std::out_of_range), as indexing it would be.
  template <class Container>
  static auto& GetRandomItem(Container& items) {
    const std::size_t count = std::size(items);
    if (count == 0) throw std::out_of_range("GetRandomItem: the array is empty");
    return items[static_cast<std::size_t>(engine::random::Range(0, static_cast<int>(count)))];
  }
};

}  // namespace Core
