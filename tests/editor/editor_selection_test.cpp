/*
 * Walks one selection through selecting, adding, toggling, replacing and pruning, with a counter
 * on its change event running through the whole test. The steps build on each other, so each
 * expected count includes the changes before it.
 */
#include "editor/editor_selection.h"
#include "editor/level_document.h"

#include <gtest/gtest.h>

namespace {

// Changed fires once per real change and never for a no-op; Prune keeps
// only pointers that still name an object node.
TEST(EditorSelection, RaisesOncePerChangeAndPrunesWhatIsGone) {
  editor::EditorSelection selection;
  int changes = 0;
  selection.Changed.Add([&] { ++changes; });
  selection.Select("/children/2/children/0");
  selection.Select("/children/2/children/0");
  EXPECT_EQ(changes, 1);
  selection.Add("/children/4/children/0");
  selection.Add("/children/4/children/0");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(selection.Primary(), "/children/4/children/0");
  selection.Toggle("/children/2/children/0");
  EXPECT_EQ(selection.Pointers(), std::vector<std::string>{"/children/4/children/0"});
  selection.Set({"/children/0/children/1", "/children/0/children/1", "", "/children/9/children/9"});
  EXPECT_EQ(selection.Pointers().size(), 2u) << "duplicates and empty pointers are dropped";
  const int before = changes;
  selection.Prune(editor::LevelDocument::NewLevel("L").Level());
  EXPECT_EQ(selection.Pointers(), std::vector<std::string>{"/children/0/children/1"});
  EXPECT_EQ(changes, before + 1);
  selection.Prune(editor::Json::object());
  EXPECT_TRUE(selection.Empty());
  // The prune against an empty object has already emptied the selection, so this clear is a no-op:
  // the two changes since `before` are the two prunes.
  selection.Clear();
  EXPECT_EQ(changes, before + 2);
}

}  // namespace
