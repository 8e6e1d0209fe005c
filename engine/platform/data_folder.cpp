#include "engine/platform/data_folder.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine::platform {
namespace {

// The thread's: games on two threads keep their saves apart, and the loops
// of one thread (a game and a content check beside it) share one folder, so
// a save never lands in another folder because another loop was current.
std::string& Override() {
  thread_local std::string folder;
  return folder;
}

std::string DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/tarvix";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.local/share/tarvix";
  }
  return "./tarvix-data";
}

}  // namespace

std::string DataFolder() {
  std::string folder = Override().empty() ? DefaultFolder() : Override();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) log::Error("Cannot create the data folder {}: {}", folder, error.message());
  return folder;
}

void SetDataFolder(std::string folder) { Override() = std::move(folder); }

}  // namespace engine::platform
