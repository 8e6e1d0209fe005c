/*
 * Connects sources on the main thread to the mixer that the audio device runs. Each voice has a
 * slot with its owner, the clip it holds and a running command number; commands go out through
 * Send, and the mixer reports back the last number it applied. Comparing the two tells whether its
 * status is current and when a replaced clip may be let go. EndFrame drives the cycle: sync the
 * sources, advance the device, then let Update collect events into the play records and release
 * clips.
 */
#include "engine/audio/audio_system.h"

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Sequence numbers wrap; compare them by their signed distance.
bool Reached(std::uint32_t applied, std::uint32_t seq) { return static_cast<std::int32_t>(applied - seq) >= 0; }
// Joins both numbers into one map key: voice 3 with sequence 7 gives 0x300000007. A play is known
// by the number of its Play command.
std::uint64_t Key(std::uint32_t voice, std::uint32_t seq) { return (std::uint64_t{voice} << 32) | seq; }
}  // namespace

// Gives the last span in the list that starts at or before `t`. With spans at 0, 1.5 and 3, t = 2
// picks the one at 1.5; a time before them all gives the first, and no spans gives null.
const PlaySpan* PlayRecord::SpanAt(double t) const {
  const PlaySpan* at = spans.empty() ? nullptr : &spans.front();
  for (const PlaySpan& s : spans) {
    if (s.time <= t) at = &s;
  }
  return at;
}

bool PlayRecord::Audible() const {
  return std::any_of(spans.begin(), spans.end(), [](const PlaySpan& s) { return !s.muted && s.volume > 0; });
}

AudioSystem::AudioSystem() : AudioSystem(std::make_unique<NullAudioDevice>()) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device, int voices)
    : mixer_(voices), clips_(DefaultContentRoot()), slots_(static_cast<std::size_t>(mixer_.VoiceCount())) {
  freeVoices_.reserve(slots_.size());
  // A clip leaves its voice only once the mixer has passed the command that
  // replaced it; room for two waiting per voice keeps a busy frame's sounds
  // from growing the list mid-play.
  retired_.reserve(2 * slots_.size());
  // Filled from the highest down because voices are taken from the back: with four, the list is 3,
  // 2, 1, 0 and voice 0 goes first.
  for (int v = mixer_.VoiceCount(); v-- > 0;) freeVoices_.push_back(v);
  Open(std::move(device));
}

AudioSystem::~AudioSystem() {
  // Must come first, since the mixer holds raw clip pointers that die with the slots. Detaching
  // the owners then keeps sources that outlive the system from calling into it.
  if (device_) device_->Close();  // the audio thread stops touching the mixer
  for (Slot& s : slots_) {
    if (s.owner != nullptr) {
      s.owner->system_ = nullptr;
      s.owner->voice_ = -1;
    }
  }
}

bool AudioSystem::Open(std::unique_ptr<AudioDevice> device) {
  std::string error;
  return Open(std::move(device), error);
}

bool AudioSystem::FinishCapture(std::string& error) { return device_->FinishCapture(error); }

bool AudioSystem::Open(std::unique_ptr<AudioDevice> device, std::string& error) {
  // The old device lets go of the mixer before the new one gets it, so two never feed from it
  // together.
  if (device_) device_->Close();
  device_.reset();
  error.clear();
  if (device && device->Open(mixer_, error)) {
    device_ = std::move(device);
    recording_ = device_->RecordsPlays();
    return true;
  }
  if (device) {
    log::Warning("Audio device '{}' could not open ({}); the game runs on without sound", device->Name(), error);
  }
  // A silent device stands in, so device_ is never null after Open and other methods use it
  // unchecked. Passing no device at all counts as success; a device that failed to open returns
  // false.
  NullAudioSettings silent;
  silent.record = false;
  device_ = std::make_unique<NullAudioDevice>(silent);
  std::string ignored;
  device_->Open(mixer_, ignored);
  recording_ = false;
  return device == nullptr;
}

void AudioSystem::SetMasterVolume(float volume) {
  mixer_.SetMasterVolume(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f);
}

