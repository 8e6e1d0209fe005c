#pragma once
// The app's side of the levels players make (game/sharing/player_levels.h):
// loading the one a game scene was asked to play, and the command line's
// --import-level and --export-level.
//
// A game scene about to compose plays the level a GuestLevelRequest names:
// LoadRequestedPlayerLevel reads it from the data folder's store, checks it
// as an imported file is checked, loads it into the app's template library
// (its nested templates from the content folder) and leaves the template on
// the request. A level that fails is logged, every error on its own line,
// and the scene plays the saved level instead.
//
// Main thread.

#include <iosfwd>
#include <string>

namespace engine {
class Loop;
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace app {

void LoadRequestedPlayerLevel(engine::Loop& loop, engine::TemplateLibrary& library, const engine::Scene& scene);

// `tarvix --import-level FILE`: 0 when the level is in the store (its name
// on `out`), 1 with every error on `errors` when it is refused.
int ImportLevelCommand(const std::string& file, std::ostream& out, std::ostream& errors);
// `tarvix --export-level NAME FILE`: 0 when written, 1 with the reason.
int ExportLevelCommand(const std::string& name, const std::string& file, std::ostream& out, std::ostream& errors);

}  // namespace app
