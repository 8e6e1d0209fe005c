#pragma once
// AudioSource: a component that plays one clip at a time.
//
// Set the fields, then Play, PlayDelayed or Stop. A new play cuts whatever
// the source was playing or waiting to play. Changes take effect at once, in
// the next block the mixer renders: pitch speeds up or slows down the clip
// from where it is, mute silences it without stopping it (so unmuting midway
// is heard from where the clip has got to), and the loop flag decides at the
// clip's end whether it wraps. Assigning another clip while one plays stops
// the source; the next Play uses the new clip. The fields may also be written
// directly (as content loading does); the audio system picks such writes up
// at the end of the frame.
//
// Lifecycle: a source can play while it is enabled and its object is not
// deactivated (also during its object's activation, before its own OnCreate,
// so an installer can start music in its creation hook). Disabling it or
// deactivating its object stops it; destroying it frees its voice.
//
// In content: "AudioSource" with the fields "clip" (a content path), "loop",
// "mute", "pitch" and "volume" (RegisterAudioComponents).

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSystem;
template <class T>
class TypeBuilder;

class AudioSource : public Component {
 public:
  AudioClipPtr clip;    // what Play plays
  // A WAV file under the content folder ("sounds/shot.wav"), as templates name
  // the clip; loaded through the audio system's cache on the first Play when
  // `clip` is empty.
  std::string clipPath;
  bool loop = false;    // wrap at the clip's end instead of stopping
  bool mute = false;    // play on silently
  float pitch = 1.0f;   // playback rate: 1 normal, 2 an octave up and twice as fast; 0 to 4
  float volume = 1.0f;  // gain, 0 to 1

  AudioSource();
  ~AudioSource() override;

  void SetClip(AudioClipPtr newClip);
  void SetLoop(bool on);
  void SetMute(bool on);
  void SetPitch(float rate);    // non-finite values are refused; others clamped to 0..4
  void SetVolume(float gain);   // clamped to 0..1

  // Plays the clip from its start now.
  void Play();
  // Plays the clip from its start after `seconds` of device time (0 or less: now).
  void PlayDelayed(float seconds);
  void Stop();

  // True from Play until the clip ends (a looping clip never ends) or Stop;
  // also while waiting for a delayed start and while muted.
  bool IsPlaying() const;
  // Seconds into the clip (wrapping while it loops); 0 when not sounding.
  float Time() const;

  static void Describe(TypeBuilder<AudioSource>& t);

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;

  bool CanPlay() const;
  void Sanitize();
  // Sends fields that changed since they were last sent.
  void Sync();
  void ReleaseVoice();

  AudioSystem* system_ = nullptr;
  int voice_ = -1;
  const AudioClip* playedClip_ = nullptr;  // the clip of the play in progress
  bool sentLoop_ = false;
  bool sentMute_ = false;
  float sentPitch_ = 1.0f;
  float sentVolume_ = 1.0f;
};

}  // namespace engine
