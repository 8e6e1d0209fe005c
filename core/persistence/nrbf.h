#pragma once
// A small reader and writer of the binary object stream format (MS-NRBF) for
// the records the save files hold. Private to core/persistence.
//
// The stream is modelled as a flat Document: the root id, the libraries, and
// the class objects by id, each with its members in stream order. A member's
// value is a primitive, null, or a reference to another object by id. The
// writer emits the records the standard serializer emits for such a graph
// (member type information included), byte for byte; the reader accepts that
// and a little more (class-with-id records, inline strings and boxed
// primitives, system classes, inline value-type objects), so that a peer's
// extra members can be skipped.
//
// The reader treats its input as hostile: every length, count and id is
// checked against what is left of the input and against fixed limits, the
// nesting of inline objects is bounded, and any fault gives an error text,
// never an exception, a crash or an allocation larger than the input.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Core::nrbf {

// BinaryTypeEnum: how a member's type is described.
enum class BinaryType : std::uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

// PrimitiveTypeEnum.
enum class PrimitiveType : std::uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

struct Value {
  enum class Kind : std::uint8_t {
    Null,       // ObjectNull
    Int32,      // a primitive Int32 (also a boxed one)
    Boolean,    // a primitive Boolean (also a boxed one)
    Reference,  // MemberReference, or an object written inline (its id)
    Other,      // any other primitive or a string: read, kept only as "present"
  };
  Kind kind = Kind::Null;
  std::int32_t int32 = 0;       // Int32 value, or the referenced object id
  bool boolean = false;

  static Value Null() { return {}; }
  static Value Int(std::int32_t v) { return {Kind::Int32, v, false}; }
  static Value Bool(bool v) { return {Kind::Boolean, 0, v}; }
  static Value Ref(std::int32_t id) { return {Kind::Reference, id, false}; }
};

struct Member {
  std::string name;
  BinaryType type = BinaryType::Primitive;
  PrimitiveType primitive = PrimitiveType::None;  // for Primitive and PrimitiveArray
  std::string className;                          // for Class and SystemClass
  std::int32_t classLibraryId = 0;                // for Class
  Value value;
};

struct ClassObject {
  std::int32_t id = 0;
  std::string name;
  std::int32_t libraryId = 0;  // 0 for a system class (no library record)
  std::vector<Member> members;
};

struct Document {
  std::int32_t rootId = 1;
  std::map<std::int32_t, std::string> libraries;  // id -> full library name
  std::map<std::int32_t, ClassObject> objects;    // class objects by id
  std::vector<std::int32_t> order;                // ids in the order written
};

// Limits of the reader, far above what any save holds.
inline constexpr std::size_t kMaxObjects = 256;
inline constexpr std::size_t kMaxMembers = 256;
inline constexpr int kMaxInlineDepth = 8;

// Serializes `document`: the header, then each object of `order` as a class
// record with member types, each library record just before the first object
// that needs it, then MessageEnd. Ids, names and types are written as given.
std::vector<std::uint8_t> Write(const Document& document);

// Parses one stream. On failure returns nothing and, if `error` is set, says why.
std::optional<Document> Read(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// The simple name of a library: its full name up to the first comma, trimmed.
std::string SimpleLibraryName(const std::string& fullName);

}  // namespace Core::nrbf
