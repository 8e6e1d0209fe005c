/*
 * Turns a recipe into a mono clip and note names into frequencies. RenderSynth expands repeats and
 * notes into plain layers, and RenderLayer adds each one to a shared buffer, sample by sample:
 * source, filter, drive, envelope, gain. Each rendered copy starts with fresh noise, filter and
 * phase state, so layers meet only in the sum. Scaling to the requested peak comes last because it
 * needs the whole mix.
 */
#include "engine/audio/synth.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// xorshift32: small, fast and the same everywhere.
struct Noise {
  std::uint32_t state;
  // Xorshift never leaves state 0, so a zero seed is replaced.
  explicit Noise(std::uint32_t seed) : state(seed == 0 ? 0x9E3779B9u : seed) {}
  float White() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
  // Pink (-3 dB per octave) and brown (-6 dB per octave) noise filters.
  float p0 = 0, p1 = 0, p2 = 0, brown = 0;
  float Pink() {
    const float w = White();
    p0 = 0.99765f * p0 + w * 0.0990460f;
    p1 = 0.96300f * p1 + w * 0.2965164f;
    p2 = 0.57000f * p2 + w * 1.0526913f;
    return (p0 + p1 + p2 + w * 0.1848f) * 0.25f;
  }
  float Brown() {
    brown = (brown + 0.02f * White()) / 1.02f;
    return brown * 3.5f;
  }
};

// A biquad from the usual cookbook formulas, transposed direct form II.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  // Changes the coefficients only; z1 and z2 carry on, so a sweep can retune the filter mid-sound
  // without restarting it. The cutoff is held between 20 Hz and 0.45 of the rate (19845 Hz at
  // 44100), below the Nyquist limit.
  void Set(FilterKind kind, double cutoff, double q, double rate) {
    const double w0 = kTwoPi * std::clamp(cutoff, 20.0, 0.45 * rate) / rate;
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * std::max(0.1, q));
    const double a0 = 1.0 + alpha;
    switch (kind) {
      case FilterKind::LowPass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
      case FilterKind::HighPass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
      case FilterKind::BandPass: b0 = alpha, b1 = 0, b2 = -alpha; break;
      case FilterKind::None: b0 = a0, b1 = 0, b2 = 0; break;
    }
    b0 /= a0, b1 /= a0, b2 /= a0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
    if (kind == FilterKind::None) a1 = a2 = 0;
  }
  float Run(float x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return static_cast<float>(y);
  }
};

// The gate can close in any stage: the release starts from the level reached at that moment, so a
// note cut during its attack does not jump. The fall is squared: halfway through the release a
// quarter of that level is left.
float EnvelopeAt(const SynthEnvelope& e, float gate, float t) {
  auto open = [&e](float at) {
    if (at < e.attack) return at / e.attack;
    at -= e.attack;
    if (at < e.hold) return 1.0f;
    at -= e.hold;
    if (e.decay <= 0) return e.sustain;
    // Falls to within 1 % of the sustain level over `decay`.
    return e.sustain + (1.0f - e.sustain) * std::exp(-4.6f * at / e.decay);
  };
  if (t < gate) return open(t);
  if (e.release <= 0) return 0.0f;
  const float r = (t - gate) / e.release;
  return r >= 1.0f ? 0.0f : open(gate) * (1.0f - r) * (1.0f - r);
}

void RenderLayer(const SynthLayer& layer, int rate, bool loop, std::uint32_t seed, std::vector<float>& out) {
  const std::size_t total = out.size();
  const float gate = std::max(layer.length, 1.0f / static_cast<float>(rate));
  const auto count = static_cast<std::size_t>(std::ceil((gate + std::max(0.0f, layer.envelope.release)) * rate));
  const auto first = static_cast<std::size_t>(std::llround(std::max(0.0f, layer.start) * rate));
  if (!loop && first >= total) return;

  Noise noise(seed);
  Biquad filter;
  const double nyquist = 0.5 * rate;
  double phase = 0;
  const float drive = std::max(0.0f, layer.drive);
  // Keeps a full-scale input at full scale: with drive 1, tanh(2) is 0.964 and the factor 1.037.
  const float driveNorm = drive > 0 ? 1.0f / std::tanh(1.0f + drive) : 1.0f;
  const float width = std::clamp(layer.pulseWidth, 0.05f, 0.95f);

  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = first + i;
    if (at >= total) {
      if (!loop) break;
      at %= total;
    }
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float u = Clamp01(t / gate);
    // Retuning costs a sine and a cosine, so the cutoff moves in steps of 16 samples; i = 0 sets
    // the filter before its first use.
    if (layer.filter != FilterKind::None && i % 16 == 0) {
      filter.Set(layer.filter, layer.cutoff.At(u), layer.resonance, rate);
    }

    float x = 0;
    switch (layer.wave) {
      case Waveform::WhiteNoise: x = noise.White(); break;
      case Waveform::PinkNoise: x = noise.Pink(); break;
      case Waveform::BrownNoise: x = noise.Brown(); break;
      default: {
        double f = layer.frequency.At(u);
        if (layer.vibratoDepth != 0 && layer.vibratoRate > 0) {
          // Depth is in semitones: 0.5 swings 440 Hz up to 440 * 2^(0.5 / 12) = 452.9 Hz and down
          // by the same ratio.
          f *= std::pow(2.0, layer.vibratoDepth / 12.0 * std::sin(kTwoPi * layer.vibratoRate * t));
        }
        f = std::clamp(f, 0.0, nyquist);
        const float p = static_cast<float>(phase);
        switch (layer.wave) {
          case Waveform::Sine: x = static_cast<float>(std::sin(kTwoPi * phase)); break;
          case Waveform::Square: x = p < width ? 1.0f : -1.0f; break;
          case Waveform::Saw: x = 2.0f * p - 1.0f; break;
          default: x = 1.0f - 4.0f * std::fabs(p - 0.5f); break;  // triangle
        }
        // Phase counts cycles from 0 to 1 and is summed step by step, so a changing frequency
        // bends the wave without a break.
        phase += f / rate;
        phase -= std::floor(phase);
      }
    }
    if (layer.filter != FilterKind::None) x = filter.Run(x);
    if (drive > 0) x = std::tanh(x * (1.0f + drive)) * driveNorm;
    out[at] += x * EnvelopeAt(layer.envelope, gate, t) * layer.gain;
  }
}

}  // namespace

