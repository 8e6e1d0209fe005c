/*
 * Turns the fields and calls of a sound component into commands for one mixer voice, sent through
 * the AudioSystem. The system is looked up and a voice acquired on the first successful play; the
 * source then keeps that voice through stops and replays until it is destroyed. The sent* members
 * mirror what the mixer was last told, so Sync sends only differences, whether a setter or a
 * direct field write caused them.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioSource::AudioSource() = default;

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  // Content's "clip" is bound to the path string, not the clip pointer; PlayDelayed resolves it
  // later.
  t.Field("clip", &AudioSource::clipPath)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("pitch", &AudioSource::pitch)
      .Field("volume", &AudioSource::volume);
}

void RegisterAudioComponents(Registry& registry) { registry.Register<AudioSource>("AudioSource", ComponentRole::Scenery); }

AudioSource::~AudioSource() { ReleaseVoice(); }

// Resetting voice_ makes a second call harmless, which matters because both OnDestroy and the
// destructor come here.
void AudioSource::ReleaseVoice() {
  if (system_ != nullptr && voice_ >= 0) system_->ReleaseVoice(voice_);
  voice_ = -1;
  playedClip_ = nullptr;
}

bool AudioSource::CanPlay() const {
  if (!Enabled()) return false;
  for (const GameObject* o = &GetGameObject(); o != nullptr; o = o->Parent()) {
    if (!o->ActiveSelf()) return false;
  }
  return true;
}

void AudioSource::Sanitize() {
  // NaN must not stay in the field: it compares unequal to everything, so Sync would send a pitch
  // command every time.
  if (!std::isfinite(pitch)) {
    log::Error("AudioSource on {}: pitch {} is not a number; kept {}", GetGameObject().Path(), pitch, sentPitch_);
    pitch = sentPitch_;
  }
  pitch = std::clamp(pitch, 0.0f, AudioSystem::kMaxPitch);
  volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : sentVolume_;
}

void AudioSource::SetClip(AudioClipPtr newClip) {
  clip = std::move(newClip);
  Sync();
}
void AudioSource::SetLoop(bool on) {
  loop = on;
  Sync();
}
void AudioSource::SetMute(bool on) {
  mute = on;
  Sync();
}
void AudioSource::SetPitch(float rate) {
  pitch = rate;
  Sync();
}
void AudioSource::SetVolume(float gain) {
  volume = gain;
  Sync();
}

void AudioSource::Sync() {
  Sanitize();
  // Without a voice there is nobody to tell. Play sends the current fields along with its own
  // command.
  if (system_ == nullptr || voice_ < 0) {
    sentLoop_ = loop, sentMute_ = mute, sentPitch_ = pitch, sentVolume_ = volume;
    return;
  }
  // Only a play in progress is cut. Stop clears playedClip_, so swapping clips on a stopped source
  // sends nothing.
  if (playedClip_ != nullptr && clip.get() != playedClip_) {
    Stop();
    playedClip_ = nullptr;
  }
  if (loop != sentLoop_) system_->SendValue(voice_, MixerCommand::Kind::SetLoop, *this);
  if (mute != sentMute_) system_->SendValue(voice_, MixerCommand::Kind::SetMute, *this);
  if (pitch != sentPitch_) system_->SendValue(voice_, MixerCommand::Kind::SetPitch, *this);
  if (volume != sentVolume_) system_->SendValue(voice_, MixerCommand::Kind::SetVolume, *this);
  sentLoop_ = loop, sentMute_ = mute, sentPitch_ = pitch, sentVolume_ = volume;
}

void AudioSource::Play() { PlayDelayed(0.0f); }

void AudioSource::PlayDelayed(float seconds) {
  if (!std::isfinite(seconds)) {
    log::Error("AudioSource on {}: a delay of {} seconds is not a number; nothing plays", GetGameObject().Path(),
               seconds);
    return;
  }
  if (!CanPlay()) {
    log::Warning("AudioSource on {} cannot play: it is disabled or its object is inactive", GetGameObject().Path());
    return;
  }
  if (system_ == nullptr) system_ = &GetLoop().System<AudioSystem>();
  if (!clip && !clipPath.empty()) clip = system_->Clips().Get(clipPath);  // a failure is logged by the cache
  if (!clip) {
    if (clipPath.empty()) log::Warning("AudioSource on {} has no clip to play", GetGameObject().Path());
    return;
  }
  // Stop does not return the voice, so every source that has played occupies one until it is
  // destroyed.
  if (voice_ < 0) {
    voice_ = system_->AcquireVoice(*this);
    if (voice_ < 0) {
      log::Warning("AudioSource on {}: all {} voices are in use; '{}' is not played", GetGameObject().Path(),
                   system_->GetMixer().VoiceCount(), clip->Name());
      return;
    }
  }
  // StartPlay copies the fields as they stand, so they are cleaned first; recording them as sent
  // keeps the next Sync from repeating them.
  Sanitize();
  sentLoop_ = loop, sentMute_ = mute, sentPitch_ = pitch, sentVolume_ = volume;
  playedClip_ = clip.get();
  // A negative delay such as -0.5 becomes 0 and starts at once.
  system_->StartPlay(voice_, *this, std::max(0.0, static_cast<double>(seconds)));
}

void AudioSource::Stop() {
  if (system_ == nullptr || voice_ < 0) return;
  system_->StopPlay(voice_);
  playedClip_ = nullptr;
}

bool AudioSource::IsPlaying() const { return system_ != nullptr && voice_ >= 0 && system_->IsPlaying(voice_); }

float AudioSource::Time() const {
  return system_ != nullptr && voice_ >= 0 ? static_cast<float>(system_->PlaybackTime(voice_)) : 0.0f;
}

// The voice is kept, so playing again after re-enabling cannot fail for lack of one.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { ReleaseVoice(); }

}  // namespace engine
