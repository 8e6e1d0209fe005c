#include "engine/audio/mixer.h"

#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// Below the knee the mix passes unchanged; above it the limiter bends the
// curve smoothly (tanh, same slope at the knee) towards a ceiling just under
// full scale, so that no sum of voices wraps or flattens into a hard clip.
constexpr float kKnee = 0.8f;
constexpr float kCeiling = 0.99f;

inline float Limit(float x) {
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  const float bent = kKnee + (kCeiling - kKnee) * std::tanh((a - kKnee) / (kCeiling - kKnee));
  return x < 0 ? -bent : bent;
}
}  // namespace

Mixer::Mixer(int voices, std::size_t queueCapacity, int sampleRate)
    : voices_(static_cast<std::size_t>(std::max(1, voices))),
      published_(std::make_unique<Published[]>(voices_.size())),
      commands_(queueCapacity),
      events_(queueCapacity),
      sampleRate_(std::max(1, sampleRate)) {}

Mixer::~Mixer() = default;

double Mixer::FrameToTime(std::uint64_t frame) const {
  return timeBase_ + static_cast<double>(frame) / sampleRate_;
}

void Mixer::SetSampleRate(int sampleRate) {
  sampleRate = std::max(1, sampleRate);
  if (sampleRate == sampleRate_) return;
  const double ratio = static_cast<double>(sampleRate) / sampleRate_;
  for (Voice& v : voices_) {
    if (v.state == VoiceStatus::State::Waiting) {
      const double remaining = static_cast<double>(v.startAt - std::min(v.startAt, rendered_));
      v.startAt = static_cast<std::uint64_t>(std::llround(remaining * ratio));
    }
  }
  timeBase_ = FrameToTime(rendered_);
  rendered_ = 0;
  sampleRate_ = sampleRate;
  for (Voice& v : voices_) UpdateStep(v);
}

VoiceStatus Mixer::Status(std::uint32_t voice) const {
  VoiceStatus s;
  if (voice >= voices_.size()) return s;
  const Published& p = published_[voice];
  s.appliedSeq = p.seq.load(std::memory_order_acquire);
  s.state = static_cast<VoiceStatus::State>(p.state.load(std::memory_order_relaxed));
  s.position = p.position.load(std::memory_order_relaxed);
  return s;
}

void Mixer::UpdateStep(Voice& v) const {
  if (v.clip == nullptr) return;
  v.step = static_cast<double>(v.pitch) * v.clip->SampleRate() / sampleRate_;
}

void Mixer::Emit(MixerEvent::Kind kind, const Voice& v, std::uint32_t index, std::uint64_t frame, PlayEnd end) {
  MixerEvent e;
  e.kind = kind;
  e.end = end;
  e.muted = v.mute;
  e.voice = index;
  e.playSeq = v.playSeq;
  e.time = FrameToTime(frame);
  e.pitch = v.pitch;
  e.volume = v.volume;
  if (!events_.Push(e)) dropped_.fetch_add(1, std::memory_order_relaxed);
}

void Mixer::End(Voice& v, std::uint32_t index, PlayEnd why, std::uint64_t frame) {
  if (v.state == VoiceStatus::State::Idle) return;
  Emit(MixerEvent::Kind::Ended, v, index, frame, why);
  v.state = VoiceStatus::State::Idle;
  v.position = 0;
}

