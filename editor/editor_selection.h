#pragma once
// EditorSelection: which objects of the level the designer has selected, as
// JSON pointers into the level document ("/children/2/children/0"), in the
// order they were selected. Panels (the inspector, the handles) read it and
// listen to Changed, which fires once per change, after it.
//
// A pointer names a node by its place in the tree, so a command that inserts
// or removes a sibling before it moves what it names. The screen keeps the
// selection in step: it removes selected nodes from the last to the first,
// selects what it has just placed or duplicated, and after an undo or a redo
// drops every pointer that no longer names a node (Prune).
//
// Who owns what: the EditorSession owns the selection; listeners are the
// panels', which remove themselves when they go. Main thread only.

#include "editor/level_form.h"
#include "engine/core/event.h"

#include <string>
#include <vector>

namespace editor {

class EditorSelection {
 public:
  const std::vector<std::string>& Pointers() const { return pointers_; }
  bool Empty() const { return pointers_.empty(); }
  bool Contains(const std::string& pointer) const;
  // The last one selected (what the inspector shows), or empty.
  std::string Primary() const { return pointers_.empty() ? std::string() : pointers_.back(); }

  // Each raises Changed once when the selection is different afterwards.
  void Clear();
  void Select(const std::string& pointer);  // only this one
  void Set(std::vector<std::string> pointers);
  void Add(const std::string& pointer);
  void Toggle(const std::string& pointer);
  // Drops every pointer that does not name an object node of `level`.
  void Prune(const Json& level);

  engine::Event<> Changed;

 private:
  void Assign(std::vector<std::string> pointers);
  std::vector<std::string> pointers_;
};

}  // namespace editor
