#pragma once
// The audio service framework: every sound is a value of a sound enumeration
// and every piece of music a value of a music enumeration; each scope (the
// whole run, the hub, the game) has one AudioService keyed by its own pair.
//
// Who owns what:
//   - The service is a component on its scope's audio object. It owns the
//     music source (the AudioSource on its own object, added if the template
//     has none) and two lookup tables, filled once by Initialize from the
//     entries found under `_soundsTransform` and `_musicsTransform`. The
//     tables hold weak handles: the entries belong to their objects.
//   - A Sound entry is a component with its own AudioSource and one or more
//     interchangeable clips (variants). Its timed routines (delayed plays, the
//     variant switching of a looped play) run on the entry itself, so they end
//     when its object is deactivated or destroyed.
//   - A Music entry holds one clip and plays it on the service's music source.
//   - The service follows the music and sound switches of the
//     GameSettingsService: the stored switches are applied at Initialize and
//     every later change arrives through OnMusicSet / OnSoundSet until the
//     service is destroyed. The settings service must outlive the service.
//
// Clips: templates name them by content path ("sounds/catalogue/shot_1.wav"),
// loaded through the audio system's shared clip cache when the entry is
// initialised; code may hand clips over directly (SetVariants, SetClip).
//
// Failures: a value with no registered entry is a configuration error:
// PlaySound, PlaySoundLooped, StopSound, SetSoundPitch and PlayMusic throw
// AudioLookupError naming the value, and nothing plays (inside a frame the
// loop logs it and goes on). Using an entry or the service before Initialize,
// or a Sound without a loadable clip, throws std::logic_error.
//
// Watching: SoundPlayed is raised with the value and whether the entry is
// muted each time an entry starts a clip (a one-shot play when it sounds, so
// a delayed play when its delay has run; a looped play when it is asked for
// and at each change of variant), so a test or the play driver can see what
// is heard without reading the mixer.
//
// Lifecycle: the scope's start-up code runs Initialize once, while the
// service's object is active; entries under inactive objects at that moment
// are not registered. Main thread only.

#include "core/audio/audio_enum.h"
#include "core/runtime/coroutine_extension.h"
#include "core/runtime/initializable.h"
#include "core/settings/game_settings_service.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "engine/time/routine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Core {

// The AudioSource on `owner`'s object, added when there is none (an entry
// and a service require one).
engine::AudioSource& RequireAudioSource(engine::Component& owner);

// ---------------------------------------------------------------------------
// Sound: one sound entry. Lifecycle: Initialize (by its service), then plays;
// a play cuts whatever this entry was playing, other entries overlap freely.

template <class TSoundType>
class Sound : public engine::Component, public IInitializable {
 public:
  template <class Self>
  static void Describe(engine::TypeBuilder<Self>& t) {
    t.Field("_type", &Sound::_type).Field("_variants", &Sound::_variants);
  }

  TSoundType Type() const { return _type; }
  // The number of clips this entry chooses from.
  std::int32_t _variantsCount() const { return static_cast<std::int32_t>(_clips.size()); }
  // Index of the variant chosen last.
  std::int32_t Index() const { return _index; }

  // Code-built entries: the value and the clips (replacing any loaded ones).
  void SetType(TSoundType type) { _type = type; }
  void SetVariants(std::vector<engine::AudioClipPtr> clips) { _clips = std::move(clips); }
  engine::AudioSource* Source() const { return _audioSource.Get(); }
  // Called with the entry's value and its mute flag each time it starts a
  // clip; its service sets this when it registers the entry.
  void SetPlayedListener(std::function<void(TSoundType, bool)> listener) { _onPlayed = std::move(listener); }

  // Takes the entry's audio source and loads the clips named in `_variants`.
  void Initialize() override {
    _audioSource = &RequireAudioSource(*this);
    _waitingRoutines.clear();
    if (!_variants.empty()) {
      auto& clips = GetLoop().template System<engine::AudioSystem>().Clips();
      _clips.clear();
      for (const std::string& path : _variants) {
        if (engine::AudioClipPtr clip = clips.Get(path)) _clips.push_back(std::move(clip));  // failures are logged
      }
    }
    if (_clips.empty()) {
      engine::log::Error("Sound entry {} on {} has no clip it can play", AudioEnumValueName(_type),
                         GetGameObject().Path());
    }
  }

