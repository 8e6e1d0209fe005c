#pragma once
// AudioSystem: the loop's audio module. It owns the mixer, the device that
// plays it, and the main thread's view of every voice; AudioSource components
// talk to it and nothing else does.
//
// Who owns what:
//   - The system owns the Mixer and one AudioDevice. Made by
//     loop.System<AudioSystem>() it starts on a NullAudioDevice that records
//     every play; the app opens the SDL device for a window run with Open().
//     Replace the device with Open, never the system (sources keep a pointer
//     to it); a device that fails to open leaves a silent null device behind,
//     so the game runs on without sound.
//   - Each playing AudioSource holds one voice. The system keeps the clip of
//     every play alive until the mixer has moved past it, so a source may drop
//     or change its clip at any moment.
//
// In the frame: at EndFrame (step 8, after every other system) it sends what
// sources changed by plain field writes, lets the device advance by the
// frame's real delta (the null device mixes that much audio here), then reads
// what the mixer reports and fills the records. Audio runs on real time: the
// time scale does not slow it, and a source's delayed start counts device
// seconds.
//
// Records: with recording on, every Play leaves a PlayRecord: which source,
// which clip, when it was asked for, when its first sample sounded and when it
// ended (and why), and each change of mute, pitch and volume while it played,
// with device times and the frames in which the system saw them. On the null
// device the block mixed at the end of frame k covers device time
// [(k-1) d, k d) for a fixed frame delta d, so "started at frame 31" and
// "started at 0.5 s" are the same fact.

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/loop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioDevice;
class AudioSource;
class Registry;

// Registers AudioSource with the component registry.
void RegisterAudioComponents(Registry& registry);

struct PlaySpan {
  double time = 0;          // device seconds from which this state held
  std::uint64_t frame = 0;  // the frame in which the system saw it
  bool muted = false;
  float pitch = 1;
  float volume = 1;
};

struct PlayRecord {
  std::string source;             // path of the source's object
  std::string clip;               // clip name
  double clipLength = 0;          // seconds
  bool loop = false;              // loop flag when asked for
  double delay = 0;               // seconds asked for
  std::uint64_t requestFrame = 0; // frame of the Play call

  bool started = false;           // its first sample sounded
  double startTime = 0;
  std::uint64_t startFrame = 0;

  bool ended = false;
  double endTime = 0;
  std::uint64_t endFrame = 0;
  PlayEnd end = PlayEnd::Finished;

  // The state at the start, then one entry per change while it played.
  std::vector<PlaySpan> spans;

  bool StartedMuted() const { return !spans.empty() && spans.front().muted; }
  float StartPitch() const { return spans.empty() ? 1.0f : spans.front().pitch; }
  // The state in force at device time t (the first span before the start).
  const PlaySpan* SpanAt(double t) const;
  // True if some stretch of the play was neither muted nor at volume 0.
  bool Audible() const;
};

class AudioSystem final : public LoopSystem {
 public:
  static constexpr int kDefaultVoices = 256;
  static constexpr float kMaxPitch = 4.0f;

  AudioSystem();  // a recording NullAudioDevice
  explicit AudioSystem(std::unique_ptr<AudioDevice> device, int voices = kDefaultVoices);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  int Order() const override { return 1000; }
  void EndFrame() override;

  // Closes the current device and opens `device`. On failure logs a warning,
  // opens a silent null device in its place and returns false.
  bool Open(std::unique_ptr<AudioDevice> device);
  // The same, giving the device's reason in `error` on failure.
  bool Open(std::unique_ptr<AudioDevice> device, std::string& error);
  // Ends the device's capture of its output (see AudioDevice::FinishCapture).
  bool FinishCapture(std::string& error);
  AudioDevice& Device() const { return *device_; }
  template <class D>
  D* DeviceAs() const {
    return dynamic_cast<D*>(device_.get());
  }
  int SampleRate() const { return mixer_.SampleRate(); }
  double DeviceTime() const { return mixer_.Time(); }  // seconds mixed so far
  void SetMasterVolume(float volume);                  // 0 to 1

  // Clips by content path, shared by every source ("sounds/shot.wav"). The
  // folder is the content folder of the data module unless set.
  AudioClipCache& Clips() { return clips_; }
  void SetContentFolder(std::filesystem::path folder) { clips_ = AudioClipCache(std::move(folder)); }

  bool Recording() const { return recording_; }
  void SetRecording(bool on) { recording_ = on; }
  const std::vector<PlayRecord>& Records() const { return records_; }
  std::vector<const PlayRecord*> RecordsOf(std::string_view clip) const;
  void ClearRecords();

  // Reads the mixer's reports now and frees clips it has let go of; EndFrame
  // does this every frame.
  void Update();
  int VoicesInUse() const { return voicesInUse_; }
  Mixer& GetMixer() { return mixer_; }

 private:
  friend class AudioSource;

  struct Slot {
    AudioSource* owner = nullptr;
    std::uint32_t seq = 0;       // the last command sent
    std::uint32_t stateSeq = 0;  // the last Play or Stop
    bool expectPlaying = false;  // what that command leaves
    AudioClipPtr clip;           // the clip of the current play
  };
  struct Retired {
    std::uint32_t voice;
    std::uint32_t seq;  // free once the voice has applied this command
    AudioClipPtr clip;
  };

  int AcquireVoice(AudioSource& owner);
  void ReleaseVoice(int voice);
  void StartPlay(int voice, const AudioSource& source, double delay);
  void StopPlay(int voice);
  void SendValue(int voice, MixerCommand::Kind kind, const AudioSource& source);
  bool IsPlaying(int voice) const;
  double PlaybackTime(int voice) const;
  void Send(int voice, MixerCommand command);
  void Retire(int voice, std::uint32_t seq);

  Mixer mixer_;
  std::unique_ptr<AudioDevice> device_;
  AudioClipCache clips_;
  std::vector<Slot> slots_;
  std::vector<int> freeVoices_;
  std::vector<Retired> retired_;
  int voicesInUse_ = 0;
  std::size_t ownedEnd_ = 0;  // one past the highest slot ever given an owner
  bool recording_ = false;
  std::vector<PlayRecord> records_;
  std::unordered_map<std::uint64_t, std::size_t> openRecords_;  // (voice, play seq) -> record
  std::uint64_t droppedReported_ = 0;
};

}  // namespace engine