// Halfway from 200 to 800 the exponential curve gives 200 * 4^0.5 = 400, the linear one 500. An
// end at or below 0 has no usable ratio, so it falls back to the straight line.
float SynthSweep::At(float u) const {
  if (from == to) return from;
  if (curve == SweepCurve::Exponential && from > 0 && to > 0) return from * std::pow(to / from, u);
  return from + (to - from) * u;
}

float NotePitch(std::string_view name) {
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  auto fail = [&] { return SynthError(fmt::format("'{}' is not a note name like \"A4\", \"C#3\" or \"Bb2\"", name)); };
  if (name.size() < 2) throw fail();
  const char letter = static_cast<char>(name[0] & ~0x20);
  if (letter < 'A' || letter > 'G') throw fail();
  int semitone = kSemitone[letter - 'A'];
  std::size_t at = 1;
  if (name[at] == '#') ++semitone, ++at;
  else if (name[at] == 'b') --semitone, ++at;
  const std::string_view octaveText = name.substr(at);
  if (octaveText.empty() || octaveText.size() > 2) throw fail();
  int octave = 0;
  bool negative = false;
  for (std::size_t i = 0; i < octaveText.size(); ++i) {
    if (i == 0 && octaveText[i] == '-') {
      negative = true;
      continue;
    }
    if (octaveText[i] < '0' || octaveText[i] > '9') throw fail();
    octave = octave * 10 + (octaveText[i] - '0');
  }
  if (negative) octave = -octave;
  if (octave < -1 || octave > 9) throw fail();
  // A4 gives 12 * 5 + 9 = 69, the 440 Hz reference. Accidentals may cross the octave: Cb4 gives 60
  // - 1 = 59, the same as B3.
  const int midi = 12 * (octave + 1) + semitone;
  return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

AudioClipPtr RenderSynth(const SynthRecipe& recipe) {
  const int rate = std::clamp(recipe.sampleRate, 8000, 96000);
  // At least one sample, as a loop wraps with a remainder by this size.
  const auto total = static_cast<std::size_t>(std::max<long>(1, std::lround(recipe.length * rate)));
  std::vector<float> out(total, 0.0f);

  std::uint32_t layerSeed = recipe.seed * 2654435761u;
  for (const SynthLayer& layer : recipe.layers) {
    // Copy k = 0 is the layer itself; with interval 0.1 and repeatGain 0.5, k = 2 starts 0.2 s
    // later at a quarter of the gain.
    for (int k = 0; k < std::max(1, layer.repeat); ++k) {
      SynthLayer copy = layer;
      copy.start += static_cast<float>(k) * layer.interval;
      copy.gain *= std::pow(layer.repeatGain, static_cast<float>(k));
      const float shift = std::pow(layer.repeatPitch, static_cast<float>(k));
      copy.frequency.from *= shift;
      copy.frequency.to *= shift;
      // The seed steps for each copy, so repeated noise bursts differ, yet the same recipe gives
      // the same sequence.
      RenderLayer(copy, rate, recipe.loop, ++layerSeed, out);
    }
  }
  const float secondsPerBeat = 60.0f / std::max(1.0f, recipe.tempo);
  for (const SynthTrack& track : recipe.tracks) {
    for (const SynthNote& note : track.notes) {
      SynthLayer voice = track.instrument;
      voice.start = note.beat * secondsPerBeat;
      voice.length = note.beats * secondsPerBeat;
      // The instrument's sweep holds ratios: from 2 to 1 at pitch 440 falls from 880 to 440 Hz.
      voice.frequency.from *= note.pitch;
      voice.frequency.to *= note.pitch;
      voice.gain *= note.velocity;
      RenderLayer(voice, rate, recipe.loop, ++layerSeed, out);
    }
  }

  float peak = 0;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  // A peak of 1.8 with gain 0.9 scales the mix by 0.5. Silence is left alone, which avoids
  // dividing by 0.
  if (recipe.gain > 0 && peak > 0) {
    const float scale = recipe.gain / peak;
    for (float& s : out) s *= scale;
  }
  return AudioClip::FromSamples(recipe.name.empty() ? "synth" : recipe.name, std::move(out), 1, rate);
}

}  // namespace engine
