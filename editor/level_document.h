#pragma once
// The level being edited: its JSON tree and the command stack over it.
//
// Every change the editor makes (placing, moving, rotating, scaling,
// duplicating, deleting, an inspector value) is one command that replaces,
// inserts or removes one value at a JSON pointer into the tree, so undo and
// redo are exact: undoing every step gives back the document as it was
// opened, byte for byte once written, and redoing them gives back the edited
// one. A command made after an undo drops the steps that were undone. The
// stack holds kUndoDepth steps; older ones are forgotten.
//
// Commands made between BeginGroup and EndGroup (a drag that moves three
// selected objects, a delete of a selection) are one step for Undo and
// Redo; groups nest, the outermost counts.

#include "editor/level_form.h"

#include <deque>
#include <string>

namespace editor {

inline constexpr std::size_t kUndoDepth = 500;

// A placeable object: where it goes in a level and what is written there.
struct PaletteEntry {
  std::string label;   // shown on the palette ("Red enemy", "Plank")
  std::string holder;  // name of the level's root child it goes under ("Obstacles", "Enemies")
  Json object;         // the node written, its position set where it is placed
};

// Every placeable object of the shipped content, in palette order.
const std::vector<PaletteEntry>& Palette();

class LevelDocument {
 public:
  // A new level named `name`: walls, the character's point and the empty
  // holders every level has.
  static LevelDocument NewLevel(const std::string& name);

  // Reads a level from `text`; false with `error` if it is not JSON or not
  // a level (an object with a name).
  bool Open(const std::string& text, std::string& error);

  const Json& Level() const { return level_; }
  std::string Write() const { return WriteLevelForm(level_); }

  // Replaces the value at `pointer` (it or its parent object must exist).
  // Returns false and changes nothing when the pointer does not resolve.
  bool Set(const std::string& pointer, Json value);
  // Inserts `value` into the array at `arrayPointer` at `index` (clamped to
  // its end).
  bool Insert(const std::string& arrayPointer, std::size_t index, Json value);
  // Removes the array entry at `pointer`.
  bool Remove(const std::string& pointer);

  // Places a palette entry at world point (x, y) under its holder; returns
  // the new node's pointer, empty if the level has no such holder.
  std::string Place(const PaletteEntry& entry, double x, double y);
  // Copies the node at `pointer` next to it, moved by (dx, dy).
  std::string Duplicate(const std::string& pointer, double dx, double dy);
  // Moves a node by (dx, dy), snapped to `grid` when grid > 0.
  bool Move(const std::string& pointer, double dx, double dy, double grid);

  // Opens and closes a group of commands that undo and redo as one step.
  void BeginGroup();
  void EndGroup();
  // A group for the life of a scope.
  class Group {
   public:
    explicit Group(LevelDocument& doc) : doc_(doc) { doc_.BeginGroup(); }
    ~Group() { doc_.EndGroup(); }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

   private:
    LevelDocument& doc_;
  };

  bool Undo();
  bool Redo();
  bool CanUndo() const { return done_.size() > 0; }
  bool CanRedo() const { return undone_.size() > 0; }
  // Counts every change; the editor's background check waits for it to
  // settle.
  std::uint64_t Revision() const { return revision_; }

 private:
  enum class Kind { Set, Insert, Remove };
  struct Step {
    Kind kind;
    std::string pointer;  // Set: the value; Insert/Remove: the array entry
    Json before;          // Set: the old value (null if the key was absent); Remove: the entry
    Json after;           // Set: the new value; Insert: the entry
    bool existed = true;  // Set: the key was present before
    std::uint64_t group = 0;  // steps of one group share a number; 0: a step of its own
  };
  void Apply(const Step& step, bool forward);
  void Push(Step step);
  std::string UniqueName(const Json& holderChildren, const std::string& base) const;
  std::string HolderPointer(const std::string& holder) const;

  Json level_ = Json::object();
  std::deque<Step> done_;
  std::deque<Step> undone_;
  std::uint64_t revision_ = 0;
  int groupDepth_ = 0;
  std::uint64_t group_ = 0;      // the open group's number
  std::uint64_t lastGroup_ = 0;  // numbers handed out so far
};

}  // namespace editor
