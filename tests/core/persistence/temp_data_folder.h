#pragma once
// A fresh data folder for one test: made under the temporary folder, made the
// game's data folder while it lives, removed afterwards.

#include "engine/platform/data_folder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarvix_test {

class TempDataFolder {
 public:
  TempDataFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarvix-save-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    engine::platform::SetDataFolder(path_);
  }
  ~TempDataFolder() {
    engine::platform::SetDataFolder({});
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Progress() const { return path_ + "/Progress.gd"; }
  std::string Settings() const { return path_ + "/Setting.gd"; }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reference files written by an independent implementation of the stream
// format, under the default key and IV (see vectors/README.md).
inline std::string VectorFile(const std::string& name) {
  std::string path = TARVIX_SOURCE_DIR;
  return path.append("/tests/core/persistence/vectors/").append(name);
}

}  // namespace tarvix_test
