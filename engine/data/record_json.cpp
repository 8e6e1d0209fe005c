/*
 * Turns a described value into JSON text and back by walking its ValueType tree, with no code per
 * record type. Write and Read each switch on the kind and recurse through WriteRecord and
 * ReadRecord for nested records, and through the element type for lists. A JSON pointer grows by
 * one step at every level, so an error names the exact spot. Values travel as void*, so the
 * ValueType handed in must be the one built for the object's real type. Text is parsed in full
 * before the first field is written.
 */
#include "engine/data/record_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace engine::detail {
namespace {

using Json = nlohmann::ordered_json;

// The root's pointer is the empty string, shown as "/" in the message.
[[noreturn]] void Fail(const std::string& pointer, const std::string& what) {
  throw RecordJsonError((pointer.empty() ? "/" : pointer) + ": " + what);
}

// Integers, unsigned integers and floats all come out as "number" through the default case.
std::string Found(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "number";
  }
}

// Declared ahead because Write and WriteRecord call each other.
Json Write(const ValueType& type, const void* value, const std::string& pointer);

// Field order in the text follows info.fields, since ordered_json keeps insertion order. The
// const_cast is there because address takes a mutable owner; the record is only read.
Json WriteRecord(const TypeInfo& info, const void* record, const std::string& pointer) {
  Json out = Json::object();
  for (const FieldInfo& field : info.fields) {
    out[field.name] = Write(*field.type, field.address(const_cast<void*>(record)), pointer + "/" + field.name);
  }
  return out;
}

// An unchecked cast: V must be the type that goes with the ValueKind of the calling case, as
// ValueTypeOf pairs them.
template <class V>
const V& As(const void* p) {
  return *static_cast<const V*>(p);
}

Json Write(const ValueType& type, const void* value, const std::string& pointer) {
  switch (type.kind) {
    case ValueKind::Bool: return As<bool>(value);
    case ValueKind::Int32: return As<std::int32_t>(value);
    case ValueKind::UInt32: return As<std::uint32_t>(value);
    // Widened to double without loss, so 0.1f is written as 0.10000000149011612 and narrows back
    // to the same float on reading.
    case ValueKind::Float: return As<float>(value);
    case ValueKind::Double: return As<double>(value);
    case ValueKind::String: return As<std::string>(value);
    // A braced list of plain numbers becomes a JSON array; nlohmann makes an object only of pairs
    // that start with a string.
    case ValueKind::Vec2: return {As<Vec2>(value).x, As<Vec2>(value).y};
    case ValueKind::Vec3: return {As<Vec3>(value).x, As<Vec3>(value).y, As<Vec3>(value).z};
    case ValueKind::Vec2i: return {As<Vec2i>(value).x, As<Vec2i>(value).y};
    case ValueKind::Vec3i: return {As<Vec3i>(value).x, As<Vec3i>(value).y, As<Vec3i>(value).z};
    case ValueKind::Color: {
      const Color& c = As<Color>(value);
      return {c.r, c.g, c.b, c.a};
    }
    case ValueKind::Enum: return type.getEnum(value);
    // Decided by the kind, not the value: a null reference fails too. An empty list of references
    // still writes as [], because no element is visited.
    case ValueKind::Ref: Fail(pointer, "a reference to a scene object has no JSON form");
    case ValueKind::List:
    case ValueKind::Array: {
      Json out = Json::array();
      // The adapter `at` takes a mutable pointer; nothing is changed through it.
      void* list = const_cast<void*>(value);
      for (std::size_t i = 0, n = type.size(value); i < n; ++i) {
        out.push_back(Write(*type.element, type.at(list, i), pointer + "/" + std::to_string(i)));
      }
      return out;
    }
    case ValueKind::Record: return WriteRecord(*type.record, value, pointer);
  }
  Fail(pointer, "unsupported value");
}

// The writable twin of As, with the same unchecked match between V and the kind.
template <class V>
V& Out(void* p) {
  return *static_cast<V*>(p);
}

// A number within the field's range (by default within +-kNumberLimit),
// judged as the double the text holds: 1e308 never narrows to an infinity.
double Real(const Json& j, const std::string& pointer, const NumberRange* range) {
  // A null range means the default limits. With Range(5, 50), the value 60 fails as "expected a
  // number from 5 to 50, found 60".
  if (!j.is_number()) Fail(pointer, "expected number, found " + Found(j));
  const double v = j.get<double>();
  const NumberRange any{};
  const NumberRange& r = range != nullptr ? *range : any;
  if (!std::isfinite(v) || !r.Contains(v)) Fail(pointer, "expected a number " + r.Text() + ", found " + j.dump());
  return v;
}
// Narrows only after Real has checked the double.
float Number(const Json& j, const std::string& pointer, const NumberRange* range = nullptr) {
  return static_cast<float>(Real(j, pointer, range));
}

// The parser stores non-negative integers as unsigned and negative ones as signed, so each is
// compared in its own 64-bit type before the cast. For int32, 4294967295 exceeds 2147483647 and is
// refused; for uint32, -1 lies below 0 and is refused. A literal such as 3.0 is a float to the
// parser and fails as no integer.
template <class I>
I Integer(const Json& j, const std::string& pointer, const std::string& expected) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(v);
    } else {
      const auto v = j.get<std::int64_t>();
      if (v >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
          v <= static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
        return static_cast<I>(v);
      }
    }
    Fail(pointer, "expected " + expected + ", found a number out of range");
  }
  Fail(pointer, "expected " + expected + ", found " + Found(j));
}

void Read(const ValueType& type, const Json& j, void* out, const std::string& pointer,
          const NumberRange* range = nullptr);