  // Steps `_index` on by a random 1..n-2 (mod n) and makes that variant the
  // source's clip: never the same variant twice in a row, and with three
  // variants a fixed rotation 1, 2, 0, 1, ...
  void ChooseRandomSound() {
    const int n = CheckedVariantsCount();
    const int step = engine::random::Range(1, n - 1);  // n = 2: always 1 (an empty range gives its minimum)
    _index = (_index + step) % n;
    Playable().SetClip(_clips[static_cast<std::size_t>(_index)]);
  }

  void PlayRandomSound() {
    ChooseRandomSound();
    Playable().Play();
    Played();
  }

  // One-shot play, now (delay exactly 0) or after `delay` seconds of scaled
  // game time. Ends a looped play; earlier delayed plays still fire when due.
  void Play(float delay) {
    engine::AudioSource& source = Playable();
    StopLoopRandom();
    source.SetLoop(false);
    if (delay == 0.0f) {
      PlayRandomSound();
      return;
    }
    _waitingRoutines.push_back(StartRoutine(DelaySoundWithTime(delay)));
  }

  // Looped play that starts after `delay` seconds (the source's own delayed
  // start) and moves to another variant each time the current clip has run.
  void PlayLooped(float delay) {
    engine::AudioSource& source = Playable();
    ChooseRandomSound();
    source.SetLoop(true);
    source.PlayDelayed(delay);
    Played();
    if (_variantsCount() > 1) CoroutineExtension::Restart(AnimateLoopRandom(delay), *this, _loopRandomRoutine);
  }

  // Ends the variant switching, the source and every pending delayed play.
  virtual void Stop() {
    engine::AudioSource& source = Playable();
    StopLoopRandom();
    source.Stop();
    for (const engine::RoutineHandle& handle : _waitingRoutines) {
      if (handle) StopRoutine(handle);
    }
    _waitingRoutines.clear();
  }

  void SetPitch(float pitch) { Playable().SetPitch(pitch); }
  // A playing clip goes on silently, and is heard from where it is once unmuted.
  void Mute() { Playable().SetMute(true); }
  void UnMute() { Playable().SetMute(false); }

 protected:
  engine::AudioSource& Playable() const {
    engine::AudioSource* source = _audioSource.Get();
    if (source == nullptr) {
      throw std::logic_error("Sound entry " + AudioEnumValueName(_type) + " on " + GetGameObject().Path() +
                             " is used before its Initialize");
    }
    return *source;
  }

  TSoundType _type{};
  std::vector<std::string> _variants;       // content paths of the clips, as authored
  std::vector<engine::AudioClipPtr> _clips;  // the variants themselves
  std::int32_t _index = 0;
  std::vector<engine::RoutineHandle> _waitingRoutines;
  engine::RoutineHandle _loopRandomRoutine;
  engine::Ref<engine::AudioSource> _audioSource;
  std::function<void(TSoundType, bool)> _onPlayed;

 private:
  int CheckedVariantsCount() const {
    if (_clips.empty()) {
      throw std::logic_error("Sound entry " + AudioEnumValueName(_type) + " on " + GetGameObject().Path() +
                             " has no clips to play");
    }
    return _variantsCount();
  }

  void Played() {
    if (_onPlayed) _onPlayed(_type, Playable().mute);
  }

  void StopLoopRandom() {
    CoroutineExtension::Stop(_loopRandomRoutine, this);
    _loopRandomRoutine = {};
  }

  engine::Routine DelaySoundWithTime(float delay) {
    co_await engine::Wait(delay);
    PlayRandomSound();
  }

  engine::Routine AnimateLoopRandom(float firstDelay) {
    co_await engine::Wait(firstDelay);
    for (;;) {
      const engine::AudioSource& source = Playable();
      co_await engine::Wait(source.clip ? source.clip->Length() : 0.0);
      ChooseRandomSound();
      Playable().Play();  // the loop flag is still set
      Played();
    }
  }
};

// ---------------------------------------------------------------------------
// Music: one music entry, played on the service's music source. The source's
// loop flag is the template's; Music never changes it.

template <class TMusicType>
class Music : public engine::Component, public IInitializable {
 public:
  template <class Self>
  static void Describe(engine::TypeBuilder<Self>& t) {
    t.Field("_type", &Music::_type).Field("_audioClip", &Music::_audioClip);
  }

