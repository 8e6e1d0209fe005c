/*
 * Supplies the editor's save target for player levels, the test for the installed content folder,
 * and the export of a session's current text.
 */
#include "editor/level_share.h"

#include "engine/data/loader.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_access.h"
#include "game/sharing/player_levels.h"

#include <system_error>

namespace editor {

// The name is captured by copy, so the target stays valid after the caller's string is gone.
SaveTarget PlayerLevelTarget(const std::string& name) {
  return [name](const std::string& text, std::string& error) {
    return Tarvix::PlayerLevelStore().Write(name, text, error);
  };
}

bool IsInstalledContent(const std::filesystem::path& contentRoot) {
  const std::filesystem::path installed = engine::InstalledContentRoot();
  if (installed.empty()) return false;
  std::error_code a, b;
  // Both paths are resolved first, so links or ".." in one spelling do not hide a match. Each call
  // has its own error code, and a failure in either answers false.
  const std::filesystem::path root = std::filesystem::weakly_canonical(contentRoot, a);
  const std::filesystem::path game = std::filesystem::weakly_canonical(installed, b);
  return !a && !b && root == game;
}

std::string LevelName(const EditorSession& session) {
  const std::string stem = std::filesystem::path(session.LevelFile()).stem().string();
  return stem.empty() ? "level" : stem;
}

bool ExportLevel(const EditorSession& session, std::string& path, std::string& error) {
  const std::string name = LevelName(session);
  if (std::string why = Tarvix::PlayerLevelNameError(name); !why.empty()) {
    error = why;
    return false;
  }
  // The name is checked before it becomes part of a path, and the folder is made before the write.
  // If the write itself fails, path already holds the intended file.
  const std::string folder = engine::platform::DataFolder() + "/exports";
  if (!Tarvix::MakeDataFolder(folder, error)) return false;
  path = folder + "/" + name + ".json";
  std::string why;
  if (!engine::platform::WriteFileAtomically(path, session.Document().Write(), &why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace editor
