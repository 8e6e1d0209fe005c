/*
 * Holds one open level and decides whether it has unsaved changes by comparing text: the
 * document's written form against the text last opened or saved. IsModified caches that answer per
 * document revision; Open and a successful Save move the baseline and void the cache.
 */
#include "editor/editor_session.h"

#include "editor/editor_screen.h"

namespace editor {

void EditorSession::Open(LevelDocument document, std::string levelFile, int place, SaveTarget save,
                         std::string saveLabel) {
  document_ = std::move(document);
  levelFile_ = std::move(levelFile);
  place_ = place;
  save_ = std::move(save);
  saveLabel_ = std::move(saveLabel);
  savedText_ = document_.Write();
  checkedRevision_ = ~0ull;
  view_ = EditorView{};
  // Cleared last, so a listener woken by Changed already finds the new document in place.
  selection_.Clear();
}

void EditorSession::SetSaveTarget(SaveTarget save, std::string label) {
  save_ = std::move(save);
  saveLabel_ = std::move(label);
}

bool EditorSession::Save(std::string& error) {
  if (!save_) {
    error = "this level has nowhere to be saved";
    return false;
  }
  const std::string text = document_.Write();
  if (!save_(text, error)) return false;
  savedText_ = text;
  // The revision has not moved but the baseline has, so the cached answer must go.
  checkedRevision_ = ~0ull;
  Saved.Raise(text);
  return true;
}

bool EditorSession::IsModified() const {
  if (checkedRevision_ != document_.Revision()) {
    modified_ = document_.Write() != savedText_;
    checkedRevision_ = document_.Revision();
  }
  return modified_;
}

void EditorSession::AddPanel(PanelBuilder build) {
  panels_.push_back(std::move(build));
  if (screen_ != nullptr) panels_.back()(*screen_);
}

}  // namespace editor
