/*
 * Converts between a byte stream in the .NET binary serialization format and a Document of
 * libraries and class objects, for a small set of record types. Read runs a Parser, which takes
 * bounds-checked values from a Reader, collects libraries, layouts, ids and references in stream
 * order, and checks the references once the end record is reached. A failing step returns false up
 * the whole call chain while the Reader keeps the first reason, so the caller gets a complete
 * Document or nothing. Write walks document.order and emits a library ahead of the first class
 * that names it.
 */
#include "core/persistence/nrbf.h"

#include <cstring>
#include <set>

namespace Core::nrbf {
namespace {

// RecordTypeEnum values this reader and writer know.
enum Record : std::uint8_t {
  kHeader = 0,
  // Carries no member names or types of its own but points at an earlier class record's id. The
  // parser accepts it; Write spells out the full layout for each object instead.
  kClassWithId = 1,
  // Differs from record 5 in having no library id at the end of its type information, which is why
  // the parser leaves libraryId at 0 for it.
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
};

// Well-formed UTF-8 only: no stray continuation byte, no overlong form, no
// surrogate, nothing past U+10FFFF. One flipped bit in a member name must
// make the file unreadable, not rename the member into one that is skipped.
bool IsValidUtf8(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = text[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t lowest = 0;  // the smallest code point of that length
    std::uint32_t code = 0;
    // The lead byte's high bits give the sequence length, its low bits the top of the code point.
    // A stray continuation byte (0x80 to 0xbf) or a lead of 0xf8 and above matches no branch and
    // is refused.
    if ((lead & 0xe0) == 0xc0) {
      extra = 1, lowest = 0x80, code = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      extra = 2, lowest = 0x800, code = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      extra = 3, lowest = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes counting the lead, so one cut off by the end of the text
    // is refused before text[i + k] could run past it.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t next = text[i + k];
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is above the three-byte minimum 0x800 and
    // passes. C0 80 decodes to 0, below 0x80, and is refused as overlong.
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

// ---------------------------------------------------------------- writer

class Writer {
 public:
  void Byte(std::uint8_t b) { out_.push_back(b); }
  void Int32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // Lowest byte first whatever the host's byte order, matching Reader::Int32.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  // LengthPrefixedString: the byte length as a 7-bit varint, then UTF-8.
  void String(const std::string& s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // Seven bits go out per round, lowest first, with the high bit set while more follow: a length
    // of 300 becomes AC 02. Testing at the end makes an empty string still write its single 0
    // byte.
    do {
      std::uint8_t b = n & 0x7f;
      n >>= 7;
      if (n != 0) b |= 0x80;
      out_.push_back(b);
    } while (n != 0);
    out_.insert(out_.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

void WriteValue(Writer& w, const Member& m) {
  // A primitive has no record byte before it, because the class's type information already tells
  // the reader what comes. Other members start with a record type, and any kind but Reference goes
  // out as ObjectNull.
  if (m.type == BinaryType::Primitive) {
    if (m.primitive == PrimitiveType::Boolean) {
      w.Byte(m.value.boolean ? 1 : 0);
    } else {
      w.Int32(m.value.int32);  // the writer is only asked for Int32 and Boolean
    }
    return;
  }
  if (m.value.kind == Value::Kind::Reference) {
    w.Byte(kMemberReference);
    w.Int32(m.value.int32);
  } else {
    w.Byte(kObjectNull);
  }
}

// ---------------------------------------------------------------- reader

class Reader {
 public:
  // Holds a view, not a copy, so the bytes must stay alive as long as the reader does.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Cannot wrap below zero, because each method that advances pos_ checks the bytes left first. A
  // new read method has to keep to that.
  std::size_t Left() const { return bytes_.size() - pos_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  bool Fail(std::string why) {
    // Only the first reason is kept, with the position reached at that moment; later calls while
    // unwinding cannot replace it. The constant false lets callers fail and return in one
    // statement.
    if (error_.empty()) error_ = std::move(why) + " at byte " + std::to_string(pos_);
    return false;
  }

  bool Byte(std::uint8_t& out) {
    if (Left() < 1) return Fail("unexpected end of stream");
    out = bytes_[pos_++];
    return true;
  }
  bool Int32(std::int32_t& out) {
    if (Left() < 4) return Fail("unexpected end of stream");
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    out = static_cast<std::int32_t>(u);
    return true;
  }
  bool Skip(std::size_t n) {
    if (Left() < n) return Fail("unexpected end of stream");
    pos_ += n;
    return true;
  }
  bool String(std::string& out) {
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      std::uint8_t b = 0;
      if (!Byte(b)) return false;
      // The fifth byte may add only three bits, 28 + 3 = 31, so the length stays within a positive
      // Int32. The mask also refuses a continuation bit here, which ends the loop after five bytes
      // at most.
      if (shift == 28 && (b & 0xf8) != 0) return Fail("string length out of range");
      length |= static_cast<std::uint32_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) break;
    }
    // Checked before the text is viewed or copied, so a huge claimed length costs no allocation.
    if (length > Left()) return Fail("string longer than the stream");
    const auto text = bytes_.subspan(pos_, length);
    if (!IsValidUtf8(text)) return Fail("a string that is not valid UTF-8");
    out.assign(reinterpret_cast<const char*>(text.data()), length);
    pos_ += length;
    return true;
  }
  bool Peek(std::uint8_t& out) const {
    if (Left() < 1) return false;
    out = bytes_[pos_];
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

bool IsKnownPrimitive(std::uint8_t p) {
  // 4 is a gap in the format's numbering, and the Null and String codes above 16 are not accepted
  // as primitive types here.
  return (p >= 1 && p <= 16 && p != 4);
}

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> bytes) : in_(bytes) {}

  std::optional<Document> Run(std::string* error) {
    if (!ParseStream()) {
      if (error != nullptr) *error = in_.Failed() ? in_.Error() : "malformed stream";
      return std::nullopt;
    }
    // Moves the document out, so a Parser is good for one run; Read makes a new one for each call.
    return std::move(doc_);
  }

 private:
  // Layout of a class record, kept by id for later class-with-id records.
  struct Layout {
    std::string name;
    std::int32_t libraryId = 0;
    // Copied into each later object that names this layout, which then fills in its own values.
    std::vector<Member> members;  // values unset
  };

  bool ParseStream() {
    std::uint8_t type = 0;
    if (!in_.Byte(type)) return false;
    // The header is the only record with a fixed place. After it, records are taken one by one
    // until MessageEnd, and a stream that stops without that record fails in Byte.
    if (type != kHeader) return in_.Fail("no stream header");
    std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
    if (!in_.Int32(rootId) || !in_.Int32(headerId) || !in_.Int32(major) || !in_.Int32(minor)) return false;
    if (major != 1 || minor != 0) return in_.Fail("unsupported stream version");
    doc_.rootId = rootId;

    for (;;) {
      if (!in_.Byte(type)) return false;
      if (type == kMessageEnd) break;
      if (!ParseTopLevel(type)) return false;
    }
    // Bytes after MessageEnd are not read, as the standard reader does not read them.
    return Resolve();
  }

  bool ParseTopLevel(std::uint8_t type) {
    switch (type) {
      case kBinaryLibrary: return ParseLibrary();
      case kClassWithMembersAndTypes:
      case kSystemClassWithMembersAndTypes:
      case kClassWithId: {
        std::int32_t id = 0;
        return ParseClass(type, 0, id);
      }
      case kBinaryObjectString: {
        std::int32_t id = 0;
        return ParseStringObject(id);
      }
      default: return in_.Fail("unsupported record type " + std::to_string(type));
    }
  }

  bool ParseLibrary() {
    std::int32_t id = 0;
    std::string name;
    if (!in_.Int32(id) || !in_.String(name)) return false;
    // Libraries, strings and class objects share one id space, so a library id cannot be used
    // again for an object.
    if (!ClaimId(id)) return false;
    doc_.libraries[id] = std::move(name);
    return true;
  }

  bool ClaimId(std::int32_t id) {
    if (id == 0) return in_.Fail("object id 0");
    // The set insertion doubles as the duplicate test. Since the limit is compared afterwards,
    // exactly kMaxObjects ids are accepted and the next one fails.
    if (!ids_.insert(id).second) return in_.Fail("object id " + std::to_string(id) + " used twice");
    if (ids_.size() > kMaxObjects) return in_.Fail("too many objects");
    return true;
  }

  bool ParseStringObject(std::int32_t& id) {
    std::string text;
    if (!in_.Int32(id) || !in_.String(text)) return false;
    // The text is read and checked only to get past it; what remains is its id, so that references
    // to the string can be resolved.
    return ClaimId(id);
  }

  // A class record (5, 4 or 1) and its member values; `depth` counts inline nesting.
  bool ParseClass(std::uint8_t type, int depth, std::int32_t& id) {
    // Top-level records start at 0 and each inline object adds one, which bounds the recursion
    // between ParseClass and ParseMemberValue and so the call stack.
    if (depth > kMaxInlineDepth) return in_.Fail("objects nested too deep");
    ClassObject object;
    if (!in_.Int32(id)) return false;
    object.id = id;
    if (type == kClassWithId) {
      std::int32_t metadataId = 0;
      if (!in_.Int32(metadataId)) return false;
      const auto it = layouts_.find(metadataId);
      if (it == layouts_.end()) return in_.Fail("class-with-id refers to unknown metadata");
      object.name = it->second.name;
      object.libraryId = it->second.libraryId;
      // Brings names and types without values; the shared loop below then reads this object's own
      // values in the same member order.
      object.members = it->second.members;
    } else {
      std::int32_t count = 0;
      if (!in_.String(object.name) || !in_.Int32(count)) return false;
      // Every member takes at least two bytes (its name's length and its type).
      if (count < 0 || static_cast<std::size_t>(count) > kMaxMembers ||
          static_cast<std::size_t>(count) * 2 > in_.Left()) {
        return in_.Fail("bad member count");
      }
      object.members.resize(static_cast<std::size_t>(count));
      std::set<std::string> names;
      // The format stores metadata in columns, not per member: all names, then all type bytes,
      // then the additional information. Write uses the same three passes, and the two must stay
      // in step.
      for (Member& m : object.members) {
        if (!in_.String(m.name)) return false;
        if (!names.insert(m.name).second) return in_.Fail("member " + m.name + " appears twice");
      }
      for (Member& m : object.members) {
        std::uint8_t bt = 0;
        if (!in_.Byte(bt)) return false;
        // Refused before the cast, so BinaryType holds only values of the format and the later
        // switches need not handle strays.
        if (bt > 7) return in_.Fail("bad member type");
        m.type = static_cast<BinaryType>(bt);
      }
      for (Member& m : object.members) {
        if (!ParseAdditionalInfo(m)) return false;
      }
      if (type == kClassWithMembersAndTypes) {
        if (!in_.Int32(object.libraryId)) return false;
        // The library record must already have been read; one that follows its class comes too
        // late.
        if (!doc_.libraries.contains(object.libraryId)) return in_.Fail("class refers to an unknown library");
      }
      // Saved before any value is read, so the stored members stay unset and an inline object
      // among this object's own members can already refer to the layout.
      layouts_[id] = Layout{object.name, object.libraryId, object.members};
    }
    // Claimed before the members are parsed, so an object nested inside cannot take the same id.
    if (!ClaimId(id)) return false;
    for (Member& m : object.members) {
      if (!ParseMemberValue(m, depth)) return false;
    }
    // Reached after the members, so inline objects come before the one that holds them: if object
    // 1 contains object 2 inline, the order is 2, 1.
    doc_.order.push_back(id);
    doc_.objects.emplace(id, std::move(object));
    return true;
  }

  bool ParseAdditionalInfo(Member& m) {
    switch (m.type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: {
        std::uint8_t p = 0;
        if (!in_.Byte(p)) return false;
        if (!IsKnownPrimitive(p)) return in_.Fail("bad primitive type");
        m.primitive = static_cast<PrimitiveType>(p);
        return true;
      }
      case BinaryType::SystemClass: return in_.String(m.className);
      case BinaryType::Class:
        if (!in_.String(m.className) || !in_.Int32(m.classLibraryId)) return false;
        if (!doc_.libraries.contains(m.classLibraryId)) return in_.Fail("member type refers to an unknown library");
        return true;
      // The remaining types need no further description, so nothing is consumed for them.
      default: return true;
    }
  }

  bool ParsePrimitive(PrimitiveType p, Value& out) {
    switch (p) {
      case PrimitiveType::Boolean: {
        std::uint8_t b = 0;
        if (!in_.Byte(b)) return false;
        // Any nonzero byte counts as true, while Write puts out only 0 or 1.
        out = Value::Bool(b != 0);
        return true;
      }
      case PrimitiveType::Int32: {
        std::int32_t v = 0;
        if (!in_.Int32(v)) return false;
        out = Value::Int(v);
        return true;
      }
      case PrimitiveType::Char: {
        // One UTF-8 encoded character: its lead byte gives its length.
        std::uint8_t lead = 0;
        if (!in_.Byte(lead)) return false;
        const std::size_t extra = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
        // Only Boolean and Int32 values are kept. The other primitives become Kind::Other, yet
        // exactly their bytes must be consumed, or the next member would be read from the wrong
        // place.
        out = Value{Value::Kind::Other, 0, false};
        return in_.Skip(extra);
      }
      case PrimitiveType::Decimal: {
        std::string text;
        out = Value{Value::Kind::Other, 0, false};
        return in_.String(text);
      }
      case PrimitiveType::Byte:
      case PrimitiveType::SByte: out = Value{Value::Kind::Other, 0, false}; return in_.Skip(1);
      case PrimitiveType::Int16:
      case PrimitiveType::UInt16: out = Value{Value::Kind::Other, 0, false}; return in_.Skip(2);
      case PrimitiveType::Single:
      case PrimitiveType::UInt32: out = Value{Value::Kind::Other, 0, false}; return in_.Skip(4);
      case PrimitiveType::Double:
      case PrimitiveType::Int64:
      case PrimitiveType::UInt64:
      case PrimitiveType::TimeSpan:
      case PrimitiveType::DateTime: out = Value{Value::Kind::Other, 0, false}; return in_.Skip(8);
      default: return in_.Fail("bad primitive value type");
    }
  }

  bool ParseMemberValue(Member& m, int depth) {
    // The declared type decides alone here, as no record byte precedes the value. For other
    // members the next byte says what was stored.
    if (m.type == BinaryType::Primitive) return ParsePrimitive(m.primitive, m.value);
    std::uint8_t type = 0;
    if (!in_.Byte(type)) return false;
    switch (type) {
      case kObjectNull: m.value = Value::Null(); return true;
      case kMemberReference: {
        std::int32_t id = 0;
        if (!in_.Int32(id)) return false;
        if (id == 0) return in_.Fail("reference to object id 0");
        m.value = Value::Ref(id);
        // The target may come later in the stream, so it is only noted here and checked by
        // Resolve.
        references_.push_back(id);
        return true;
      }
      case kBinaryObjectString: {
        std::int32_t id = 0;
        if (!ParseStringObject(id)) return false;
        m.value = Value{Value::Kind::Other, 0, false};
        return true;
      }
      case kMemberPrimitiveTyped: {
        std::uint8_t p = 0;
        if (!in_.Byte(p)) return false;
        if (!IsKnownPrimitive(p)) return in_.Fail("bad primitive type");
        // This record names its own primitive type, so the value is read by that and not by the
        // member's declared type.
        return ParsePrimitive(static_cast<PrimitiveType>(p), m.value);
      }
      case kClassWithMembersAndTypes:
      case kSystemClassWithMembersAndTypes:
      case kClassWithId: {
        // A value-type object written inline.
        std::int32_t id = 0;
        if (!ParseClass(type, depth + 1, id)) return false;
        // Stored just like a reference, so users of the Document, and Write, treat inline and
        // separate objects alike. It needs no entry in references_, as the object has just been
        // parsed.
        m.value = Value::Ref(id);
        return true;
      }
      default: return in_.Fail("unsupported member value record " + std::to_string(type));
    }
  }

  // Every reference and the root must name an object of the stream.
  bool Resolve() {
    // The root has to be a class object; a string or library with that id does not count.
    if (!doc_.objects.contains(doc_.rootId)) return in_.Fail("the root object is missing");
    for (const std::int32_t id : references_) {
      // A reference to a string passes, because ids_ holds string ids too, but doc_.objects has no
      // entry for it. Code that follows references must allow for a failed lookup.
      if (!ids_.contains(id)) return in_.Fail("reference to missing object " + std::to_string(id));
      if (doc_.libraries.contains(id)) return in_.Fail("reference to a library");
    }
    return true;
  }

  Reader in_;
  Document doc_;
  std::map<std::int32_t, Layout> layouts_;
  std::set<std::int32_t> ids_;
  std::vector<std::int32_t> references_;
};

}  // namespace

std::vector<std::uint8_t> Write(const Document& document) {
  Writer w;
  w.Byte(kHeader);
  w.Int32(document.rootId);
  // The header id, then major version 1 and minor version 0, the one version ParseStream accepts.
  w.Int32(-1);
  w.Int32(1);
  w.Int32(0);

  std::set<std::int32_t> written;
  // Emits a library once, on first use; id 0 means a system class without one. document.libraries
  // should hold each id its classes use, since an absent one is passed over here and Read refuses
  // a class whose library was not declared.
  auto library = [&](std::int32_t id) {
    if (id == 0 || written.contains(id)) return;
    const auto it = document.libraries.find(id);
    if (it == document.libraries.end()) return;
    written.insert(id);
    w.Byte(kBinaryLibrary);
    w.Int32(id);
    w.String(it->second);
  };

  // Only objects listed in order are written, and an id without an object is skipped. Each id
  // should appear once, because Read refuses a repeated one.
  for (const std::int32_t id : document.order) {
    const auto found = document.objects.find(id);
    if (found == document.objects.end()) continue;
    const ClassObject& object = found->second;
    // Both the class's library and those of its member types must go out before the class record
    // begins, as the parser looks them up while reading it.
    library(object.libraryId);
    for (const Member& m : object.members) {
      if (m.type == BinaryType::Class) library(m.classLibraryId);
    }
    w.Byte(object.libraryId == 0 ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes);
    w.Int32(object.id);
    w.String(object.name);
    w.Int32(static_cast<std::int32_t>(object.members.size()));
    for (const Member& m : object.members) w.String(m.name);
    for (const Member& m : object.members) w.Byte(static_cast<std::uint8_t>(m.type));
    for (const Member& m : object.members) {
      switch (m.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: w.Byte(static_cast<std::uint8_t>(m.primitive)); break;
        case BinaryType::SystemClass: w.String(m.className); break;
        case BinaryType::Class:
          w.String(m.className);
          w.Int32(m.classLibraryId);
          break;
        default: break;
      }
    }
    if (object.libraryId != 0) w.Int32(object.libraryId);
    // Values come last, after the complete type information. An object that was read inline is
    // written as a record of its own, with a reference here.
    for (const Member& m : object.members) WriteValue(w, m);
  }
  w.Byte(kMessageEnd);
  return w.Take();
}

std::optional<Document> Read(std::span<const std::uint8_t> bytes, std::string* error) {
  return Parser(bytes).Run(error);
}

std::string SimpleLibraryName(const std::string& fullName) {
  // Without a comma, find gives npos and substr keeps the whole name. " Game , Version=1.0" is cut
  // to " Game " and then trimmed to "Game"; a blank name gives an empty string.
  const std::string head = fullName.substr(0, fullName.find(','));
  const auto first = head.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = head.find_last_not_of(" \t");
  return head.substr(first, last - first + 1);
}

}  // namespace Core::nrbf
