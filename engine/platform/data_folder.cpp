#include "engine/platform/data_folder.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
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

struct MemoryFolder {
  bool on = false;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
};
MemoryFolder& Memory() {
  thread_local MemoryFolder memory;
  return memory;
}

bool InMemoryPath(const std::string& path) {
  const std::string_view prefix(kInMemoryFolder);
  return Memory().on && path.size() > prefix.size() + 1 && path.starts_with(prefix) && path[prefix.size()] == '/';
}

}  // namespace

void KeepDataFolderInMemory(bool inMemory) {
  Memory().on = inMemory;
  Memory().files.clear();
}

bool DataFolderInMemory() { return Memory().on; }

std::vector<std::uint8_t>* memory_files::Find(const std::string& path) {
  if (!InMemoryPath(path)) return nullptr;
  auto it = Memory().files.find(path);
  return it == Memory().files.end() ? nullptr : &it->second;
}

bool memory_files::Store(const std::string& path, std::vector<std::uint8_t> bytes) {
  if (!InMemoryPath(path)) return false;
  Memory().files[path] = std::move(bytes);
  return true;
}

std::string DataFolder() {
  if (Memory().on) return kInMemoryFolder;
  std::string folder = Override().empty() ? DefaultFolder() : Override();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) log::Error("Cannot create the data folder {}: {}", folder, error.message());
  return folder;
}

void SetDataFolder(std::string folder) { Override() = std::move(folder); }

}  // namespace engine::platform
