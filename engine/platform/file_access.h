#pragma once
// Reading and replacing whole files that someone else may have put there.
//
// Everything the game reads from the data folder (saves, config.json, the
// small per-player files) and from the content folder, and the scripts
// handed to it on the command line, is a file it did not write in this run.
// Such a file may be a FIFO (an open that waits for a writer for ever), a
// device (/dev/zero never ends), a directory, a link to somewhere else, or a
// file far larger than anything the game writes. ReadFile opens it without
// blocking (O_NONBLOCK), without following a link at its last name
// (O_NOFOLLOW) and without leaking the descriptor into a child (O_CLOEXEC);
// it then asks the open descriptor (fstat), not the path, whether it is a
// regular file and how large it is, before reading a byte, and reads at most
// one byte past the caller's bound, so a file that grows meanwhile is still
// refused. A link, a FIFO, a device or a directory is refused as "not
// readable", never opened for reading.
//
// The answer separates a file that is not there (Missing: the caller may
// start fresh and write one) from one that is there but cannot be read
// (Unreadable, with the fault and a reason for the log: the caller must not
// write over what it could not read). Reasons name the fault, never the
// file's contents.
//
// WriteFileAtomically replaces a file whole or not at all: the bytes go to a
// temporary file of a unique name in the same folder ("<path>.tmp-XXXXXX",
// created exclusively, so nothing planted at that name, a link included, is
// ever written through), which is flushed to disk, closed (checked: a full
// disk can fail only there), renamed over the file, and then the folder is
// synced so that the rename itself survives a power cut. On any failure the
// temporary file is removed and the old file is untouched; a stale
// "<path>.tmp" of any type left by an older build never blocks a write.
//
// This lives in the platform layer because it is the operating system's
// file interface and knows nothing of what the bytes mean; it is compiled
// into tarvix_engine_core (as the data folder is) so that every module,
// content loading included, can use it without linking SDL.
// Thread-safe: no state but the thread's own in-memory data folder
// (engine/platform/data_folder.h), which both honour.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

enum class FileFault {
  None,        // read whole
  Missing,     // nothing at the path (ENOENT)
  Permission,  // EACCES, EPERM
  Io,          // a read or open error of the device (EIO and the rest)
  NotRegular,  // a directory, FIFO, socket or device
  TooLarge,    // more than the caller's bound
  Link,        // a symbolic link at the last name
};

struct FileRead {
  FileFault fault = FileFault::None;
  std::vector<std::uint8_t> bytes;  // the whole file when Ok()
  std::string reason;               // for the log when not Ok(): "permission denied", "a FIFO, not a regular file"

  bool Ok() const { return fault == FileFault::None; }
  bool Missing() const { return fault == FileFault::Missing; }
  // There but not read: whoever asked must not write over it.
  bool Unreadable() const { return !Ok() && !Missing(); }
  std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

enum class Links { Refuse, Follow };

// The whole regular file at `path`, of at most `maxBytes` bytes (see above).
// `links` = Follow lets a link at the last name through to its target (whose
// type is still checked); the data folder always refuses them.
FileRead ReadFile(const std::string& path, std::size_t maxBytes, Links links = Links::Refuse);

// Replaces `path` with `bytes` (see above). False, with the reason in
// `error` ("cannot flush its temporary file: No space left on device"; the
// caller names the path), when nothing was replaced.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
inline bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* error = nullptr) {
  return WriteFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

// A file this run writes from start to end at a path someone named (a
// screenshot, a record of the input): created or truncated, every write
// checked through the close, since a full disk or a network file system may
// report its failure only there. The first failure is kept as "PATH: reason"
// and later writes are dropped, so a file that went wrong is reported once
// and never passes for a good one. No temporary file and no rename: the
// path may be a device or a pipe the caller chose. Single-threaded.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with Error() set when the file cannot be created.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // False once this or any earlier write failed.
  bool Write(std::string_view bytes);
  // Closes; false with Error() set when this or any earlier step failed. Idempotent.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what, int err);
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

// Writes `bytes` to `path` through an OutputFile; false with "PATH: reason"
// in `error` when any step failed.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Adds `bytes` at the end of the regular file at `path`, made (mode 0600) if
// missing. Opened as ReadFile opens (no blocking: a FIFO without a reader
// would hold the open for ever; no link at the last name), refused unless
// the open descriptor is a regular file, the close checked. False, with the
// reason in `error`, when the bytes were not all written.
bool AppendToFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
inline bool AppendToFile(const std::string& path, std::string_view text, std::string* error = nullptr) {
  return AppendToFile(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

// "a FIFO", "a directory", ... for an st_mode; "a regular file" for one.
std::string FileKindName(unsigned mode);

}  // namespace engine::platform
