#pragma once
// The per-user folder where the game keeps its saves:
// $XDG_DATA_HOME/tarvix, else ~/.local/share/tarvix; `--data-dir` overrides it
// (tests always point it at a temporary folder).

#include <cstdint>
#include <string>
#include <vector>

namespace engine::platform {

// The folder, without a trailing separator. It is made on first use; if that
// fails the path is still returned and the failure logged, so that a save
// reports its own error.
std::string DataFolder();

// Replaces the folder of this thread's games for the rest of the run; an
// empty path restores the default.
void SetDataFolder(std::string folder);

// Keeps this thread's data folder in memory instead of on disk (the level
// checker's trials: thousands of saves, none worth a file). While it is on,
// DataFolder() is kInMemoryFolder, made nowhere, and ReadFile and
// WriteFileAtomically (engine/platform/file_access.h) keep the files under it
// in a map of the thread's; anything else that opens such a path finds
// nothing there. Turning it off (or on again) forgets every file.
inline constexpr const char* kInMemoryFolder = "/nonexistent/tarvix-in-memory";
void KeepDataFolderInMemory(bool inMemory);
bool DataFolderInMemory();

namespace memory_files {
// The thread's in-memory files while the data folder is kept there; null
// for a path outside it (or while it is on disk).
std::vector<std::uint8_t>* Find(const std::string& path);
// Stores the file; false for a path outside the in-memory folder.
bool Store(const std::string& path, std::vector<std::uint8_t> bytes);
}  // namespace memory_files

}  // namespace engine::platform
