/*
 * Keeps an ordered list of distinct, non-empty JSON pointers. Each edit builds a complete
 * candidate list and hands it to Assign, which cleans it, compares it with the current one and
 * raises Changed only when they differ.
 */
#include "editor/editor_selection.h"

#include <algorithm>

namespace editor {

bool EditorSelection::Contains(const std::string& pointer) const {
  return std::find(pointers_.begin(), pointers_.end(), pointer) != pointers_.end();
}

void EditorSelection::Assign(std::vector<std::string> pointers) {
  // One entry per node, in first-selected order.
  std::vector<std::string> unique;
  for (std::string& p : pointers) {
    if (!p.empty() && std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(std::move(p));
  }
  // Order counts here: the same pointers in another order are a change, because the last one is
  // the primary.
  if (unique == pointers_) return;
  pointers_ = std::move(unique);
  Changed.Raise();
}

void EditorSelection::Clear() { Assign({}); }
void EditorSelection::Select(const std::string& pointer) { Assign({pointer}); }
void EditorSelection::Set(std::vector<std::string> pointers) { Assign(std::move(pointers)); }

void EditorSelection::Add(const std::string& pointer) {
  std::vector<std::string> next = pointers_;
  // A pointer already held keeps its earlier place, since Assign drops the second copy; it does
  // not become the primary.
  next.push_back(pointer);
  Assign(std::move(next));
}

void EditorSelection::Toggle(const std::string& pointer) {
  std::vector<std::string> next = pointers_;
  const auto it = std::find(next.begin(), next.end(), pointer);
  if (it != next.end()) {
    next.erase(it);
  } else {
    next.push_back(pointer);
  }
  Assign(std::move(next));
}

void EditorSelection::Prune(const Json& level) {
  std::vector<std::string> kept;
  for (const std::string& p : pointers_) {
    try {
      // A missing path and a malformed pointer both throw a Json::exception, so either one is
      // dropped.
      if (level.at(Json::json_pointer(p)).is_object()) kept.push_back(p);
    } catch (const Json::exception&) {
      // gone
    }
  }
  Assign(std::move(kept));
}

}  // namespace editor
