#include "editor/level_document.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const editor::PaletteEntry& Entry(const std::string& label) {
  const auto& palette = editor::Palette();
  const auto it = std::find_if(palette.begin(), palette.end(), [&](const auto& e) { return e.label == label; });
  EXPECT_NE(it, palette.end()) << label;
  return *it;
}

// Placing, moving, duplicating, deleting and an inspector value, then every
// step undone gives the new level's bytes and every step redone the edited
// level's bytes; a new command after an undo drops what was undone.
TEST(LevelDocument, UndoAndRedoGiveBackTheSameFiles) {
  editor::LevelDocument doc = editor::LevelDocument::NewLevel("Mine");
  const std::string empty = doc.Write();
  const std::string plank = doc.Place(Entry("Plank"), 5, -0.6);
  ASSERT_EQ(plank, "/children/2/children/0");
  const std::string enemy = doc.Place(Entry("Red enemy"), 5.03, -0.4);
  ASSERT_FALSE(enemy.empty());
  EXPECT_EQ(doc.Level()[editor::Json::json_pointer(enemy)]["name"], "Enemy0");
  ASSERT_TRUE(doc.Move(enemy, 0.22, 0, 0.25));
  EXPECT_EQ(doc.Level()[editor::Json::json_pointer(enemy + "/transform/position")], editor::Json::array({5.25, -0.5}));
  const std::string copy = doc.Duplicate(enemy, 2, 0);
  EXPECT_EQ(doc.Level()[editor::Json::json_pointer(copy)]["name"], "Enemy1");
  ASSERT_TRUE(doc.Set(plank + "/transform/rotation", 30));
  ASSERT_TRUE(doc.Set("/components/0/_bulletsForLevel", 2));
  ASSERT_TRUE(doc.Remove(copy));
  EXPECT_FALSE(doc.Set("/children/99/name", "x")) << "a pointer that does not resolve changes nothing";
  EXPECT_FALSE(doc.Remove("/components/0/type")) << "only array entries are removed";
  const std::string edited = doc.Write();

  int steps = 0;
  while (doc.Undo()) ++steps;
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(doc.Write(), empty);
  while (doc.Redo()) {}
  EXPECT_EQ(doc.Write(), edited);

  doc.Undo();
  doc.Place(Entry("Stone"), 0, 0);
  EXPECT_FALSE(doc.CanRedo());
}

TEST(LevelDocument, HoldsMoreThanAHundredSteps) {
  editor::LevelDocument doc = editor::LevelDocument::NewLevel("Deep");
  const std::string start = doc.Write();
  const std::string stone = doc.Place(Entry("Stone"), 0, 0);
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(doc.Move(stone, 0.1, 0, 0));
  int steps = 0;
  while (doc.Undo()) ++steps;
  EXPECT_EQ(steps, 151);
  EXPECT_EQ(doc.Write(), start);
}

TEST(LevelDocument, EveryPaletteEntryPlacesUnderItsHolder) {
  editor::LevelDocument doc = editor::LevelDocument::NewLevel("All");
  for (const editor::PaletteEntry& entry : editor::Palette()) {
    EXPECT_FALSE(doc.Place(entry, 1, 1).empty()) << entry.label;
  }
  std::string error;
  EXPECT_FALSE(doc.Open("[1, 2]", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(doc.Level()["name"], "All") << "a refused file leaves the level as it was";
}

}  // namespace

namespace {

// A drag of several objects is one step: one undo takes all of it back and
// one redo puts all of it again; the oldest group leaves the stack whole.
TEST(LevelDocument, GroupedCommandsUndoAsOneStep) {
  editor::LevelDocument doc = editor::LevelDocument::NewLevel("Mine");
  const std::string a = doc.Place(Entry("Plank"), 1, 0);
  const std::string b = doc.Place(Entry("Barrel"), 3, 0);
  const std::string placed = doc.Write();
  {
    const editor::LevelDocument::Group group(doc);
    ASSERT_TRUE(doc.Move(a, 1, 1, 0));
    {
      const editor::LevelDocument::Group inner(doc);  // nested: still the one step
      ASSERT_TRUE(doc.Move(b, 1, 1, 0));
    }
  }
  const std::string moved = doc.Write();
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.Write(), placed);
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(doc.Write(), moved);
  ASSERT_TRUE(doc.Undo());
  ASSERT_TRUE(doc.Undo());
  ASSERT_TRUE(doc.Undo());
  EXPECT_FALSE(doc.CanUndo());

  // Fill the stack past its depth with two-step groups: what stays undoes to
  // a state that was, never to half a group.
  editor::LevelDocument deep = editor::LevelDocument::NewLevel("Deep");
  const std::string p = deep.Place(Entry("Plank"), 0, 0);
  std::vector<std::string> states{deep.Write()};
  for (std::size_t i = 0; i < editor::kUndoDepth; ++i) {
    const editor::LevelDocument::Group group(deep);
    ASSERT_TRUE(deep.Move(p, 1, 0, 0));
    ASSERT_TRUE(deep.Set(p + "/name", "Plank" + std::to_string(i)));
    states.push_back(deep.Write());
  }
  std::size_t undone = 0;
  while (deep.Undo()) {
    ++undone;
    EXPECT_EQ(deep.Write(), states[states.size() - 1 - undone]) << undone;
  }
  EXPECT_EQ(undone, editor::kUndoDepth / 2);
}

}  // namespace
