#pragma once
// The repository's written form of a level (and of any content JSON file).
//
// Two-space indent; keys in the order the document holds them (an edited
// level keeps the order it was read in, so a change shows as a small diff);
// a value that fits on its line (100 characters with its indent, key and
// trailing comma) is written on one line, anything longer opens a block with
// one member per line. A scene node (the root and every entry of a
// "children" list) always opens a block of its own, so adding or removing an
// object is a diff of that object's lines only. The file ends with one
// newline. Reading a file in this form and writing it back gives the same
// bytes.

#include <nlohmann/json.hpp>

#include <string>

namespace editor {

using Json = nlohmann::ordered_json;

inline constexpr int kLineWidth = 100;

// Writes `level` in the form above.
std::string WriteLevelForm(const Json& level);

// Parses `text` keeping its key order. Returns false and sets `error`
// ("line L, column C: ...") on malformed JSON.
bool ReadLevelForm(const std::string& text, Json& level, std::string& error);

}  // namespace editor
