#pragma once
// EditorSession: everything the level editor keeps while the designer works
// on one level: the document with its undo stack, the selection, where the
// level is saved, and the view (camera, grid, physics view, the armed
// palette entry). The editor's screen is rebuilt each time the editor scene
// opens (after a play, say) and reads all of this back, so the editor comes
// back exactly as it was left.
//
// The session is a LoopSystem, so it outlives the scenes: the app adds it
// when the editor opens (`tarvix --edit`, F2 in the game) and replaces it
// when another level is opened. Panels that mount into the screen's side
// area are added once to the session (AddPanel) and built into every screen
// it shows.
//
// Who owns what: the loop owns the session; the session owns the document,
// the selection and the panel builders. Main thread only.

#include "editor/editor_selection.h"
#include "editor/level_document.h"
#include "engine/core/event.h"
#include "engine/core/loop.h"
#include "engine/core/math.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class TemplateLibrary;
}

namespace editor {

using engine::Vec2;
using engine::Vec3;

class EditorScreen;

// Writes the level's text where it belongs; false with a reason that names
// the file when it cannot.
using SaveTarget = std::function<bool(const std::string& text, std::string& error)>;

struct EditorView {
  Vec2 cameraCentre{0, 0};
  float cameraSize = 0;      // half the view's height in metres; 0: fit the level
  bool snap = true;          // moves and placing land on the grid
  float grid = 0.25f;        // metres
  bool physics = false;      // shapes, hinges, reaches and paths drawn over the level
  int armed = -1;            // palette entry the next press in the level places; -1: none
};

class EditorSession final : public engine::LoopSystem {
 public:
  EditorSession() = default;

  // Starts on `document` (freshly opened: nothing to undo).
  void Open(LevelDocument document, std::string levelFile, int place, SaveTarget save, std::string saveLabel);

  LevelDocument& Document() { return document_; }
  const LevelDocument& Document() const { return document_; }
  EditorSelection& Selection() { return selection_; }
  EditorView& View() { return view_; }

  // The level's file under its content folder ("levels/level05.json"), or
  // for a new level the name it is saved under ("levels/NAME.json").
  const std::string& LevelFile() const { return levelFile_; }
  // Its one-based place in the game's level set; 0 when the set does not list it.
  int Place() const { return place_; }
  void SetPlace(int place) { place_ = place; }
  // Where Save writes, as shown to the designer.
  const std::string& SaveLabel() const { return saveLabel_; }
  void SetSaveTarget(SaveTarget save, std::string label);

  // Writes the level in its written form. False with `error` when there is
  // nowhere to save or the write failed (the document is unchanged either way).
  bool Save(std::string& error);
  // The level differs from what was last saved (or opened): undoing back
  // to it counts as unchanged.
  bool IsModified() const;
  // Raised after every successful save, with the text written.
  engine::Event<const std::string&> Saved;

  // A panel for the screen's side area; built into every screen shown from
  // now on (and into the one shown now, if any).
  using PanelBuilder = std::function<void(EditorScreen&)>;
  void AddPanel(PanelBuilder build);
  const std::vector<PanelBuilder>& Panels() const { return panels_; }

  // The template library the level is built with (the app's); null: nothing is drawn.
  engine::TemplateLibrary* Library() const { return library_; }
  void SetLibrary(engine::TemplateLibrary* library) { library_ = library; }

  // The designer asks to play the level (the Play button; F5 is the app's
  // own key); the app takes the request at its next pointer phase and opens
  // the game on the document as it stands.
  void RequestPlay() { playRequested_ = true; }
  bool TakePlayRequest() { return std::exchange(playRequested_, false); }

  // The screen shown now, or null (set by the screen itself).
  EditorScreen* Screen() const { return screen_; }
  void SetScreen(EditorScreen* screen) { screen_ = screen; }

 private:
  LevelDocument document_;
  EditorSelection selection_;
  EditorView view_;
  std::string levelFile_;
  int place_ = 0;
  SaveTarget save_;
  std::string saveLabel_;
  std::string savedText_;
  mutable std::uint64_t checkedRevision_ = ~0ull;
  mutable bool modified_ = false;
  std::vector<PanelBuilder> panels_;
  EditorScreen* screen_ = nullptr;
  engine::TemplateLibrary* library_ = nullptr;
  bool playRequested_ = false;
};

}  // namespace editor
