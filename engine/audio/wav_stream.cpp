/*
 * Streams samples to disk as 16-bit PCM behind a 44-byte header whose sizes are known only at the
 * end. Open writes that header for zero frames, Write converts and appends blocks while counting
 * frames, and Finish seeks back to byte 0 and runs the same WriteHeader with the final count. The
 * error string steers all of it: once set, Write refuses blocks and Finish skips the header
 * rewrite but still closes the file.
 */
#include "engine/audio/wav_stream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {
// The RIFF size fields are 32 bits: the data may not pass 4 GiB less the header.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// Emits the low bytes of v least significant first, whatever the host's byte order, and advances
// the caller's pointer so calls chain: 44100 (0xAC44) in 2 bytes gives 44 AC.
void Put(std::uint8_t*& at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *at++ = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
}  // namespace

WavStream::~WavStream() { Finish(); }

bool WavStream::Fail(const char* what, int err) {
  if (error_.empty()) {
    error_ = path_ + ": " + what;
    if (err != 0) error_ += std::string(" (") + std::strerror(err) + ")";
  }
  return false;
}

bool WavStream::Open(const std::string& path, int sampleRate, int channels) {
  // A recording still open gets its final header here, before the fields it is built from are
  // reset.
  Finish();
  path_ = path;
  error_.clear();
  frames_ = 0;
  sampleRate_ = sampleRate;
  channels_ = channels;
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return Fail("cannot create the file", errno);
  return WriteHeader();
}

bool WavStream::WriteHeader() {
  // Two bytes per sample: 100 stereo frames give 400 data bytes and a RIFF size of 436.
  const std::uint64_t data = frames_ * static_cast<std::uint64_t>(channels_) * 2;
  std::array<std::uint8_t, 44> header{};
  std::uint8_t* at = header.data();
  std::memcpy(at, "RIFF", 4);
  at += 4;
  Put(at, static_cast<std::uint32_t>(36 + data), 4);
  std::memcpy(at, "WAVEfmt ", 8);
  at += 8;
  Put(at, 16, 4);
  Put(at, 1, 2);  // integer PCM
  Put(at, static_cast<std::uint32_t>(channels_), 2);
  Put(at, static_cast<std::uint32_t>(sampleRate_), 4);
  Put(at, static_cast<std::uint32_t>(sampleRate_ * channels_ * 2), 4);
  Put(at, static_cast<std::uint32_t>(channels_ * 2), 2);
  Put(at, 16, 2);
  std::memcpy(at, "data", 4);
  at += 4;
  Put(at, static_cast<std::uint32_t>(data), 4);
  errno = 0;
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) return Fail("cannot write", errno);
  return true;
}

bool WavStream::Write(std::span<const float> interleaved) {
  if (file_ == nullptr || !error_.empty()) return false;
  if (channels_ <= 0 || interleaved.size() % static_cast<std::size_t>(channels_) != 0) {
    return Fail("a block that is not whole frames", 0);
  }
  const std::uint64_t frames = interleaved.size() / static_cast<std::size_t>(channels_);
  if ((frames_ + frames) * static_cast<std::uint64_t>(channels_) * 2 > kMaxDataBytes) {
    return Fail("the recording passed the 4 GiB a WAV file can hold", 0);
  }
  std::vector<std::uint8_t> bytes(interleaved.size() * 2);
  std::uint8_t* at = bytes.data();
  for (const float s : interleaved) {
    // Clamp would let a NaN through to lround, so non-finite samples become silence. Full scale is
    // 32767 both ways: -1 gives -32767, and 0.5 rounds to 16384.
    const float v = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    Put(at, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0f))), 2);
  }
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Fail("cannot write", errno);
  // Counted only after the whole block was accepted, so a short write adds no frames.
  frames_ += frames;
  return true;
}

bool WavStream::Finish() {
  if (file_ == nullptr) return error_.empty();
  if (error_.empty()) {
    errno = 0;
    if (std::fflush(file_) != 0) {
      Fail("cannot write", errno);
    } else if (std::fseek(file_, 0, SEEK_SET) != 0) {
      Fail("cannot rewind to finish the header", errno);
    } else {
      WriteHeader();
    }
  }
  errno = 0;
  // Closing can flush buffered data, so it can fail too; the handle is dead either way and must be
  // cleared.
  if (std::fclose(file_) != 0) Fail("cannot finish writing", errno);
  file_ = nullptr;
  return error_.empty();
}

}  // namespace engine
