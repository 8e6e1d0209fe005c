#pragma once
// Records to and from JSON text, through the component registry's field
// descriptions: the JSON utility behind CodeBase::Data::DataExtensions.
//
// A record is a class with a static Describe (engine/data/registry.h); its
// registered fields are written as one JSON object, in registration order,
// with the same value forms the content loader reads (numbers, strings,
// [x, y(, z)] vectors, [r, g, b, a] colours, enumerations as numbers, lists
// as arrays, nested records as objects). Reading starts from a
// default-constructed record: a field the text leaves out keeps its default,
// an unknown field or a value of the wrong form throws RecordJsonError with
// the JSON path ("/Count: expected 32-bit integer, found string"), and the
// record handed back is untouched. References to scene objects have no text
// form: writing or reading a record that holds one throws RecordJsonError.

#include "engine/data/registry.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class RecordJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
std::string RecordToJson(const ValueType& type, const void* record);
void RecordFromJson(const ValueType& type, std::string_view json, void* record);
// The registry records are described with: records need no registration.
Registry& RecordRegistry();
}  // namespace detail

template <class T>
std::string RecordToJson(const T& record) {
  return detail::RecordToJson(detail::RecordRegistry().ValueTypeOf<T>(), &record);
}

template <class T>
T RecordFromJson(std::string_view json) {
  T record{};
  detail::RecordFromJson(detail::RecordRegistry().ValueTypeOf<T>(), json, &record);
  return record;
}

}  // namespace engine
