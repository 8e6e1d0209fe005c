#pragma once
// AudioDevice: where the mixer's output goes.
//
// The audio system owns one device at a time and the mixer it feeds. A
// device either pulls blocks on its own thread (SdlAudioDevice, the speakers)
// or is driven by the frames (NullAudioDevice: headless runs and tests, which
// renders each frame's worth of audio at the end of the frame, so everything
// it plays is as repeatable as the frames are).
//
// Lifecycle: Open (the device may change the mixer's sample rate and starts
// pulling), then Advance every frame, Drain when the command queue is full,
// Close (after which the device no longer touches the mixer).

#include "engine/audio/spsc_ring.h"
#include "engine/audio/wav_stream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Mixer;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* Name() const = 0;
  // Starts feeding from `mixer`; false with `error` set when it cannot.
  virtual bool Open(Mixer& mixer, std::string& error) = 0;
  virtual void Close() = 0;
  // Called at the end of every frame with the frame's real seconds.
  virtual void Advance(double /*seconds*/) {}
  // Applies the mixer's queued commands now, with the audio thread held off.
  virtual void Drain() = 0;
  // Whether plays are written to the audio system's records by default.
  virtual bool RecordsPlays() const { return false; }
  // Ends the capture of the output to a WAV file, if one was asked for:
  // false with `error` ("PATH: reason") when any of it failed to write.
  // A device with no capture returns true.
  virtual bool FinishCapture(std::string& /*error*/) { return true; }
};

struct NullAudioSettings {
  int sampleRate = 48000;        // Hz
  bool record = true;            // keep a PlayRecord of every play (the app's headless runs turn it off)
  bool captureInMemory = false;  // keep the mixed output for Captured()
  std::string wavPath;           // when set, the mixed output is written there (16-bit stereo)
};

// A device without hardware. Each frame it renders exactly that frame's
// share of samples (the remainder carries, so no sample is lost or doubled
// over many frames) and, if asked, keeps or writes what it mixed.
class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(NullAudioSettings settings = {});
  ~NullAudioDevice() override;

  const char* Name() const override { return "null"; }
  bool Open(Mixer& mixer, std::string& error) override;
  void Close() override;
  void Advance(double seconds) override;
  void Drain() override;
  bool RecordsPlays() const override { return settings_.record; }
  bool FinishCapture(std::string& error) override;

  // Renders `seconds` of audio now (outside the frame), as Advance does.
  void Render(double seconds) { Advance(seconds); }
  // Interleaved stereo output so far (captureInMemory).
  const std::vector<float>& Captured() const { return captured_; }
  void ClearCaptured() { captured_.clear(); }
  std::uint64_t RenderedFrames() const { return renderedFrames_; }
  const NullAudioSettings& Settings() const { return settings_; }

 private:
  NullAudioSettings settings_;
  Mixer* mixer_ = nullptr;
  std::vector<float> block_;
  std::vector<float> captured_;
  double pending_ = 0;  // seconds not yet rendered
  std::uint64_t renderedFrames_ = 0;
  WavStream wav_;
};

// The sound card through SDL (float stereo; SDL converts to what the
// hardware takes). The mixer runs inside SDL's audio callback. With a WAV
// path the callback also copies what it mixed into a lock-free ring, which
// the main thread empties into the file at each frame's end (the file is
// never touched from the audio thread); a ring that overflowed because
// frames stalled for more than its two seconds makes the capture fail.
class SdlAudioDevice final : public AudioDevice {
 public:
  struct Settings {
    int sampleRate = 48000;  // Hz asked for; the device may give another
    int bufferFrames = 1024; // frames per callback (about 21 ms at 48 kHz)
    std::string wavPath;     // when set, what the speakers play is written there too
  };
  SdlAudioDevice();
  explicit SdlAudioDevice(Settings settings);
  ~SdlAudioDevice() override;

  const char* Name() const override { return "sdl"; }
  bool Open(Mixer& mixer, std::string& error) override;
  void Close() override;
  void Drain() override;
  void Advance(double seconds) override;
  bool FinishCapture(std::string& error) override;

 private:
  static void Callback(void* user, std::uint8_t* stream, int bytes);
  void DrainCapture();

  Settings settings_;
  std::unique_ptr<SpscRing<float>> capture_;
  std::atomic<bool> captureOverflowed_{false};
  std::vector<float> captureBlock_;
  WavStream wav_;
  Mixer* mixer_ = nullptr;
  std::uint32_t device_ = 0;
  bool initialised_ = false;
};

}  // namespace engine
