/*
 * Turns a JSON tree into the editor's text form and parses text back into a tree. WriteLevelForm
 * starts the recursive Write at the root, and Write puts a value on one line through Inline unless
 * it is a scene node or too long, in which case it opens a block. Each call is told how much of
 * its line is taken, so the width test covers indent, key and comma.
 */
#include "editor/level_form.h"

namespace editor {
namespace {

// Joined by hand because a compact dump() puts no space after commas and colons; this gives
// {"size": [3, 0.4]}. Keys and plain values still go through dump(), which quotes and escapes
// them.
std::string Inline(const Json& value) {
  if (value.is_object()) {
    if (value.empty()) return "{}";
    std::string out = "{";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += Json(it.key()).dump();
      out += ": ";
      out += Inline(it.value());
    }
    return out + "}";
  }
  if (value.is_array()) {
    if (value.empty()) return "[]";
    std::string out = "[";
    bool first = true;
    for (const Json& item : value) {
      if (!first) out += ", ";
      first = false;
      out += Inline(item);
    }
    return out + "]";
  }
  return value.dump();
}

// `used` is what the line holds before the value (indent and key); `tail`
// what follows it (a comma or nothing).
void Write(const Json& value, int indent, std::size_t used, std::size_t tail, bool node,
           std::string& out) {
  const bool container = value.is_object() || value.is_array();
  if (!container || value.empty()) {
    out += Inline(value);
    return;
  }
  if (!node) {
    std::string line = Inline(value);
    // With 12 characters of indent and key and a trailing comma, a value of 87 fits (12 + 87 + 1 =
    // 100) and one of 88 opens a block. Lengths are in bytes, so non-ASCII text counts for more.
    if (used + line.size() + tail <= static_cast<std::size_t>(kLineWidth)) {
      out += line;
      return;
    }
  }
  const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  if (value.is_object()) {
    out += "{\n";
    std::size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
      const std::string key = Json(it.key()).dump() + ": ";
      const bool last = i + 1 == value.size();
      out += pad;
      out += key;
      const bool children = it.key() == "children" && it.value().is_array();
      if (children && !it.value().empty()) {
        // A list of nodes: always one node per block.
        out += "[\n";
        const std::string itemPad(static_cast<std::size_t>(indent + 4), ' ');
        std::size_t j = 0;
        for (const Json& child : it.value()) {
          const bool lastChild = ++j == it.value().size();
          out += itemPad;
          // Only object entries are forced into a block; other entries may stay on one line.
          Write(child, indent + 4, itemPad.size(), lastChild ? 0 : 1, child.is_object(), out);
          if (!lastChild) out += ",";
          out += "\n";
        }
        out += pad + "]";
      } else {
        Write(it.value(), indent + 2, pad.size() + key.size(), last ? 0 : 1, false, out);
      }
      if (!last) out += ",";
      out += "\n";
    }
    out += std::string(static_cast<std::size_t>(indent), ' ') + "}";
    return;
  }
  out += "[\n";
  std::size_t i = 0;
  for (const Json& item : value) {
    const bool last = ++i == value.size();
    out += pad;
    Write(item, indent + 2, pad.size(), last ? 0 : 1, false, out);
    if (!last) out += ",";
    out += "\n";
  }
  out += std::string(static_cast<std::size_t>(indent), ' ') + "]";
}

}  // namespace

std::string WriteLevelForm(const Json& level) {
  std::string out;
  Write(level, 0, 0, 0, level.is_object(), out);
  out += "\n";
  return out;
}

bool ReadLevelForm(const std::string& text, Json& level, std::string& error) {
  try {
    // A parse error is thrown before the assignment, so level then keeps its old value.
    level = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace editor
