/*
 * Reads, replaces and appends to whole files through POSIX calls, and turns each failure into a
 * short reason. Reads and atomic replacements try the in-memory folder first and touch the disk
 * only when it does not apply; the other writers go straight to the path. The local helpers share
 * the work: a descriptor that closes itself on every return, a loop that finishes partial writes,
 * and the translation of errno, which must happen before another system call can change it.
 * OutputFile instead keeps its first error as state, so the close can report on all the steps
 * before it.
 */
#include "engine/platform/file_access.h"

#include "engine/platform/data_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace engine::platform {
namespace {

FileRead Fault(FileFault fault, std::string reason) {
  FileRead result;
  result.fault = fault;
  result.reason = std::move(reason);
  return result;
}

// Missing tells a caller that it may start a fresh file, so an error not listed here falls to Io,
// never to Missing.
FileRead FromErrno(int error) {
  switch (error) {
    case ENOENT: return Fault(FileFault::Missing, "no such file");
    case EACCES:
    case EPERM: return Fault(FileFault::Permission, "permission denied");
    // O_NOFOLLOW makes open fail this way on a link at the last name; a ring of links ends here
    // too, even when links are followed.
    case ELOOP: return Fault(FileFault::Link, "a symbolic link, which is not followed");
    // Nothing can be at a path through a file: as good as missing.
    case ENOTDIR: return Fault(FileFault::Missing, "a part of its path is not a folder");
    case EISDIR: return Fault(FileFault::NotRegular, "a directory, not a regular file");
    // A socket, or a device with nothing behind it, refuses the open itself.
    case ENXIO:
    case ENODEV: return Fault(FileFault::NotRegular, "a socket or a device, not a regular file");
    default: return Fault(FileFault::Io, std::strerror(error));
  }
}

// Owns one descriptor, so early returns need no cleanup. Copying is deleted because two owners
// would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; false (errno set) when the close reports an error.
  bool Close() {
    const int fd = fd_;
    // Given up before the close, even one that fails: the system may reuse the number at once, and
    // the destructor must not close another file's descriptor.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool Fail(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return false;
}

// One write may take only part of the bytes: if 4 of 10 are taken, the next call starts at offset
// 4 with 6 left. After false, errno still holds the cause for SystemError.
bool WriteFully(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string FileKindName(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFLNK: return "a symbolic link";
    default: return "not a regular file";
  }
}

FileRead ReadFile(const std::string& path, std::size_t maxBytes, Links links) {
  // In-memory files obey the same bound and report the same faults as files on disk; the caller
  // gets a copy of the bytes.
  if (DataFolderInMemory() && path.starts_with(kInMemoryFolder)) {
    const std::vector<std::uint8_t>* kept = memory_files::Find(path);
    if (kept == nullptr) return Fault(FileFault::Missing, "no such file");
    if (kept->size() > maxBytes) return Fault(FileFault::TooLarge, "too large (more than " + std::to_string(maxBytes) + " bytes)");
    FileRead result;
    result.bytes = *kept;
    return result;
  }
  // O_NOCTTY keeps a terminal at this path from becoming the process's controlling terminal.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  Descriptor fd(::open(path.c_str(), flags));
  if (fd.Get() < 0) return FromErrno(errno);

  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return FromErrno(errno);
  if (!S_ISREG(info.st_mode)) return Fault(FileFault::NotRegular, FileKindName(info.st_mode) + ", not a regular file");
  const auto tooLarge = [&] {
    return Fault(FileFault::TooLarge, "too large (more than " + std::to_string(maxBytes) + " bytes)");
  };
  // Refused before any memory is set aside for the contents; the sign is tested first because the
  // cast would turn a negative size into a huge one.
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) return tooLarge();

