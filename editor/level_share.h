#pragma once
// Where the editor's levels are saved and how one leaves the game as a file.
//
// A new level of the player's (`tarvix --edit --new NAME`) is saved into
// the data folder's levels (Tarvix::PlayerLevelStore), never into the
// content folder. A level of the content folder saves back to that folder
// when it is a folder the designer works in (a checkout, --content-dir,
// $TARVIX_CONTENT); the installed game's own content is never written: a
// shipped level edited there is saved among the player's levels under its
// file's name ("level05"), where the level select offers it.
//
// Export writes the level as it stands in the editor, saved or not, as one
// file the player can send: "<data folder>/exports/NAME.json", replaced
// whole or not at all. The editor's toolbar offers it as "ExportButton"
// (editor/share_actions.h); the status line names the file written.
//
// Main thread.

#include "editor/editor_session.h"

#include <filesystem>
#include <string>

namespace editor {

// Writes into the player's levels under `name`.
SaveTarget PlayerLevelTarget(const std::string& name);
// Whether `contentRoot` is the installed game's content folder.
bool IsInstalledContent(const std::filesystem::path& contentRoot);

// The level's name as the player knows it: its file's stem ("castle").
std::string LevelName(const EditorSession& session);
// Writes the session's level to "<data folder>/exports/NAME.json"; the
// path written, or false with the reason.
bool ExportLevel(const EditorSession& session, std::string& path, std::string& error);

}  // namespace editor
