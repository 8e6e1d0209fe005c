#pragma once
// The level editor inside the app: opening it (`tarvix --edit --level N`,
// `tarvix --edit --new NAME`, F2 in the game on the level being played),
// playing the level being edited (F5 or the editor's Play button) and coming
// back (Escape, or F2 again).
//
// The editor is the scene "Editor" (content/scenes/Editor.json); what it
// edits lives in an editor::EditorSession on the loop, so leaving the scene
// to play and coming back finds the document, its undo steps, the selection
// and the view as they were.
//
// A play puts the document, as it stands and unsaved, into a fresh game
// scene in place of the level's template at its place of the set (a level
// the set does not list goes after the first levels) and plays it there as a
// trial (Tarvix::ReplayRequest): the player's counter and best stars are
// left alone, and the end screens play it again. A document the game could
// not play is refused with its error on the editor's status line.
//
// Who owns what: the Application adds the EditorMode to its loop and
// releases it before it goes; the session belongs to the loop. Main thread
// only.

#include "engine/core/loop.h"

#include <string>

namespace engine {
class Scene;
}

namespace app {

class Application;

// Loads the level at a one-based place of the game's set (`place` > 0) or
// starts the player's level `newName` into the loop's editor session.
// False with `error` when there is no such place or its file does not read.
bool OpenEditor(Application& application, int place, const std::string& newName, std::string& error);
// The same for a level file of the content folder at `place` (0: unlisted).
bool OpenEditorOnFile(Application& application, const std::string& file, int place, std::string& error);

// A new level's name: 1 to 64 letters, digits, '-' or '_'.
bool IsLevelName(const std::string& name);

class EditorMode final : public engine::LoopSystem {
 public:
  explicit EditorMode(Application& application);
  void PointerEvents() override;
  // The Application is going: nothing more happens.
  void Release() { application_ = nullptr; }
  // A trial of the editor's level is being played.
  bool Playing() const { return playing_; }

 private:
  void Play();
  void InstallTrial(engine::Scene& scene);
  void EditCurrentLevel(engine::Scene& scene);
  // What kind of scene `scene` is, looked up once per composed scene: a walk
  // over every component of a level every frame cost more than the rest of
  // the frame.
  void Classify(engine::Scene& scene);

  Application* application_;
  bool playing_ = false;
  const engine::Scene* classified_ = nullptr;  // the scene the two flags below describe
  bool editorScene_ = false;                   // it holds an EditorScreen
  bool gameScene_ = false;                     // it holds a LevelSwitcher
  std::string pendingTrial_;  // the library's name for the trial level, until the game scene takes it
  int pendingPlace_ = 0;
  int trials_ = 0;
};

}  // namespace app