int AudioSystem::AcquireVoice(AudioSource& owner) {
  if (freeVoices_.empty()) return -1;
  const int voice = freeVoices_.back();
  freeVoices_.pop_back();
  slots_[static_cast<std::size_t>(voice)].owner = &owner;
  // Only ever grows, even when voices are released; it bounds the walk in EndFrame.
  ownedEnd_ = std::max(ownedEnd_, static_cast<std::size_t>(voice) + 1);
  ++voicesInUse_;
  return voice;
}

void AudioSystem::ReleaseVoice(int voice) {
  Slot& slot = slots_[static_cast<std::size_t>(voice)];
  MixerCommand c;
  c.kind = MixerCommand::Kind::Release;
  // Sent before Retire so that slot.seq is already the number of the Release command, the point
  // after which the mixer no longer needs the clip. The count is not reset for the next owner, so
  // old status reports cannot pass for new ones.
  Send(voice, c);
  Retire(voice, slot.seq);
  slot.owner = nullptr;
  slot.stateSeq = slot.seq;
  slot.expectPlaying = false;
  freeVoices_.push_back(voice);
  --voicesInUse_;
}

void AudioSystem::Send(int voice, MixerCommand command) {
  Slot& slot = slots_[static_cast<std::size_t>(voice)];
  command.voice = static_cast<std::uint32_t>(voice);
  command.seq = ++slot.seq;
  if (mixer_.Push(command)) return;
  // The queue is full (many commands within one block): let the mixer apply
  // what waits, with the audio thread held off, and queue again.
  device_->Drain();
  if (!mixer_.Push(command)) log::Error("Audio command queue is full; a command to voice {} was lost", voice);
}

void AudioSystem::Retire(int voice, std::uint32_t seq) {
  Slot& slot = slots_[static_cast<std::size_t>(voice)];
  // The mixer may still be reading this clip, so the reference moves to retired_ and stays there
  // until Update sees `seq` applied.
  if (slot.clip) retired_.push_back({static_cast<std::uint32_t>(voice), seq, std::move(slot.clip)});
  slot.clip.reset();
}

void AudioSystem::StartPlay(int voice, const AudioSource& source, double delay) {
  Slot& slot = slots_[static_cast<std::size_t>(voice)];
  MixerCommand c;
  c.kind = MixerCommand::Kind::Play;
  // The command carries a raw pointer; the reference kept in the slot, and later in retired_, is
  // what keeps the clip alive.
  c.clip = source.clip.get();
  c.delay = delay;
  c.pitch = source.pitch;
  c.volume = source.volume;
  c.mute = source.mute;
  c.loop = source.loop;
  Send(voice, c);
  // Replaying the same clip leaves the slot's reference in place, so nothing is retired.
  if (slot.clip != source.clip) {
    Retire(voice, slot.seq);
    slot.clip = source.clip;
  }
  slot.stateSeq = slot.seq;
  slot.expectPlaying = true;

  if (recording_) {
    PlayRecord r;
    r.source = source.GetGameObject().Path();
    r.clip = source.clip->Name();
    r.clipLength = source.clip->Length();
    r.loop = source.loop;
    r.delay = delay;
    r.requestFrame = Time::FrameCount();
    // Stores an index rather than a pointer, so the entry stays valid as records_ grows.
    openRecords_[Key(static_cast<std::uint32_t>(voice), slot.seq)] = records_.size();
    records_.push_back(std::move(r));
  }
}

void AudioSystem::StopPlay(int voice) {
  Slot& slot = slots_[static_cast<std::size_t>(voice)];
  MixerCommand c;
  c.kind = MixerCommand::Kind::Stop;
  Send(voice, c);
  // The slot keeps its clip after a stop; only a different clip or a release retires it.
  slot.stateSeq = slot.seq;
  slot.expectPlaying = false;
}

