// PlayerSideFile: a small per-player file under the saves' rules. A file it
// could not read is never written; a damaged one is kept aside before a
// fresh one replaces it.

#include "core/persistence/player_side_file.h"
#include "engine/core/log.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using Core::LoadOutcome;
using Core::PlayerSideFile;
using Bytes = std::vector<std::uint8_t>;

// The bytes carry no terminating zero, so they compare equal to what is read back from a file
// holding just the text.
Bytes Of(const std::string& text) { return {text.begin(), text.end()}; }

// Good text is one line "stars N".
std::string ParseStars(std::string_view text, int& stars) {
  // The returned text is the reason for refusal and an empty one means success. stars is set only
  // on success, so the "garbage" case still expects 0.
  if (text.substr(0, 6) != "stars ") return "not a stars record";
  stars = std::stoi(std::string(text.substr(6)));
  return "";
}

// Each case puts something at the path, then runs save, load, save on a new PlayerSideFile. The
// first save must fail whatever is there; the load outcome alone decides the second.
TEST(PlayerSideFile, EachOutcomeDecidesWhetherTheFileMayBeWritten) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    LoadOutcome outcome;
    int stars;  // after loading: 0 is the default
    // Expected both from the save after loading and from Writable().
    bool written;
  };
  const Case cases[] = {
      {"good", [](const std::string& p) { tarvix_test::WriteBytes(p, Of("stars 7")); }, LoadOutcome::Loaded, 7, true},
      {"missing", [](const std::string&) {}, LoadOutcome::Missing, 0, true},
      {"damaged", [](const std::string& p) { tarvix_test::WriteBytes(p, Of("garbage")); }, LoadOutcome::Corrupt, 0,
       true},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, LoadOutcome::Unreadable, 0,
       false},
      {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }, LoadOutcome::Unreadable, 0,
       false},
      {"too large", [](const std::string& p) { tarvix_test::WriteBytes(p, Bytes(100, 's')); },
       LoadOutcome::Unreadable, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps one case's file or corrupt copy from being counted in the
    // next.
    tarvix_test::TempDataFolder folder;
    const std::string path = folder.Path() + "/stars.txt";
    c.make(path);
    engine::log::LogCapture log;
    // The limit of 64 bytes is what makes the 100-byte file Unreadable, while "stars 7" fits.
    PlayerSideFile file("stars.txt", 64);
    EXPECT_FALSE(file.Save("stars 1")) << "nothing is written before the file was read";
    int stars = 0;
    EXPECT_EQ(file.Load([&](std::string_view text) { return ParseStars(text, stars); }), c.outcome);
    EXPECT_EQ(stars, c.stars);
    EXPECT_EQ(file.Save("stars 9"), c.written);
    EXPECT_EQ(file.Writable(), c.written);
    if (c.written) {
      EXPECT_EQ(tarvix_test::ReadBytes(path), Of("stars 9"));
    }
    const auto warnings = log.Texts(engine::log::Level::Warning);
    const bool warned = c.outcome == LoadOutcome::Corrupt || c.outcome == LoadOutcome::Unreadable;
    // The capture spans both saves as well as the load, so a refused save must add no warning of
    // its own.
    ASSERT_EQ(warnings.size(), warned ? 1u : 0u);
    if (warned) {
      EXPECT_EQ(warnings[0].rfind("Failed to load data! " + path + ": ", 0), 0u) << warnings[0];
    }
    if (c.outcome == LoadOutcome::Corrupt) {
      int copies = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        // Only the start of the copy's name is fixed, so the folder is searched by prefix. There
        // must be exactly one copy and it must hold the damaged bytes unchanged.
        if (entry.path().filename().string().rfind("stars.txt.corrupt-", 0) == 0) {
          ++copies;
          EXPECT_EQ(tarvix_test::ReadBytes(entry.path()), Of("garbage"));
        }
      }
      EXPECT_EQ(copies, 1);
    }
  }
}

}  // namespace
