#pragma once
// Mixer: the voices that the audio device pulls samples from.
//
// Two threads meet here. The main thread (the audio system) sends commands
// through a lock-free queue and reads what each voice published; the audio
// thread (the device's callback, or the main thread itself for the null
// device) applies the commands at the start of each block and mixes. Render
// never allocates and never takes a lock; everything it touches was sized at
// construction.
//
// Each voice plays one clip at a time. It resamples with linear interpolation
// by step = pitch x clip rate / device rate, so pitch and clip rates other than
// the device's play at the right speed; a muted voice moves on without being
// mixed, so unmuting it is heard from where it has got to. The sum goes
// through the master volume and a soft limiter that leaves quiet mixes
// untouched and bends loud ones smoothly under full scale instead of
// wrapping or hard-clipping them. Skip advances every voice as Render does
// but sums nothing, for a device that nobody listens to.
//
// Clip lifetime is the caller's duty: a command carries a raw clip pointer,
// and the clip must stay alive until the voice has applied a later command
// (AppliedSeq says how far it has got).

#include "engine/audio/spsc_ring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioClip;

enum class PlayEnd : std::uint8_t {
  Finished,  // a one-shot reached the end of its clip
  Stopped,   // Stop
  Cut,       // a new play on the same voice
  Released,  // the source went away (destroyed)
};

struct MixerCommand {
  enum class Kind : std::uint8_t { Play, Stop, SetMute, SetPitch, SetVolume, SetLoop, Release };
  Kind kind = Kind::Stop;
  bool mute = false;
  bool loop = false;
  std::uint32_t voice = 0;
  std::uint32_t seq = 0;              // rises by one per command to the voice
  const AudioClip* clip = nullptr;    // Play
  double delay = 0;                   // Play: seconds before the first sample
  float pitch = 1;                    // Play, SetPitch
  float volume = 1;                   // Play, SetVolume
};

struct MixerEvent {
  enum class Kind : std::uint8_t { Started, Changed, Ended };
  Kind kind = Kind::Started;
  PlayEnd end = PlayEnd::Finished;    // Ended
  bool muted = false;                 // Started, Changed: the voice's state from then on
  std::uint32_t voice = 0;
  std::uint32_t playSeq = 0;          // the seq of the Play command this event belongs to
  double time = 0;                    // device seconds
  float pitch = 1;
  float volume = 1;
};

struct VoiceStatus {
  enum class State : std::uint8_t { Idle, Waiting, Playing };
  std::uint32_t appliedSeq = 0;  // the last command the voice has applied
  State state = State::Idle;
  double position = 0;           // in clip frames
};

class Mixer {
 public:
  static constexpr int kChannels = 2;  // output is interleaved stereo

  explicit Mixer(int voices = 256, std::size_t queueCapacity = 8192, int sampleRate = 48000);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int VoiceCount() const { return static_cast<int>(voices_.size()); }

  // Only while nothing renders (the device is closed or its callback locked
  // out). Voices keep playing at the same speed and delays keep their seconds.
  void SetSampleRate(int sampleRate);
  int SampleRate() const { return sampleRate_; }

  // ---- main thread
  // False when the queue is full: drain it (Device::Drain) and push again.
  bool Push(const MixerCommand& command) { return commands_.Push(command); }
  bool PopEvent(MixerEvent& out) { return events_.Pop(out); }
  VoiceStatus Status(std::uint32_t voice) const;
  // 0 to 1; applies from the next block.
  void SetMasterVolume(float volume) { master_.store(volume, std::memory_order_relaxed); }
  // Device seconds rendered so far.
  double Time() const { return renderedTime_.load(std::memory_order_acquire); }
  // Events lost because the main thread did not drain them in time.
  std::uint64_t DroppedEvents() const { return dropped_.load(std::memory_order_relaxed); }

  // ---- audio thread (or whoever holds the device's lock)
  // Applies queued commands, then mixes `frames` stereo frames into `out`
  // (overwriting it).
  void Render(float* out, int frames);
  // Everything Render does except the sound: applies queued commands, then
  // moves every voice on by `frames` exactly as Render would (the same
  // positions, loops, delays, ends, events and published statuses) without
  // reading a sample. For a device that nobody listens to.
  void Skip(int frames);
  // Applies queued commands now, at the current device time.
  void ApplyCommands();

 private:
  struct Voice {
    const AudioClip* clip = nullptr;
    const float* data = nullptr;
    double frames = 0;
    double position = 0;
    double step = 1;
    std::uint64_t startAt = 0;  // device frame of the first sample while waiting
    float pitch = 1;
    float volume = 1;
    std::uint32_t playSeq = 0;
    std::uint32_t seq = 0;
    int clipChannels = 1;
    VoiceStatus::State state = VoiceStatus::State::Idle;
    bool mute = false;
    bool loop = false;
  };
  struct Published {
    std::atomic<std::uint32_t> seq{0};
    std::atomic<std::uint8_t> state{0};
    std::atomic<double> position{0};
  };

  void Apply(const MixerCommand& c);
  void End(Voice& v, std::uint32_t index, PlayEnd why, std::uint64_t frame);
  void Emit(MixerEvent::Kind kind, const Voice& v, std::uint32_t index, std::uint64_t frame, PlayEnd end = PlayEnd::Finished);
  // Mixes voice v into out[begin, frames); returns the frame where a one-shot
  // ended, or -1 when it plays on.
  int MixVoice(Voice& v, float* out, int begin, int frames);
  // A muted voice's move over [begin, frames), in one step.
  int SkipVoice(Voice& v, int begin, int frames);
  // An audible voice's move without its samples: the same walk as MixVoice.
  int PassVoice(Voice& v, int begin, int frames);
  int WalkVoice(Voice& v, int begin, int frames);
  void RenderOrSkip(float* out, int frames);  // out null: Skip
  void UpdateStep(Voice& v) const;
  double FrameToTime(std::uint64_t frame) const;

  std::vector<Voice> voices_;
  std::unique_ptr<Published[]> published_;
  SpscRing<MixerCommand> commands_;
  SpscRing<MixerEvent> events_;
  std::uint32_t activeEnd_ = 0;     // every voice from here on is idle, and published so
  std::uint64_t rendered_ = 0;      // device frames since the last rate change
  double timeBase_ = 0;             // device seconds at the last rate change
  int sampleRate_;
  std::atomic<double> renderedTime_{0};
  std::atomic<float> master_{1};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace engine