  TMusicType Type() const { return _type; }
  void SetType(TMusicType type) { _type = type; }
  void SetClip(engine::AudioClipPtr clip) { _clip = std::move(clip); }

  void SetAudioSource(engine::AudioSource& musicSource) { _audioSource = &musicSource; }
  void Initialize() override {}

  // The source's clip := this entry's clip, played from the start.
  virtual void Play() {
    engine::AudioSource* source = _audioSource.Get();
    if (source == nullptr) {
      throw std::logic_error("Music entry " + AudioEnumValueName(_type) + " on " + GetGameObject().Path() +
                             " has no music source");
    }
    if (!_clip && !_audioClip.empty()) _clip = GetLoop().template System<engine::AudioSystem>().Clips().Get(_audioClip);
    if (!_clip) {
      throw std::logic_error("Music entry " + AudioEnumValueName(_type) + " on " + GetGameObject().Path() +
                             " has no clip it can play");
    }
    source->SetClip(_clip);
    source->Play();
  }

 protected:
  TMusicType _type{};
  std::string _audioClip;  // content path, as authored
  engine::AudioClipPtr _clip;
  engine::Ref<engine::AudioSource> _audioSource;
};

// ---------------------------------------------------------------------------
// AudioService: what the rest of a scope calls. Abstract: each scope derives
// its own concrete service (and registers it).

template <class TSoundType, class TMusicType>
class AudioService : public engine::Component, public IInitializable {
 public:
  using SoundType = TSoundType;
  using MusicType = TMusicType;
  using SoundEntry = Sound<TSoundType>;
  using MusicEntry = Music<TMusicType>;

  // The authored fields and the injected Construct.
  template <class Self>
  static void Describe(engine::TypeBuilder<Self>& t) {
    DescribeFields(t);
    t.Construct(&AudioService::Construct);
  }

  void Construct(GameSettingsService& settingsService) { _settingsService = &settingsService; }
  // Code-built services: the parents of the sound and music entries.
  void SetEntryParents(engine::Transform* sounds, engine::Transform* musics) {
    _soundsTransform = sounds;
    _musicsTransform = musics;
  }

  // Registers the active entries (a later one with the same value replaces
  // an earlier one), applies the stored switches and follows their changes.
  void Initialize() override {
    if (_settingsService == nullptr) {
      throw std::logic_error(TypeName() + " on " + GetGameObject().Path() +
                             " has no settings service; it is given by Construct before Initialize");
    }
    _musicSource = &RequireAudioSource(*this);
    _soundsDict.clear();
    _musicDict.clear();
    if (engine::Transform* parent = _soundsTransform.Get()) {
      for (SoundEntry* sound : parent->GetGameObject().GetComponentsInChildren<SoundEntry>()) {
        _soundsDict[sound->Type()] = sound;
        sound->Initialize();
        sound->SetPlayedListener([self = engine::Ref<AudioService>(this)](TSoundType type, bool muted) {
          if (AudioService* service = self.Get()) service->SoundPlayed.Raise(type, muted);
        });
      }
    }
    if (engine::Transform* parent = _musicsTransform.Get()) {
      for (MusicEntry* music : parent->GetGameObject().GetComponentsInChildren<MusicEntry>()) {
        _musicDict[music->Type()] = music;
        music->SetAudioSource(*_musicSource);
        music->Initialize();
      }
    }
    ApplySettingsToMusic(_settingsService->MusicIsOn());
    ApplySettingsToSounds(_settingsService->SoundsAreOn());
    SubscribeToSettingsEvents();
  }
  bool IsInitialized() const { return static_cast<bool>(_musicSource); }
  // The switches this service follows (null before Construct).
  GameSettingsService* Settings() const { return _settingsService; }

  // A registered entry started a clip: its value and whether it is muted.
  engine::Event<TSoundType, bool> SoundPlayed;

  void PlaySound(TSoundType soundType, float delay) { Entry(soundType).Play(delay); }
  void PlaySoundLooped(TSoundType soundType, float delay) { Entry(soundType).PlayLooped(delay); }
  void StopSound(TSoundType soundType) { Entry(soundType).Stop(); }
  void SetSoundPitch(TSoundType soundType, float pitch) { Entry(soundType).SetPitch(pitch); }
  void StopAllSounds() {
    ForEachSound([](SoundEntry& s) { s.Stop(); });
  }

