#pragma once
// AudioClip: an immutable block of PCM samples with its sample rate.
//
// Samples are 32-bit floats, interleaved, mono or stereo, nominally in
// [-1, 1]. A clip never changes once made, so the mixer on the audio thread
// reads it without locks; it is shared through AudioClipPtr, and the audio
// system keeps every clip alive until the mixer has let go of it (a source may
// drop its clip while the audio thread is still reading it).
//
// Clips come from WAV files (LoadWav, DecodeWav) or from samples made in code
// (AudioClip::FromSamples, the synthesiser). A broken or unsupported file is
// refused with a message that names the file and what is wrong; nothing is
// thrown across the loader and nothing half-made is returned.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  static constexpr int kMinSampleRate = 1000;    // Hz
  static constexpr int kMaxSampleRate = 384000;  // Hz

  // A clip over `interleaved` samples with `channels` (1 or 2) at `sampleRate`
  // Hz. Non-finite samples become 0. Throws std::invalid_argument for a bad
  // channel count or rate, an empty buffer or one that is not whole frames.
  static AudioClipPtr FromSamples(std::string name, std::vector<float> interleaved, int channels, int sampleRate);

  const std::string& Name() const { return name_; }
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }
  std::size_t Frames() const { return frames_; }           // samples per channel
  double Length() const { return static_cast<double>(frames_) / sampleRate_; }  // seconds
  const std::vector<float>& Samples() const { return samples_; }  // interleaved

  // Private constructor by tag; use FromSamples.
  struct Token {
    explicit Token() = default;
  };
  AudioClip(Token, std::string name, std::vector<float> samples, int channels, int sampleRate);

 private:
  std::string name_;
  std::vector<float> samples_;
  std::size_t frames_;
  int channels_;
  int sampleRate_;
};

// The outcome of a load: a clip, or the reason there is none.
struct ClipLoad {
  AudioClipPtr clip;
  std::string error;  // empty on success
  explicit operator bool() const { return clip != nullptr; }
};

// Reads a RIFF/WAVE file: integer PCM of 8, 16, 24 or 32 bits, or 32/64-bit
// float, mono or stereo (plain or extensible format header). The clip is
// named after the file's stem.
ClipLoad LoadWav(const std::filesystem::path& path);
// The same over bytes in memory; `name` names the clip and the messages.
ClipLoad DecodeWav(std::span<const std::uint8_t> bytes, std::string_view name);

enum class WavEncoding { Pcm16, Float32 };

// Writes interleaved samples as a WAV file (16-bit samples are clamped to
// [-1, 1] and rounded). Writes beside the target and renames over it, so a
// failed write leaves an old file intact. Returns an empty string or the error.
std::string WriteWav(const std::filesystem::path& path, std::span<const float> interleaved, int channels,
                     int sampleRate, WavEncoding encoding = WavEncoding::Pcm16);
std::string WriteWav(const std::filesystem::path& path, const AudioClip& clip,
                     WavEncoding encoding = WavEncoding::Pcm16);

// Clips loaded once by path and shared. A content path is relative to the
// cache's folder and may not leave it (no absolute paths, no "..").
// Main thread only.
class AudioClipCache {
 public:
  explicit AudioClipCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The clip at `relativePath` under the folder, loaded on first use. A
  // failure is logged once per path as an error and gives nullptr.
  AudioClipPtr Get(std::string_view relativePath);
  // The same, with the reason on failure.
  ClipLoad Load(std::string_view relativePath);
  void Clear() { clips_.clear(); }

 private:
  std::filesystem::path folder_;
  std::unordered_map<std::string, ClipLoad> clips_;
};

}  // namespace engine