  // One byte past the bound, in case the file grew since fstat (a bound of
  // SIZE_MAX stops one short of it instead of wrapping).
  const std::size_t cap = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
  FileRead result;
  // The spare byte lets a file of unchanged size end without growing the buffer: 10 bytes get a
  // buffer of 11, and once 10 are read the next read returns 0.
  result.bytes.resize(std::min(cap, static_cast<std::size_t>(info.st_size) + 1));
  std::size_t done = 0;
  for (;;) {
    // A full buffer means the file is longer than fstat said. With a bound of 10 the buffer stops
    // at 11, so filling it proves the excess; otherwise it grows, for example from 1 to 66 to 196
    // bytes.
    if (done == result.bytes.size()) {
      if (done > maxBytes || done == cap) return tooLarge();
      result.bytes.resize(std::min(cap, done * 2 + 64));
    }
    const ssize_t n = ::read(fd.Get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > maxBytes) return tooLarge();
  result.bytes.resize(done);
  return result;
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
  // When Store returns false, the write goes on to the disk.
  if (DataFolderInMemory() && memory_files::Store(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) {
    return true;
  }
  // mkostemp creates the file with O_CREAT | O_EXCL, mode 0600, under a fresh
  // name: nothing already at that name, a link or a FIFO, is ever opened.
  std::string temp = path + ".tmp-XXXXXX";
  // The chosen name replaces the X's inside temp itself, so the rename and the unlink below act on
  // the file really created.
  Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.Get() < 0) return Fail(error, SystemError("cannot create a temporary file next to it"));

  std::string why;
  // The flush must come before the rename, or a power cut could leave the final name on a file
  // whose data never reached the disk.
  if (!WriteFully(fd.Get(), bytes)) {
    why = SystemError("cannot write its temporary file");
  } else if (::fsync(fd.Get()) != 0) {
    why = SystemError("cannot flush its temporary file");
  }
  // Close stands first in the test so that it runs after a failed write too; its own error counts
  // only when nothing failed earlier.
  if (!fd.Close() && why.empty()) why = SystemError("cannot close its temporary file");
  if (why.empty() && ::rename(temp.c_str(), path.c_str()) != 0) why = SystemError("cannot rename its temporary file over it");
  if (!why.empty()) {
    ::unlink(temp.c_str());
    return Fail(error, why);
  }
  // The new file is in place either way, so a folder that cannot be synced
  // (some file systems refuse) does not fail the write.
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare name such as "save.dat" has an empty parent path, which open would reject.
  if (folder.empty()) folder = ".";
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Fail(const char* what, int err) {
  // Only the first failure is recorded, since later ones are often just its consequences.
  if (error_.empty()) error_ = path_ + ": " + what + (err != 0 ? std::string(": ") + std::strerror(err) : std::string());
  return false;
}

bool OutputFile::Open(const std::string& path) {
  Close();
  path_ = path;
  error_.clear();
  // Non-blocking: a FIFO with no reader is refused at once instead of
  // waiting for ever; the descriptor is made blocking again for the writes.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd_ < 0) return Fail("cannot create the file", errno);
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  // Without an open file this returns false and leaves Error() as it was.
  if (fd_ < 0 || !error_.empty()) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing is reported as EIO, so the loop cannot spin on it.
    if (n <= 0) return Fail("cannot write", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::Close() {
  // A repeated call gives the same verdict as the first without closing anything again.
  if (fd_ < 0) return error_.empty();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("cannot finish writing", errno);
  return error_.empty();
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
  OutputFile file;
  // The chain stops at the first failed step; the destructor then closes the file, after the error
  // has been copied out.
  const bool ok = file.Open(path) &&
                  file.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) && file.Close();
  if (!ok && error != nullptr) *error = file.Error();
  return ok;
}

bool AppendToFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
  // O_APPEND places each write at the file's current end, wherever other writers have moved it.
  Descriptor fd(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
  if (fd.Get() < 0) return Fail(error, FromErrno(errno).reason);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Fail(error, SystemError("cannot inspect it"));
  if (!S_ISREG(info.st_mode)) return Fail(error, FileKindName(info.st_mode) + ", not a regular file");
  // Bytes added before a failure stay in the file; nothing is rolled back.
  if (!WriteFully(fd.Get(), bytes)) return Fail(error, SystemError("cannot write"));
  if (!fd.Close()) return Fail(error, SystemError("cannot close"));
  return true;
}

}  // namespace engine::platform