  void PlayMusic(TMusicType musicType) {
    auto it = _musicDict.find(musicType);
    MusicEntry* music = it != _musicDict.end() ? it->second.Get() : nullptr;
    if (music == nullptr) throw AudioLookupError(Missing("music", AudioEnumValueName(musicType)));
    music->Play();
  }
  void StopMusic() { MusicSource().Stop(); }
  void SetMusicPitch(float pitch) { MusicSource().SetPitch(pitch); }

  // Each mutes or unmutes every entry once: a second MuteSounds changes nothing.
  void MuteSounds() {
    if (_soundsMuted) return;
    ForEachSound([](SoundEntry& s) { s.Mute(); });
    _soundsMuted = true;
  }
  void UnMuteSounds() {
    if (!_soundsMuted) return;
    ForEachSound([](SoundEntry& s) { s.UnMute(); });
    _soundsMuted = false;
  }
  void MuteMusic() { MusicSource().SetMute(true); }
  void UnMuteMusic() { MusicSource().SetMute(false); }
  void MuteAll() {
    MuteSounds();
    MuteMusic();
  }
  void UnMuteAll() {
    UnMuteSounds();
    UnMuteMusic();
  }

  void ApplySettingsToMusic(bool musicIsOn) { musicIsOn ? UnMuteMusic() : MuteMusic(); }
  void ApplySettingsToSounds(bool soundIsOn) { soundIsOn ? UnMuteSounds() : MuteSounds(); }

  // Once: a second subscription while subscribed changes nothing.
  void SubscribeToSettingsEvents() {
    if (_settingsService == nullptr || _musicListener != 0) return;
    _musicListener = _settingsService->OnMusicSet.Add([this](bool on) { ApplySettingsToMusic(on); });
    _soundListener = _settingsService->OnSoundSet.Add([this](bool on) { ApplySettingsToSounds(on); });
  }
  void UnsubscribeFromSettingsEvents() {
    if (_settingsService == nullptr || _musicListener == 0) return;
    _settingsService->OnMusicSet.Remove(_musicListener);
    _settingsService->OnSoundSet.Remove(_soundListener);
    _musicListener = _soundListener = 0;
  }

  bool SoundsMuted() const { return _soundsMuted; }
  engine::AudioSource* GetMusicSource() const { return _musicSource.Get(); }
  // The entry registered for `soundType`, or null.
  SoundEntry* FindSound(TSoundType soundType) const {
    auto it = _soundsDict.find(soundType);
    return it != _soundsDict.end() ? it->second.Get() : nullptr;
  }

 protected:
  AudioService() = default;

  template <class Self>
  static void DescribeFields(engine::TypeBuilder<Self>& t) {
    t.Field("_soundsTransform", &AudioService::_soundsTransform)
        .Field("_musicsTransform", &AudioService::_musicsTransform);
  }

  void OnDestroy() override { UnsubscribeFromSettingsEvents(); }

  engine::Ref<engine::Transform> _soundsTransform;
  engine::Ref<engine::Transform> _musicsTransform;
  std::map<TSoundType, engine::Ref<SoundEntry>> _soundsDict;
  std::map<TMusicType, engine::Ref<MusicEntry>> _musicDict;
  GameSettingsService* _settingsService = nullptr;
  engine::Ref<engine::AudioSource> _musicSource;
  bool _soundsMuted = false;

 private:
  SoundEntry& Entry(TSoundType soundType) const {
    SoundEntry* sound = FindSound(soundType);
    if (sound == nullptr) throw AudioLookupError(Missing("sound", AudioEnumValueName(soundType)));
    return *sound;
  }
  std::string Missing(const char* kind, const std::string& value) const {
    return std::string("No ") + kind + " entry for " + value + " is registered in " + TypeName() + " on " +
           GetGameObject().Path();
  }
  engine::AudioSource& MusicSource() const {
    engine::AudioSource* source = _musicSource.Get();
    if (source == nullptr) {
      throw std::logic_error(TypeName() + " on " + GetGameObject().Path() + " is used before its Initialize");
    }
    return *source;
  }
  template <class F>
  void ForEachSound(F&& f) {
    for (auto& [type, sound] : _soundsDict) {
      if (SoundEntry* s = sound.Get()) f(*s);
    }
  }

  engine::ListenerId _musicListener = 0;
  engine::ListenerId _soundListener = 0;
};

}  // namespace Core
