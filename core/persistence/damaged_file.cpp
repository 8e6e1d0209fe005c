#include "core/persistence/damaged_file.h"

#include "engine/core/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace Core {
namespace {

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Removes the oldest regular "<name>.corrupt-*" files next to `path` beyond
// the newest kKeptDamagedCopies. Their names sort by age (a stamp, then an
// optional "-2".."-9" for the same second).
void PruneCopies(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string prefix = file.filename().string() + ".corrupt-";
  std::vector<std::string> copies;
  std::error_code ec;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) copies.push_back(entry.path().string());
  }
  if (copies.size() <= static_cast<std::size_t>(kKeptDamagedCopies)) return;
  std::sort(copies.begin(), copies.end());
  for (std::size_t i = 0; i + kKeptDamagedCopies < copies.size(); ++i) ::unlink(copies[i].c_str());
}

}  // namespace

namespace {

// Renames the file at `path` to a fresh "<path>.corrupt-YYYYMMDD-HHMMSS"
// (with "-2" to "-9" after it when that name is taken) and removes the
// oldest regular files of that pattern beyond the newest five. The copy's
// path, or nothing (with the reason in `error`) when the file was not moved.
std::optional<std::string> MoveAside(const std::string& path, std::string* error) {
  const std::string base = path + ".corrupt-" + UtcStamp();
  std::string target = base;
  for (int n = 2; Exists(target); ++n) {
    if (n > 9) {
      if (error != nullptr) *error = "too many copies moved aside this second";
      return std::nullopt;
    }
    target = base + "-" + std::to_string(n);
  }
  if (::rename(path.c_str(), target.c_str()) != 0) {
    if (error != nullptr) *error = std::string("cannot rename it: ") + std::strerror(errno);
    return std::nullopt;
  }
  PruneCopies(path);
  return target;
}

}  // namespace

bool SettleFailedLoad(const std::string& path, LoadOutcome outcome, const std::string& reason, bool warnIfMissing) {
  switch (outcome) {
    case LoadOutcome::Loaded: return true;
    case LoadOutcome::Missing:
      if (warnIfMissing) engine::log::Warning("Failed to load data! {}: {}; starting with fresh defaults", path, reason);
      return true;
    case LoadOutcome::Unreadable:
      engine::log::Warning("Failed to load data! {}: {}; playing on defaults, and the file is left alone this run", path,
                           reason);
      return false;
    case LoadOutcome::Corrupt: {
      std::string why;
      if (const auto copy = MoveAside(path, &why)) {
        engine::log::Warning("Failed to load data! {}: {}; the damaged file was moved aside to {}, fresh defaults "
                             "replace it",
                             path, reason, *copy);
        return true;
      }
      engine::log::Warning("Failed to load data! {}: {}; it could not be moved aside ({}), so it is left alone this "
                           "run and the game plays on defaults",
                           path, reason, why);
      return false;
    }
  }
  return false;
}

}  // namespace Core
