#pragma once
// DataExtensions: small operations on data. SqrMagnitudeTo is the squared
// distance of two points (no square root, for comparing distances); ToJson
// and ToDeserialized turn a record (a class with a static Describe, see
// engine/data/registry.h) into JSON text of its registered fields and back.
// Bad text throws engine::RecordJsonError naming the JSON path.

#include "engine/core/math.h"
#include "engine/data/record_json.h"

#include <string>
#include <string_view>

namespace CodeBase::Data {

struct DataExtensions {
  // (dx² + dy²) + dz²
  static float SqrMagnitudeTo(engine::Vec3 from, engine::Vec3 to) {
    const engine::Vec3 d = to - from;
    return (d.x * d.x + d.y * d.y) + d.z * d.z;
  }

  template <class T>
  static std::string ToJson(const T& record) {
    return engine::RecordToJson(record);
  }

  template <class T>
  static T ToDeserialized(std::string_view json) {
    return engine::RecordFromJson<T>(json);
  }
};

}  // namespace CodeBase::Data