void Mixer::Apply(const MixerCommand& c) {
  if (c.voice >= voices_.size()) return;
  Voice& v = voices_[c.voice];
  switch (c.kind) {
    case MixerCommand::Kind::Play:
      End(v, c.voice, PlayEnd::Cut, rendered_);
      v.clip = c.clip;
      v.playSeq = c.seq;
      v.mute = c.mute;
      v.loop = c.loop;
      v.pitch = c.pitch;
      v.volume = c.volume;
      v.position = 0;
      if (v.clip == nullptr) break;
      v.data = v.clip->Samples().data();
      v.frames = static_cast<double>(v.clip->Frames());
      v.clipChannels = v.clip->Channels();
      UpdateStep(v);
      if (c.delay > 0) {
        v.state = VoiceStatus::State::Waiting;
        v.startAt = rendered_ + static_cast<std::uint64_t>(std::llround(c.delay * sampleRate_));
      } else {
        v.state = VoiceStatus::State::Playing;
        Emit(MixerEvent::Kind::Started, v, c.voice, rendered_);
      }
      break;
    case MixerCommand::Kind::Stop: End(v, c.voice, PlayEnd::Stopped, rendered_); break;
    case MixerCommand::Kind::Release:
      End(v, c.voice, PlayEnd::Released, rendered_);
      v.clip = nullptr;
      v.data = nullptr;
      break;
    case MixerCommand::Kind::SetLoop: v.loop = c.loop; break;
    case MixerCommand::Kind::SetMute:
    case MixerCommand::Kind::SetPitch:
    case MixerCommand::Kind::SetVolume: {
      const bool changed = (c.kind == MixerCommand::Kind::SetMute && v.mute != c.mute) ||
                           (c.kind == MixerCommand::Kind::SetPitch && v.pitch != c.pitch) ||
                           (c.kind == MixerCommand::Kind::SetVolume && v.volume != c.volume);
      if (c.kind == MixerCommand::Kind::SetMute) v.mute = c.mute;
      if (c.kind == MixerCommand::Kind::SetPitch) {
        v.pitch = c.pitch;
        UpdateStep(v);
      }
      if (c.kind == MixerCommand::Kind::SetVolume) v.volume = c.volume;
      if (changed && v.state == VoiceStatus::State::Playing) Emit(MixerEvent::Kind::Changed, v, c.voice, rendered_);
      break;
    }
  }
  v.seq = c.seq;
  if (v.state != VoiceStatus::State::Idle) activeEnd_ = std::max(activeEnd_, c.voice + 1);
  Published& p = published_[c.voice];
  p.state.store(static_cast<std::uint8_t>(v.state), std::memory_order_relaxed);
  p.position.store(v.position, std::memory_order_relaxed);
  p.seq.store(c.seq, std::memory_order_release);
}

void Mixer::ApplyCommands() {
  MixerCommand c;
  while (commands_.Pop(c)) Apply(c);
}

namespace {
// One voice over output frames [begin, end): with kMix, interpolates its clip
// into `out`; without, only walks its position, step by step as the mix does,
// so that skipping a block leaves a voice exactly where mixing it would.
template <int kClipChannels, bool kMix>
int MixInto(const float* data, double frames, double& position, double step, bool loop, float gain, float* out,
            int begin, int end) {
  const std::size_t last = static_cast<std::size_t>(frames) - 1;
  double pos = position;
  for (int i = begin; i < end; ++i) {
    if (pos >= frames) {
      if (!loop) {
        position = pos;
        return i;
      }
      pos = std::fmod(pos, frames);
    }
    if constexpr (kMix) {
      const std::size_t i0 = static_cast<std::size_t>(pos);
      const std::size_t i1 = i0 < last ? i0 + 1 : (loop ? 0 : last);
      const float f = static_cast<float>(pos - static_cast<double>(i0));
      if constexpr (kClipChannels == 1) {
        const float a = data[i0], b = data[i1];
        const float s = (a + (b - a) * f) * gain;
        out[2 * i] += s;
        out[2 * i + 1] += s;
      } else {
        const float l0 = data[2 * i0], l1 = data[2 * i1];
        const float r0 = data[2 * i0 + 1], r1 = data[2 * i1 + 1];
        out[2 * i] += (l0 + (l1 - l0) * f) * gain;
        out[2 * i + 1] += (r0 + (r1 - r0) * f) * gain;
      }
    }
    pos += step;
  }
  position = pos;
  if (!loop && pos >= frames) return end;
  if (loop && pos >= frames) position = std::fmod(pos, frames);
  return -1;
}
}  // namespace

int Mixer::MixVoice(Voice& v, float* out, int begin, int frames) {
  if (v.clipChannels == 1) {
    return MixInto<1, true>(v.data, v.frames, v.position, v.step, v.loop, v.volume, out, begin, frames);
  }
  return MixInto<2, true>(v.data, v.frames, v.position, v.step, v.loop, v.volume, out, begin, frames);
}

int Mixer::PassVoice(Voice& v, int begin, int frames) {
  const int count = frames - begin;
  // At the clip's own rate from a whole frame every sum is a whole number,
  // exact in a double, so the walk has a closed form with the same result.
  if (v.step == 1.0 && count > 0 && v.position == std::floor(v.position) && v.frames < 0x1p52) {
    if (v.position >= v.frames && !v.loop) return begin;
    if (!v.loop) {
      const double need = v.frames - v.position;  // output frames until the end
      if (need <= count) {
        v.position += need;
        return begin + static_cast<int>(need);
      }
      v.position += count;
      return -1;
    }
    v.position = std::fmod(std::fmod(v.position, v.frames) + count, v.frames);
    return -1;
  }
  return WalkVoice(v, begin, frames);
}

