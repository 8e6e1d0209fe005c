#pragma once
// WavStream: writes interleaved float stereo as a 16-bit PCM WAV file while
// it is being mixed (the devices' capture of their output).
//
// Every write is checked: the first failure (the file cannot be opened, a
// short write, a failed seek, flush or close, a file past the format's 4 GiB)
// is kept as "PATH: reason" and later writes are dropped, so a capture that
// went wrong is reported once, when the caller asks, and never silently
// passes for a good one. The header's sizes are rewritten on Finish; a file
// that was never finished still plays up to its last whole block (its header
// claims no data). Single-threaded: the owner writes from one thread.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace engine {

class WavStream {
 public:
  WavStream() = default;
  ~WavStream();
  WavStream(const WavStream&) = delete;
  WavStream& operator=(const WavStream&) = delete;

  // Creates (truncates) `path` and writes a header. False with Error() set.
  bool Open(const std::string& path, int sampleRate, int channels);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends samples, clamped to [-1, 1]. False once any write has failed.
  bool Write(std::span<const float> interleaved);
  // Rewrites the header with the final sizes and closes. False with Error()
  // set when this or any earlier write failed. Idempotent.
  bool Finish();

  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  std::uint64_t Frames() const { return frames_; }

 private:
  bool Fail(const char* what, int err);
  bool WriteHeader();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  int sampleRate_ = 0;
  int channels_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace engine
