/*
 * Reads level text into JSON and writes it back, comparing the output as exact strings, so that
 * spacing, line breaks, key order and the final newline all count. The shipped levels are checked
 * against their own bytes; small inline cases pin single layout rules and check that written text
 * reads and writes back to itself. Malformed text has to be refused with a message.
 */
#include "editor/level_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the line endings as they are on disk; a text-mode read could translate them on
// some platforms and hide a difference.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every shipped level, read and written back unchanged, is the same bytes:
// the editor's save of an untouched level is no diff at all.
TEST(LevelForm, EveryShippedLevelRoundTripsByteForByte) {
  int levels = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVIX_CONTENT_DIR) / "levels")) {
    if (entry.path().extension() != ".json") continue;
    ++levels;
    const std::string text = ReadAll(entry.path());
    editor::Json level;
    std::string error;
    ASSERT_TRUE(editor::ReadLevelForm(text, level, error)) << entry.path() << ": " << error;
    EXPECT_EQ(editor::WriteLevelForm(level), text)
        << entry.path().filename().string()
        << " is not in the written form: run tarvix-level-format on it";
  }
  // A folder with no .json files would pass the loop without comparing anything; the count makes
  // that a failure.
  EXPECT_GT(levels, 0);
}

TEST(LevelForm, LayoutRules) {
  struct Case {
    const char* what;
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      {"keys keep the document's order, a short node still opens a block",
       R"({"name": "A", "components": [{"type": "T", "b": 1, "a": [0.5, -2]}], "children": []})",
       "{\n  \"name\": \"A\",\n  \"components\": [{\"type\": \"T\", \"b\": 1, \"a\": [0.5, -2]}],\n"
       "  \"children\": []\n}\n"},
      {"every child is a block of its own",
       R"({"name": "R", "children": [{"name": "C"}]})",
       "{\n  \"name\": \"R\",\n  \"children\": [\n    {\n      \"name\": \"C\"\n    }\n  ]\n}\n"},
      {"a value longer than the line breaks one member per line",
       R"({"name": "R", "k": ["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"]})",
       "{\n  \"name\": \"R\",\n  \"k\": [\n    \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\n"
       "    \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"\n  ]\n}\n"},
      {"text outside ASCII and escapes are kept",
       R"({"name": "Ü\"\n"})", "{\n  \"name\": \"Ü\\\"\\n\"\n}\n"},
  };
  for (const Case& c : cases) {
    editor::Json level;
    std::string error;
    ASSERT_TRUE(editor::ReadLevelForm(c.json, level, error)) << c.what << ": " << error;
    const std::string written = editor::WriteLevelForm(level);
    EXPECT_EQ(written, c.written) << c.what;
    // Writing must settle after one pass: reading the written text and writing it a second time
    // gives the same text, so saving again adds no changes.
    editor::Json again;
    ASSERT_TRUE(editor::ReadLevelForm(written, again, error));
    EXPECT_EQ(editor::WriteLevelForm(again), written) << c.what << ": not stable";
  }
}

TEST(LevelForm, MalformedJsonIsAnError) {
  editor::Json level;
  std::string error;
  EXPECT_FALSE(editor::ReadLevelForm("{\"name\": ", level, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
