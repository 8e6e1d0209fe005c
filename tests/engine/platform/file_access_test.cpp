// ReadFile over every kind of thing that can sit at a path, and
// WriteFileAtomically against stale temporary files and failed renames.

#include "engine/platform/file_access.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::platform::FileFault;
using engine::platform::ReadFile;
using engine::platform::WriteFileAtomically;

class Folder {
 public:
  Folder() {
    std::string pattern = fs::temp_directory_path().string() + "/tarvix-files-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }
  // Everything in the folder but `except`.
  std::vector<std::string> Others(const std::string& except) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      if (entry.path().filename() != except) names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::string path_;
};

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReadFile, TellsWhatIsAtThePathWithoutBlockingOrFollowing) {
  Folder folder;
  Put(folder / "target", "linked bytes");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    FileFault fault;
  };
  const Case cases[] = {
      {"a regular file", [](const std::string& p) { Put(p, "hello"); }, FileFault::None},
      {"an empty file", [](const std::string& p) { Put(p, ""); }, FileFault::None},
      {"nothing", [](const std::string&) {}, FileFault::Missing},
      // A FIFO with no writer: a blocking open would wait for ever.
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, FileFault::NotRegular},
      {"a directory", [](const std::string& p) { fs::create_directory(p); }, FileFault::NotRegular},
      {"a socket",
       [](const std::string& p) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         p.copy(address.sun_path, sizeof address.sun_path - 1);
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(s);
       },
       FileFault::NotRegular},
      {"a link to a regular file", [&](const std::string& p) { fs::create_symlink(folder / "target", p); },
       FileFault::Link},
      {"a dangling link", [&](const std::string& p) { fs::create_symlink(folder / "nowhere", p); }, FileFault::Link},
      {"a file past the bound", [](const std::string& p) { Put(p, std::string(17, 'x')); }, FileFault::TooLarge},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / ("case" + std::to_string(n++));
    c.make(path);
    const auto read = ReadFile(path, 16);
    EXPECT_EQ(read.fault, c.fault) << read.reason;
    EXPECT_EQ(read.Unreadable(), c.fault != FileFault::None && c.fault != FileFault::Missing);
    if (!read.Ok()) {
      EXPECT_FALSE(read.reason.empty());
      EXPECT_TRUE(read.bytes.empty());
    }
  }
  EXPECT_EQ(ReadFile(folder / "case0", 16).Text(), "hello");
  EXPECT_EQ(ReadFile(folder / "case0", 5).Text(), "hello") << "a file exactly at the bound is read";
  EXPECT_EQ(ReadFile(folder / "case6", 16, engine::platform::Links::Follow).Text(), "linked bytes");
  EXPECT_EQ(ReadFile("/dev/zero", 16).fault, FileFault::NotRegular) << "a device that never ends";
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
  Folder folder;
  const std::string path = folder / "save";
  Put(path, "old");
  const std::string outside = folder / "outside";
  Put(outside, "not to be touched");
  // Whatever an older build or an attacker left at the old fixed temporary
  // name never blocks a write, and a link there is never written through.
  for (const auto& plant : std::vector<std::function<void()>>{
           [&] { Put(path + ".tmp", "stale"); },
           [&] { fs::create_directory(path + ".tmp"); },
           [&] { fs::create_symlink(outside, path + ".tmp"); },
       }) {
    std::error_code ignored;
    fs::remove_all(path + ".tmp", ignored);
    plant();
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "new", &error)) << error;
    EXPECT_EQ(Get(path), "new");
    EXPECT_EQ(Get(outside), "not to be touched");
    EXPECT_EQ(folder.Others("save").size(), 2u) << "only the planted name and the other file remain";
    Put(path, "old");
  }
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFileAndRemovesItsTemporaryFile) {
  Folder folder;
  // A directory cannot be replaced by a file: the rename fails at the end.
  const std::string path = folder / "busy";
  fs::create_directory(path);
  Put(path + "/inside", "kept");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(path, "new", &error));
  EXPECT_NE(error.find("rename"), std::string::npos) << error;
  EXPECT_EQ(Get(path + "/inside"), "kept");
  EXPECT_TRUE(folder.Others("busy").empty()) << "the temporary file was removed";

  // A folder that does not exist fails at the start, with the reason.
  EXPECT_FALSE(WriteFileAtomically(folder / "no/such/file", "x", &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// A write that fails part way (a disk that fills up) is kept as the first
// error, later writes are dropped, and the close reports it again; a file
// that wrote and closed cleanly reads back whole.
TEST(OutputFile, TheFirstFailureStaysAndTheCloseReportsIt) {
  engine::platform::OutputFile full;
  ASSERT_TRUE(full.Open("/dev/full")) << full.Error();
  EXPECT_FALSE(full.Write("0 down 1 2\n"));
  EXPECT_EQ(full.Error(), "/dev/full: cannot write: No space left on device");
  EXPECT_FALSE(full.Write("1 up 1 2\n"));
  EXPECT_FALSE(full.Close());
  EXPECT_FALSE(full.Close()) << "still failed";
  EXPECT_EQ(full.Error(), "/dev/full: cannot write: No space left on device");

  Folder folder;
  const std::string path = folder / "record.txt";
  engine::platform::OutputFile good;
  ASSERT_TRUE(good.Open(path));
  EXPECT_TRUE(good.Write("a") && good.Write("bc") && good.Close());
  EXPECT_EQ(Get(path), "abc");
}

TEST(AppendToFile, AddsToARegularFileAndRefusesAnythingElseWithoutBlocking) {
  Folder folder;
  const std::string log = folder / "events";
  ASSERT_TRUE(engine::platform::AppendToFile(log, "one\n"));
  ASSERT_TRUE(engine::platform::AppendToFile(log, "two\n"));
  EXPECT_EQ(Get(log), "one\ntwo\n");

  Put(folder / "target", "kept");
  fs::create_symlink(folder / "target", folder / "link");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);  // no reader: a blocking open would wait for ever
  fs::create_directory(folder / "dir");
  for (const char* name : {"link", "fifo", "dir"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(engine::platform::AppendToFile(folder / name, "x", &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(Get(folder / "target"), "kept");
}

}  // namespace