// Leaves stateSeq alone, because a value change does not affect whether the voice plays.
void AudioSystem::SendValue(int voice, MixerCommand::Kind kind, const AudioSource& source) {
  MixerCommand c;
  c.kind = kind;
  c.mute = source.mute;
  c.loop = source.loop;
  c.pitch = source.pitch;
  c.volume = source.volume;
  Send(voice, c);
}

bool AudioSystem::IsPlaying(int voice) const {
  const Slot& slot = slots_[static_cast<std::size_t>(voice)];
  const VoiceStatus status = mixer_.Status(static_cast<std::uint32_t>(voice));
  // Until the mixer catches up, its status describes an earlier state. If Play was number 5 and
  // only 4 is applied, the expected answer is returned, so a source reads as playing right after
  // Play.
  if (!Reached(status.appliedSeq, slot.stateSeq)) return slot.expectPlaying;
  return status.state != VoiceStatus::State::Idle;
}

double AudioSystem::PlaybackTime(int voice) const {
  const Slot& slot = slots_[static_cast<std::size_t>(voice)];
  const VoiceStatus status = mixer_.Status(static_cast<std::uint32_t>(voice));
  if (!slot.clip || !Reached(status.appliedSeq, slot.stateSeq) || status.state != VoiceStatus::State::Playing) {
    return 0;
  }
  // Position counts clip frames and is capped at the clip's end: 24000 in a 48000 Hz clip is 0.5
  // seconds.
  return std::min(status.position, static_cast<double>(slot.clip->Frames())) / slot.clip->SampleRate();
}

std::vector<const PlayRecord*> AudioSystem::RecordsOf(std::string_view clip) const {
  std::vector<const PlayRecord*> out;
  for (const PlayRecord& r : records_) {
    if (r.clip == clip) out.push_back(&r);
  }
  return out;
}

void AudioSystem::ClearRecords() {
  // Both go together, since openRecords_ holds indices into records_. Later events of plays still
  // running find no entry and are skipped. Pointers from RecordsOf dangle after this.
  records_.clear();
  openRecords_.clear();
}

void AudioSystem::EndFrame() {
  // Voices are handed out lowest first, so the sources sit at the start of
  // the slots: the walk stops past the highest slot ever owned.
  for (std::size_t v = 0; v < ownedEnd_; ++v) {
    if (AudioSource* owner = slots_[v].owner) owner->Sync();
  }
  // Runs after the syncs so that a device driven by frames renders this frame's field changes, and
  // before Update so that the resulting events are collected in the same frame.
  device_->Advance(Time::UnscaledDeltaTime());
  Update();
}

void AudioSystem::Update() {
  const std::uint64_t frame = Time::FrameCount();
  MixerEvent e;
  while (mixer_.PopEvent(e)) {
    auto it = openRecords_.find(Key(e.voice, e.playSeq));
    // Plays begun while recording was off have no entry either.
    if (it == openRecords_.end()) continue;
    PlayRecord& r = records_[it->second];
    const PlaySpan span{e.time, frame, e.muted, e.pitch, e.volume};
    switch (e.kind) {
      case MixerEvent::Kind::Started:
        r.started = true;
        r.startTime = e.time;
        r.startFrame = frame;
        r.spans.push_back(span);
        break;
      case MixerEvent::Kind::Changed: r.spans.push_back(span); break;
      case MixerEvent::Kind::Ended:
        r.ended = true;
        r.endTime = e.time;
        r.endFrame = frame;
        r.end = e.end;
        // Erased last, as no further event belongs to this play; the record itself stays in
        // records_.
        openRecords_.erase(it);
        break;
    }
  }
  std::erase_if(retired_, [this](const Retired& r) {
    return Reached(mixer_.Status(r.voice).appliedSeq, r.seq);
  });
  // The mixer's count is a running total, so only the increase is reported: 5 before and 8 now
  // warns of 3.
  if (const std::uint64_t dropped = mixer_.DroppedEvents(); dropped != droppedReported_) {
    log::Warning("Audio: {} mixer reports were lost; play records may be incomplete", dropped - droppedReported_);
    droppedReported_ = dropped;
  }
}

}  // namespace engine
