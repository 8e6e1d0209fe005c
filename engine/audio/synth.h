#pragma once
// The synthesiser: short effects and looping music from small recipes, so
// that every sound of the game is a real, distinct clip without recorded
// assets. The tool in tools/synth renders the recipes under
// content/sounds/recipes/ to the WAV files beside them; the game can also
// render a recipe at start-up.
//
// A recipe is a list of layers mixed into one mono buffer, plus optional
// tracks of notes played by an instrument layer. A layer is one source
// (an oscillator or a noise), shaped by an envelope, a filter and a drive,
// with its frequency and cutoff swept over the layer's length; it may repeat
// (the crackles of a breaking plank). A looping recipe wraps whatever rings
// past its end onto its start, so the loop is seamless. The same recipe always
// renders the same samples (the noise has its own seeded generator).
//
// Recipes are JSON (ParseSynthRecipe); every mistake is refused with the file,
// the JSON path and what was expected ("theme.json: $.tracks[0].notes[3][0]:
// expected a note name like \"A4\""). Units: seconds, hertz, gains 0..1.

#include "engine/audio/audio_clip.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Waveform { Sine, Square, Saw, Triangle, WhiteNoise, PinkNoise, BrownNoise };
enum class SweepCurve { Linear, Exponential };
enum class FilterKind { None, LowPass, HighPass, BandPass };

// A value that moves from `from` to `to` over a layer's length.
struct SynthSweep {
  float from = 440.0f;
  float to = 440.0f;
  SweepCurve curve = SweepCurve::Exponential;  // exponential needs both ends above 0
  float At(float u) const;                     // u in [0, 1]
};

struct SynthEnvelope {
  float attack = 0.002f;  // seconds to full level
  float hold = 0.0f;      // seconds at full level
  float decay = 0.2f;     // seconds to fall (exponentially) to the sustain level
  float sustain = 0.0f;   // level held until the gate closes, 0..1
  float release = 0.05f;  // seconds to silence after the gate
};

struct SynthLayer {
  Waveform wave = Waveform::Sine;
  SynthSweep frequency;            // Hz; in a track, multiples of the note's pitch
  float vibratoRate = 0.0f;        // Hz
  float vibratoDepth = 0.0f;       // semitones
  float pulseWidth = 0.5f;         // square duty cycle, 0.05..0.95
  float start = 0.0f;              // seconds into the recipe
  float length = 0.5f;             // seconds the gate is open (the release rings after)
  SynthEnvelope envelope;
  FilterKind filter = FilterKind::None;
  SynthSweep cutoff{1000.0f, 1000.0f};  // Hz
  float resonance = 0.707f;        // filter Q
  float drive = 0.0f;              // soft saturation, 0 (none) to 10
  float gain = 1.0f;
  int repeat = 1;                  // copies of the layer
  float interval = 0.1f;           // seconds between copies
  float repeatGain = 1.0f;         // each copy's gain times this
  float repeatPitch = 1.0f;        // each copy's frequency times this
};

struct SynthNote {
  float pitch = 440.0f;    // Hz
  float beat = 0;          // start, in beats
  float beats = 1;         // gate length, in beats
  float velocity = 1.0f;   // gain, 0..1
};

struct SynthTrack {
  SynthLayer instrument;   // start and length come from each note
  std::vector<SynthNote> notes;
};

struct SynthRecipe {
  std::string name;
  int sampleRate = 44100;     // Hz
  float length = 1.0f;        // seconds; with tracks and no length given: the bars' length
  bool loop = false;          // wrap tails onto the start
  float gain = 0.9f;          // the peak the result is scaled to (0 keeps the raw mix)
  std::uint32_t seed = 1;     // noise
  float tempo = 120.0f;       // beats per minute, for tracks
  std::vector<SynthLayer> layers;
  std::vector<SynthTrack> tracks;
};

class SynthError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a recipe. `source` names the file in messages. Throws SynthError.
SynthRecipe ParseSynthRecipe(std::string_view json, std::string_view source);
SynthRecipe LoadSynthRecipe(const std::filesystem::path& path);

// Renders a recipe to a mono clip named after it.
AudioClipPtr RenderSynth(const SynthRecipe& recipe);

// The pitch of a note name: "A4" is 440 Hz, "C#3", "Bb2"; throws SynthError.
float NotePitch(std::string_view name);

}  // namespace engine
