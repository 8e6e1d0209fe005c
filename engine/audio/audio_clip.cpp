/*
 * Builds AudioClip objects and moves them in and out of WAV files. File bytes go from LoadWav or
 * DecodeWav into Decode, which finds the chunks, checks the header, turns each sample into a float
 * through Sample and hands the result to FromSamples, where the clip is created. WriteWav runs the
 * other way: it builds the whole file in memory before anything reaches the disk. AudioClipCache
 * sits on top and keeps the outcome of each load by path, so a repeated request does not touch the
 * file again. Loaders report bad input as ClipLoad errors, while FromSamples throws.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/log.h"
#include "engine/platform/file_access.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace engine {

// Divides by `channels`, so a count of zero must be ruled out before this runs; FromSamples does
// that. frames_ is computed from the member samples_, not from the moved-from parameter, which
// works because samples_ is declared ahead of frames_ in the class. Keep that order.
AudioClip::AudioClip(Token, std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      frames_(samples_.size() / static_cast<std::size_t>(channels)),
      channels_(channels),
      sampleRate_(sampleRate) {}

// All checks come before the first change, so a refused call leaves no partial clip. The buffer is
// taken by value, cleaned in place and moved on, so a caller that moves its vector in pays for no
// copy.
AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels, int sampleRate) {
  if (channels != 1 && channels != 2) {
    throw std::invalid_argument(fmt::format("Audio clip '{}': {} channels; only mono and stereo", name, channels));
  }
  if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
    throw std::invalid_argument(fmt::format("Audio clip '{}': sample rate {} Hz is outside {}..{} Hz", name,
                                            sampleRate, kMinSampleRate, kMaxSampleRate));
  }
  // Five samples in stereo leave a remainder of 1 and are refused. With the empty case refused
  // too, a clip made here has at least one frame and a length above zero.
  if (interleaved.empty() || interleaved.size() % static_cast<std::size_t>(channels) != 0) {
    throw std::invalid_argument(
        fmt::format("Audio clip '{}': {} samples are not a whole number of {}-channel frames (at least one)", name,
                    interleaved.size(), channels));
  }
  for (float& s : interleaved) {
    if (!std::isfinite(s)) s = 0.0f;
  }
  // make_shared needs a public constructor. Token's explicit constructor stops a bare {} from
  // being passed in its place, which steers callers to this function and its checks.
  return std::make_shared<const AudioClip>(Token{}, std::move(name), std::move(interleaved), channels, sampleRate);
}

// ---------------------------------------------------------------- WAV reading

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// 536870912 bytes. Only LoadWav applies this limit; DecodeWav takes a buffer that is already in
// memory.
constexpr std::size_t kMaxWavBytes = std::size_t{512} << 20;  // refuses absurd files before reading them

// WAV fields are little-endian and may lie at any address, so they are put together byte by byte
// rather than cast: 0x44 0xAC gives 0xAC44, which is 44100.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

ClipLoad Fail(std::string_view name, std::string_view what) { return {nullptr, fmt::format("{}: {}", name, what)}; }

// Turns one little-endian sample into a float, with integers scaled so that their lowest value
// becomes exactly -1. It checks nothing: the caller must supply enough bytes and a format and size
// that Decode has accepted, since any float size other than 32 is read as 64 bits and any unlisted
// integer size as 32.
float Sample(const std::uint8_t* p, std::uint16_t format, int bits) {
  if (format == kFormatFloat) {
    if (bits == 32) return std::bit_cast<float>(U32(p));
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<float>(std::bit_cast<double>(v));
  }
  switch (bits) {
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return static_cast<std::int16_t>(U16(p)) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that the shift back by 8 extends the sign.
      // Bytes 00 00 80 become 0x80000000, then -8388608, then -1.0; bytes 00 00 40 give 4194304
      // and 0.5.
      std::int32_t v = static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<std::uint32_t>(p[2]) << 24));
      return static_cast<float>(v >> 8) / 8388608.0f;
    }
    // Divided as a double, because a float cannot hold every 32-bit integer; rounding then happens
    // once, in the final cast.
    default: return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
  }
}

}  // namespace

namespace {
// `name` names the messages; `clipName` the clip.
ClipLoad Decode(std::span<const std::uint8_t> bytes, std::string_view name, std::string_view clipName) {
  // The size is tested before the memcmp calls, so an empty span is refused without its pointer
  // being read.
  const std::size_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    return Fail(name, "not a WAV file (no RIFF/WAVE header)");
  }

  const std::uint8_t* fmtChunk = nullptr;
  std::uint32_t fmtSize = 0;
  const std::uint8_t* data = nullptr;
  std::uint32_t dataSize = 0;
  // Chunks follow one another, each padded to an even size. The RIFF size in
  // the header is often wrong in the wild, so the file's own length rules.
  for (std::size_t at = 12; at + 8 <= size;) {
    const std::uint32_t chunkSize = U32(b + at + 4);
    const std::size_t body = at + 8;
    // The loop condition ensures body <= size, so the subtraction cannot wrap. Comparing against
    // what remains, instead of adding chunkSize to body, also avoids an overflow from a huge
    // claimed size.
    if (chunkSize > size - body) {
      return Fail(name, fmt::format("the '{}' chunk claims {} bytes but only {} remain (truncated file?)",
                                    std::string_view(reinterpret_cast<const char*>(b + at), 4), chunkSize,
                                    size - body));
    }
    // The first chunk of each kind counts and later ones are ignored. Both are only remembered
    // here, so they may come in either order, and unknown chunks are stepped over.
    if (std::memcmp(b + at, "fmt ", 4) == 0 && fmtChunk == nullptr) {
      fmtChunk = b + body;
      fmtSize = chunkSize;
    } else if (std::memcmp(b + at, "data", 4) == 0 && data == nullptr) {
      data = b + body;
      dataSize = chunkSize;
    }
    // A 5-byte chunk whose body starts at 20 is followed by one pad byte, so the next header is at
    // 26. If the last chunk lacks its pad, `at` ends one past the size and the loop simply stops.
    at = body + chunkSize + (chunkSize & 1u);
  }
  if (fmtChunk == nullptr) return Fail(name, "no 'fmt ' chunk");
  if (fmtSize < 16) return Fail(name, fmt::format("the 'fmt ' chunk is {} bytes, fewer than 16", fmtSize));
  if (data == nullptr) return Fail(name, "no 'data' chunk");

  std::uint16_t format = U16(fmtChunk);
  const int channels = U16(fmtChunk + 2);
  const std::uint32_t rate = U32(fmtChunk + 4);
  const int blockAlign = U16(fmtChunk + 12);
  const int bits = U16(fmtChunk + 14);
  // The sub-format GUID takes bytes 24 to 39, hence the minimum of 40. Its leading two bytes hold
  // an ordinary format tag, so the checks below serve both header kinds.
  if (format == kFormatExtensible) {
    if (fmtSize < 40) return Fail(name, "extensible format header is shorter than 40 bytes");
    format = U16(fmtChunk + 24);  // the first two bytes of the sub-format GUID
  }
  if (format != kFormatPcm && format != kFormatFloat) {
    return Fail(name, fmt::format("unsupported encoding (format tag 0x{:04X}); only integer PCM and float are read",
                                  format));
  }
  if (channels != 1 && channels != 2) {
    return Fail(name, fmt::format("unsupported channel count {}; only mono and stereo are read", channels));
  }
  // Compared while still unsigned, so a rate too large for an int is refused here and the cast at
  // the end cannot turn it negative.
  if (rate < static_cast<std::uint32_t>(AudioClip::kMinSampleRate) ||
      rate > static_cast<std::uint32_t>(AudioClip::kMaxSampleRate)) {
    return Fail(name, fmt::format("sample rate {} Hz is outside {}..{} Hz", rate, AudioClip::kMinSampleRate,
                                  AudioClip::kMaxSampleRate));
  }
  const bool bitsOk = format == kFormatPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                           : (bits == 32 || bits == 64);
  if (!bitsOk) {
    return Fail(name, fmt::format("unsupported sample size: {} bits of {}", bits,
                                  format == kFormatPcm ? "integer PCM" : "float"));
  }
  const int bytesPerSample = bits / 8;
  // Samples are read back to back below, so padded layouts must be refused: 24-bit stereo needs an
  // align of 6, and 8 would fail. The match also proves blockAlign is not zero before it is used
  // as a divisor.
  if (blockAlign != bytesPerSample * channels) {
    return Fail(name, fmt::format("block align {} does not match {} channels of {} bits", blockAlign, channels, bits));
  }
  // With 10 data bytes and an align of 4 this gives 2 frames, and the last 2 bytes are ignored.
  const std::size_t frames = dataSize / static_cast<std::size_t>(blockAlign);  // a partial last frame is dropped
  if (frames == 0) return Fail(name, "the 'data' chunk holds no whole sample frame");

  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = Sample(data + i * static_cast<std::size_t>(bytesPerSample), format, bits);
  }
  // The checks above cover every condition FromSamples throws on, so none of its argument errors
  // can leave the decoder. Non-finite values from float files are zeroed there.
  return {AudioClip::FromSamples(std::string(clipName), std::move(samples), channels, static_cast<int>(rate)), {}};
}
}  // namespace

ClipLoad DecodeWav(std::span<const std::uint8_t> bytes, std::string_view name) { return Decode(bytes, name, name); }

ClipLoad LoadWav(const std::filesystem::path& path) {
  const std::string shown = path.string();
  std::error_code ec;
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (ec) return Fail(shown, fmt::format("cannot read ({})", ec.message()));
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (fileSize > kMaxWavBytes) return Fail(shown, fmt::format("{} bytes is larger than a clip may be", fileSize));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fileSize));
  // A file that shrank after its size was taken gives a short read, which sets the stream's fail
  // state and is reported instead of decoding leftover zeros.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return Fail(shown, "cannot read the file");
  }
  // Messages carry the full path while the clip gets the stem: "sounds/shot.wav" makes a clip
  // named "shot".
  return Decode(bytes, shown, path.stem().string());
}

// ---------------------------------------------------------------- WAV writing

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

std::string WriteWav(const std::filesystem::path& path, std::span<const float> interleaved, int channels,
                     int sampleRate, WavEncoding encoding) {
  if (channels < 1 || channels > 2 || sampleRate <= 0) {
    return fmt::format("{}: cannot write {} channels at {} Hz", path.string(), channels, sampleRate);
  }
  const std::uint32_t bytesPerSample = encoding == WavEncoding::Pcm16 ? 2 : 4;
  const std::uint64_t dataBytes = interleaved.size() * std::uint64_t{bytesPerSample};
  if (dataBytes > 0xFFFFFFF0u) return fmt::format("{}: too long for a WAV file", path.string());

  std::vector<std::uint8_t> out;
  // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the 'fmt ' chunk and 8 for the 'data'
  // chunk's tag and size.
  out.reserve(44 + static_cast<std::size_t>(dataBytes));
  PutTag(out, "RIFF");
  Put32(out, static_cast<std::uint32_t>(36 + dataBytes));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, encoding == WavEncoding::Pcm16 ? kFormatPcm : kFormatFloat);
  Put16(out, static_cast<std::uint32_t>(channels));
  Put32(out, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second, then bytes per frame: 48000 Hz, 16-bit stereo gives 192000 and 4. The second
  // is the block align that Decode verifies on reading.
  Put32(out, static_cast<std::uint32_t>(sampleRate) * static_cast<std::uint32_t>(channels) * bytesPerSample);
  Put16(out, static_cast<std::uint32_t>(channels) * bytesPerSample);
  Put16(out, bytesPerSample * 8);
  PutTag(out, "data");
  Put32(out, static_cast<std::uint32_t>(dataBytes));
  for (float s : interleaved) {
    // Must come before the clamp, which lets NaN through; lround has no defined result for it.
    if (!std::isfinite(s)) s = 0.0f;
    if (encoding == WavEncoding::Pcm16) {
      // Scaling by 32767 keeps +1 within 16 bits, so -32768 is never written. 0.5 becomes 16383.5
      // and rounds away from zero to 16384.
      const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
      Put16(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))));
    } else {
      Put32(out, std::bit_cast<std::uint32_t>(s));
    }
  }

  // A unique temporary file, every write and the close checked, then a
  // rename: a full disk leaves the old file and says why.
  std::string error;
  if (!platform::WriteFileAtomically(path.string(), std::span<const std::uint8_t>(out.data(), out.size()), &error)) {
    return fmt::format("{}: {}", path.string(), error);
  }
  return {};
}

std::string WriteWav(const std::filesystem::path& path, const AudioClip& clip, WavEncoding encoding) {
  return WriteWav(path, clip.Samples(), clip.Channels(), clip.SampleRate(), encoding);
}

// ---------------------------------------------------------------- cache

ClipLoad AudioClipCache::Load(std::string_view relativePath) {
  const std::string key(relativePath);
  // Failures are stored as well, so a bad path returns its first error again without another read
  // or log line, until Clear.
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;

  const std::filesystem::path relative(key);
  ClipLoad load;
  // A root name is tested separately because a Windows path such as "C:a.wav" is not absolute, yet
  // joining it to the folder could discard the folder.
  bool escapes = relative.empty() || relative.is_absolute() || relative.has_root_name();
  // Whole path components are compared: "a/../b.wav" is refused even though it would resolve
  // inside, while "a..b.wav" is allowed.
  for (const auto& part : relative) escapes = escapes || part == "..";
  if (escapes) {
    load.error = fmt::format("{}: a clip path must be relative to the content folder and stay inside it", key);
  } else {
    load = LoadWav(folder_ / relative);
  }
  clips_.emplace(key, load);
  if (!load.clip) log::Error("{}", load.error);
  return load;
}

AudioClipPtr AudioClipCache::Get(std::string_view relativePath) { return Load(relativePath).clip; }

}  // namespace engine
