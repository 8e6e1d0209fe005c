#pragma once
// The level panel's model: the level's own settings and its place in the
// game's level set.
//
// Settings are fields of the LevelService on the level's root: the bullet
// budget (_bulletsForLevel), the grace time after the last shot before the
// level is lost (_firstDelay) and the backdrop (_backgroundType). They are
// read and written through the Inspector, so a value outside its range is
// refused with --check-content's message and every change is one undoable
// command.
//
// The set. The game scene (scenes/Tarvix.json under the content root) lists
// its levels in two holders named by its LevelContainer: the first levels,
// played once in order, and the looping ones, played round after that.
// AddToList appends the level's file to one of them as a nested template
// {"template": "levels/NAME.json", "active": false}, as the shipped levels
// are listed. The scene file is written back whole or not at all, in the
// form it is kept in (JSON with a one-space indent); a scene file that is
// not in that form is left alone with an error, so that nothing but the new
// entry ever changes in it. Only a level saved as a file of the content
// folder's levels/ can be listed.
//
// Who owns what: the panel holds the inspector it was given (which outlives
// it) and the content root; it keeps nothing of the scene file between
// calls. Main thread only.

#include "editor/inspector.h"

#include <filesystem>
#include <optional>
#include <string>

namespace editor {

class LevelPanel {
 public:
  enum class Setting { Budget, Grace, Backdrop };
  enum class List { First, Looping };

  LevelPanel(const Inspector& inspector, std::filesystem::path contentRoot);

  // The setting's field on the level's root LevelService (its default when
  // the level leaves it out); empty when the root has no LevelService.
  std::optional<InspectorField> Get(const Json& level, Setting setting) const;
  // Empty on success, else the refusal (see Inspector::Apply).
  std::string Set(LevelDocument& doc, const std::string& file, Setting setting, Json value) const;
  // One step up or down (the budget by one bullet, the grace time by a
  // tenth of a second, the backdrop to the next one).
  std::string Step(LevelDocument& doc, const std::string& file, Setting setting, int direction) const;

  // Which of the game scene's lists holds `file` ("levels/NAME.json"), if any.
  std::optional<List> ListOf(const std::string& file) const;
  // Appends `file` to a list of the game scene; false with `error` (naming
  // the file) when it is listed already, is no saved file of the content
  // folder's levels/, or the scene file cannot be read, understood or written.
  bool AddToList(const std::string& file, List list, std::string& error);

  std::filesystem::path SceneFile() const;

 private:
  const Inspector* inspector_;
  std::filesystem::path root_;
};

const char* SettingField(LevelPanel::Setting setting);

}  // namespace editor
