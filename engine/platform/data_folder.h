#pragma once
// The per-user folder where the game keeps its saves:
// $XDG_DATA_HOME/tarvix, else ~/.local/share/tarvix; `--data-dir` overrides it
// (tests always point it at a temporary folder).

#include <string>

namespace engine::platform {

// The folder, without a trailing separator. It is made on first use; if that
// fails the path is still returned and the failure logged, so that a save
// reports its own error.
std::string DataFolder();

// Replaces the folder of this thread's games for the rest of the run; an
// empty path restores the default.
void SetDataFolder(std::string folder);

}  // namespace engine::platform