// MixInto's walk without the samples, in runs: while the position stays in
// one binade [2^(e-1), 2^e) every double there is a multiple of one ulp u, so
// adding the step always rounds to adding the same d (the step rounded to a
// multiple of u; exact ties, whose rounding depends on the position, go step
// by step). A run of n adds is then one exact add of n x d. Runs stop short of
// the clip's end and of the binade's top; single steps cross those.
int Mixer::WalkVoice(Voice& v, int begin, int frames) {
  const double step = v.step, length = v.frames;
  double pos = v.position;
  int i = begin;
  while (i < frames) {
    if (pos >= length) {
      if (!v.loop) {
        v.position = pos;
        return i;
      }
      pos = std::fmod(pos, length);
    }
    int run = 0;
    double d = 0;
    if (pos >= 1.0 && step > 0) {
      int e = 0;
      std::frexp(pos, &e);
      const double top = std::ldexp(1.0, e);
      const double q = std::ldexp(step, 53 - e);  // the step in ulps, exactly
      const double whole = std::floor(q), frac = q - whole;
      if (frac != 0.5) {
        d = std::ldexp(frac > 0.5 ? whole + 1 : whole, e - 53);
        if (d > 0) {
          // Adds j = 0 .. run-1 need pos + j d < length (no end or wrap yet)
          // and pos + j d + step < top (still rounding on this binade's grid).
          const double room = std::min(length, top - step) - pos;
          run = static_cast<int>(std::min<double>(frames - i, std::max(0.0, std::floor(room / d))));
          auto fits = [&](int n) {
            const double last = pos + (n - 1) * d;
            return last < length && last + step < top;
          };
          while (run > 0 && !fits(run)) --run;
        }
      }
    }
    if (run > 1) {
      pos += run * d;
      i += run;
    } else {
      pos += step;
      ++i;
    }
  }
  v.position = pos;
  if (!v.loop && pos >= length) return frames;
  if (v.loop && pos >= length) v.position = std::fmod(pos, length);
  return -1;
}

int Mixer::SkipVoice(Voice& v, int begin, int frames) {
  const int count = frames - begin;
  if (v.step <= 0 || count <= 0) return -1;
  if (!v.loop) {
    // The first output frame k with position + k * step past the end.
    const double need = std::max(0.0, std::ceil((v.frames - v.position) / v.step));
    if (need <= count) {
      v.position = v.frames;
      return begin + static_cast<int>(need);
    }
    v.position += v.step * count;
    return -1;
  }
  v.position = std::fmod(v.position + v.step * count, v.frames);
  return -1;
}

void Mixer::Render(float* out, int frames) { RenderOrSkip(out, frames); }
void Mixer::Skip(int frames) { RenderOrSkip(nullptr, frames); }

void Mixer::RenderOrSkip(float* out, int frames) {
  ApplyCommands();
  if (frames <= 0) return;
  if (out != nullptr) std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);

  const std::uint64_t blockStart = rendered_;
  const std::uint64_t blockEnd = blockStart + static_cast<std::uint64_t>(frames);
  // Voices at or past activeEnd_ are idle and published as such: a block
  // visits only the few low voices that play, not all of them.
  const std::uint32_t end = activeEnd_;
  for (std::uint32_t index = 0; index < end; ++index) {
    Voice& v = voices_[index];
    if (v.state == VoiceStatus::State::Idle) continue;
    int begin = 0;
    if (v.state == VoiceStatus::State::Waiting) {
      if (v.startAt >= blockEnd) continue;
      const std::uint64_t at = std::max(v.startAt, blockStart);
      begin = static_cast<int>(at - blockStart);
      v.state = VoiceStatus::State::Playing;
      Emit(MixerEvent::Kind::Started, v, index, at);
    }
    const bool silent = v.mute || v.volume <= 0.0f;
    const int ended = silent            ? SkipVoice(v, begin, frames)
                      : out != nullptr    ? MixVoice(v, out, begin, frames)
                                          : PassVoice(v, begin, frames);
    if (ended >= 0) End(v, index, PlayEnd::Finished, blockStart + static_cast<std::uint64_t>(ended));
  }

  if (out != nullptr) {
    const float master = std::clamp(master_.load(std::memory_order_relaxed), 0.0f, 1.0f);
    for (int i = 0, n = frames * kChannels; i < n; ++i) out[i] = Limit(out[i] * master);
  }

  rendered_ = blockEnd;
  for (std::uint32_t index = 0; index < end; ++index) {
    const Voice& v = voices_[index];
    Published& p = published_[index];
    p.state.store(static_cast<std::uint8_t>(v.state), std::memory_order_relaxed);
    p.position.store(v.position, std::memory_order_relaxed);
  }
  while (activeEnd_ > 0 && voices_[activeEnd_ - 1].state == VoiceStatus::State::Idle) --activeEnd_;
  renderedTime_.store(FrameToTime(rendered_), std::memory_order_release);
}

}  // namespace engine