// Driven by the keys in the text, not by the field list, so a field the text omits is never
// touched. A throw midway leaves the earlier fields written; the RecordFromJson<T> template fills
// a local record, so its caller never receives a half-read one.
void ReadRecord(const TypeInfo& info, const Json& j, void* record, const std::string& pointer) {
  if (!j.is_object()) Fail(pointer, "expected an object of the record's fields, found " + Found(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* field = info.FindField(it.key());
    if (field == nullptr) Fail(pointer + "/" + it.key(), "unknown field '" + it.key() + "'");
    // The range belongs to this field alone. A nested record starts again with the ranges of its
    // own fields.
    Read(*field->type, *it, field->address(record), pointer + "/" + it.key(), field->range ? &*field->range : nullptr);
  }
}

// Needs an array of exactly N elements. The vector is built aside and stored once every component
// has passed, so a bad one leaves `out` as it was.
template <class V, int N, class Element>
void ReadVector(const Json& j, void* out, const std::string& pointer, const ValueType& type, Element read) {
  if (!j.is_array() || j.size() != N) Fail(pointer, "expected " + type.name + ", found " + Found(j));
  V v{};
  for (int i = 0; i < N; ++i) v[i] = read(j[static_cast<std::size_t>(i)], pointer + "/" + std::to_string(i));
  Out<V>(out) = v;
}

void Read(const ValueType& type, const Json& j, void* out, const std::string& pointer, const NumberRange* range) {
  const auto number = [range](const Json& e, const std::string& p) { return Number(e, p, range); };
  const auto integer = [&type](const Json& e, const std::string& p) { return Integer<int>(e, p, type.name); };
  switch (type.kind) {
    case ValueKind::Bool:
      if (!j.is_boolean()) Fail(pointer, "expected boolean, found " + Found(j));
      Out<bool>(out) = j.get<bool>();
      return;
    case ValueKind::Int32: Out<std::int32_t>(out) = Integer<std::int32_t>(j, pointer, type.name); return;
    case ValueKind::UInt32: Out<std::uint32_t>(out) = Integer<std::uint32_t>(j, pointer, type.name); return;
    case ValueKind::Float: Out<float>(out) = Number(j, pointer, range); return;
    case ValueKind::Double: Out<double>(out) = Real(j, pointer, range); return;
    case ValueKind::String:
      if (!j.is_string()) Fail(pointer, "expected string, found " + Found(j));
      Out<std::string>(out) = j.get<std::string>();
      return;
    case ValueKind::Vec2: return ReadVector<Vec2, 2>(j, out, pointer, type, number);
    case ValueKind::Vec3: return ReadVector<Vec3, 3>(j, out, pointer, type, number);
    case ValueKind::Vec2i: return ReadVector<Vec2i, 2>(j, out, pointer, type, integer);
    case ValueKind::Vec3i: return ReadVector<Vec3i, 3>(j, out, pointer, type, integer);
    case ValueKind::Color: {
      // With three channels, alpha stays as a default-constructed Color has it. CheckRange refuses
      // a range on a colour field, so the channels get the default limits.
      if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Fail(pointer, "expected " + type.name + ", found " + Found(j));
      Color c;
      float* parts[] = {&c.r, &c.g, &c.b, &c.a};
      for (std::size_t i = 0; i < j.size(); ++i) *parts[i] = Number(j[i], pointer + "/" + std::to_string(i));
      Out<Color>(out) = c;
      return;
    }
    case ValueKind::Enum:
      // Only a number is accepted here, and it need not belong to a registered member.
      type.setEnum(out, Integer<std::int64_t>(j, pointer, "an enumeration number"));
      return;
    case ValueKind::Ref: Fail(pointer, "a reference to a scene object has no JSON form");
    case ValueKind::List:
    case ValueKind::Array: {
      if (!j.is_array()) Fail(pointer, "expected " + type.name + ", found " + Found(j));
      // A std::array cannot grow or shrink, so the text must give every element.
      if (type.kind == ValueKind::Array && j.size() != type.fixedSize) {
        Fail(pointer, "expected " + type.name + ", found " + std::to_string(j.size()) + " elements");
      }
      // Emptying first matters when the vector already holds records: with two in it and the text
      // [{}], a plain resize to 1 would keep the old first element's fields instead of a fresh
      // one's.
      if (type.kind == ValueKind::List) {
        // Elements start from their defaults, as a record does.
        type.resize(out, 0);
        type.resize(out, j.size());
      }
      for (std::size_t i = 0; i < j.size(); ++i) {
        // The field's range goes down to each element, so it bounds the numbers inside a list of
        // vectors as well.
        Read(*type.element, j[i], type.at(out, i), pointer + "/" + std::to_string(i), range);
      }
      return;
    }
    case ValueKind::Record: return ReadRecord(*type.record, j, out, pointer);
  }
}

}  // namespace

// The thread's: record types are described on first use, from whichever
// loop's thread saves first.
Registry& RecordRegistry() {
  // Each thread describes record types for itself, so no lock is needed. References into this
  // registry end with the thread.
  thread_local Registry registry;
  return registry;
}

std::string RecordToJson(const ValueType& type, const void* record) { return Write(type, record, "").dump(); }

void RecordFromJson(const ValueType& type, std::string_view json, void* record) {
  Json j;
  // Malformed text throws here, before Read starts, so the record is still untouched.
  try {
    j = Json::parse(json.begin(), json.end());
  } catch (const Json::exception& e) {  // a parse error, or a number too large for a double
    throw RecordJsonError(std::string("/: invalid JSON: ") + e.what());
  }
  Read(type, j, record, "");
}

}  // namespace engine::detail
