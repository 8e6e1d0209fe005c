// Writing a level's par into its file through the repository's level form
// (editor/level_form.h): the file is read keeping its key order, the
// LevelService's "_par" is set (replaced where it was, else added after the
// service's last field), and the whole file is written back in the form, so
// the checker never leaves a file that `tarvix-level-format` would rewrite.

#include "tools/levels/level_checker.h"

#include "editor/level_form.h"
#include "engine/platform/file_access.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace levels {

bool WriteLevelPar(const std::filesystem::path& path, int par, std::string& error) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path.string() + ": cannot be read";
      return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  editor::Json level;
  std::string parseError;
  if (!editor::ReadLevelForm(text, level, parseError)) {
    error = path.string() + ": " + parseError;
    return false;
  }
  editor::Json* service = nullptr;
  if (level.is_object() && level.contains("components") && level["components"].is_array()) {
    for (editor::Json& component : level["components"]) {
      if (component.is_object() && component.value("type", "") == "LevelService") {
        service = &component;
        break;
      }
    }
  }
  if (service == nullptr) {
    error = path.string() + ": no LevelService component";
    return false;
  }
  (*service)["_par"] = par;
  const std::string formed = editor::WriteLevelForm(level);
  if (formed == text) return true;
  // The atomic write makes a private file (as saves are); a level file keeps
  // the permissions it had, as content every user of the checkout reads.
  std::error_code ec;
  const std::filesystem::perms perms = std::filesystem::status(path, ec).permissions();
  if (!engine::platform::WriteFileAtomically(path.string(), formed, &error)) {
    error = path.string() + ": " + error;
    return false;
  }
  if (!ec) std::filesystem::permissions(path, perms, ec);
  if (ec) {
    error = path.string() + ": cannot keep its permissions: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace levels
