// Reading synthesiser recipes from JSON. nlohmann-json stays in this file.

#include "engine/audio/synth.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <initializer_list>
#include <sstream>

namespace engine {

namespace {

using Json = nlohmann::json;

// Turns parsed JSON into a SynthRecipe from the top down: Recipe calls Layer and Note, which use
// Keys, Number, Choice and Sweep for the values inside. The JSON path is passed along, so an error
// can name the exact place, and the first error throws, so no half-read recipe gets out.
class Reader {
 public:
  explicit Reader(std::string_view source) : source_(source) {}

  // Never returns, so callers need no branch after it and Choice can end without a return.
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw SynthError(fmt::format("{}: {}: {}", source_, path, what));
  }

  // Call it before looking up an object's keys: it makes sure the value is an object and turns a
  // misspelt key into an error, where a lookup would quietly fall back to the default.
  void Keys(const Json& object, const std::string& path, std::initializer_list<const char*> allowed) const {
    if (!object.is_object()) Fail(path, "expected an object");
    for (const auto& [key, value] : object.items()) {
      bool known = false;
      for (const char* a : allowed) known = known || key == a;
      if (!known) {
        std::string list;
        for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        Fail(path, fmt::format("unknown key '{}' (expected one of: {})", key, list));
      }
    }
  }

  float Number(const Json& value, const std::string& path, float min, float max) const {
    if (!value.is_number()) Fail(path, "expected a number");
    const double v = value.get<double>();
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(v >= min && v <= max)) Fail(path, fmt::format("{} is outside {}..{}", v, min, max));
    return static_cast<float>(v);
  }
  // A missing key gives the fallback unchecked; a key that is present, even as null, must hold a
  // number in range.
  float Number(const Json& object, const std::string& path, const char* key, float fallback, float min,
               float max) const {
    auto it = object.find(key);
    return it == object.end() ? fallback : Number(*it, path + "." + key, min, max);
  }

  // Matches a string against a short list of names and returns the paired value. A value that is
  // not a string matches nothing, so it gets the same error as an unknown name.
  template <class E>
  E Choice(const Json& object, const std::string& path, const char* key, E fallback,
           std::initializer_list<std::pair<const char*, E>> names) const {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    std::string list;
    for (const auto& [name, value] : names) {
      if (it->is_string() && it->get<std::string>() == name) return value;
      list += (list.empty() ? "" : ", ") + std::string("\"") + name + "\"";
    }
    Fail(path + "." + key, fmt::format("expected one of {}", list));
  }

  // A number (constant), [from, to] or [from, to, "linear" | "exponential"].
  SynthSweep Sweep(const Json& object, const std::string& path, const char* key, SynthSweep fallback, float min,
                   float max) const {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    const std::string at = path + "." + key;
    // Starts out exponential, the default of SynthSweep, so [200, 800] without a third item sweeps
    // by ratio and passes 400 halfway. Layer passes minimums above 0 for both of its sweeps, which
    // that curve needs.
    SynthSweep s;
    if (it->is_number()) {
      s.from = s.to = Number(*it, at, min, max);
      return s;
    }
    if (!it->is_array() || it->size() < 2 || it->size() > 3) {
      Fail(at, "expected a number or [from, to] or [from, to, \"linear\"]");
    }
    s.from = Number((*it)[0], at + "[0]", min, max);
    s.to = Number((*it)[1], at + "[1]", min, max);
    if (it->size() == 3) {
      const Json& c = (*it)[2];
      if (c == "linear") s.curve = SweepCurve::Linear;
      else if (c == "exponential") s.curve = SweepCurve::Exponential;
      else Fail(at + "[2]", "expected \"linear\" or \"exponential\"");
    }
    return s;
  }

  // Reads a stand-alone layer or a track's instrument. An instrument gets its start and length
  // from each note and is not repeated, so those keys are refused there instead of being ignored.
  SynthLayer Layer(const Json& j, const std::string& path, bool inTrack) const {
    if (inTrack) {
      Keys(j, path, {"wave", "frequency", "vibrato", "pulseWidth", "envelope", "filter", "cutoff", "resonance",
                     "drive", "gain"});
    } else {
      Keys(j, path, {"wave", "frequency", "vibrato", "pulseWidth", "start", "length", "envelope", "filter", "cutoff",
                     "resonance", "drive", "gain", "repeat"});
    }
    SynthLayer l;
    l.wave = Choice<Waveform>(j, path, "wave", Waveform::Sine,
                              {{"sine", Waveform::Sine}, {"square", Waveform::Square}, {"saw", Waveform::Saw},
                               {"triangle", Waveform::Triangle}, {"white", Waveform::WhiteNoise},
                               {"pink", Waveform::PinkNoise}, {"brown", Waveform::BrownNoise}});
    // In a track the sweep multiplies the note's pitch, so the default is 1: A4 then plays at 440
    // Hz. A layer on its own defaults to a steady 440 Hz.
    l.frequency = Sweep(j, path, "frequency", inTrack ? SynthSweep{1, 1} : SynthSweep{}, 0.001f, 24000);
    // An empty vibrato object already switches it on, at 5 Hz and half a semitone; without the key
    // both stay 0.
    if (auto it = j.find("vibrato"); it != j.end()) {
      const std::string at = path + ".vibrato";
      Keys(*it, at, {"rate", "depth"});
      l.vibratoRate = Number(*it, at, "rate", 5, 0, 200);
      l.vibratoDepth = Number(*it, at, "depth", 0.5f, 0, 24);
    }
    l.pulseWidth = Number(j, path, "pulseWidth", 0.5f, 0.05f, 0.95f);
    if (!inTrack) {
      l.start = Number(j, path, "start", 0, 0, 60);
      l.length = Number(j, path, "length", 0.5f, 0.0001f, 60);
    }
    if (auto it = j.find("envelope"); it != j.end()) {
      const std::string at = path + ".envelope";
      Keys(*it, at, {"attack", "hold", "decay", "sustain", "release"});
      SynthEnvelope& e = l.envelope;
      e.attack = Number(*it, at, "attack", e.attack, 0.0001f, 10);
      e.hold = Number(*it, at, "hold", e.hold, 0, 10);
      e.decay = Number(*it, at, "decay", e.decay, 0, 30);
      e.sustain = Number(*it, at, "sustain", e.sustain, 0, 1);
      e.release = Number(*it, at, "release", e.release, 0, 10);
    }
    l.filter = Choice<FilterKind>(j, path, "filter", FilterKind::None,
                                  {{"none", FilterKind::None}, {"lowpass", FilterKind::LowPass},
                                   {"highpass", FilterKind::HighPass}, {"bandpass", FilterKind::BandPass}});
    l.cutoff = Sweep(j, path, "cutoff", l.cutoff, 20, 24000);
    // Needs the filter to be read first. A cutoff has no effect without one, so it is refused even
    // when "none" is written out.
    if (l.filter == FilterKind::None && j.contains("cutoff")) Fail(path + ".cutoff", "a cutoff needs a \"filter\"");
    l.resonance = Number(j, path, "resonance", l.resonance, 0.1f, 30);
    l.drive = Number(j, path, "drive", 0, 0, 10);
    l.gain = Number(j, path, "gain", 1, 0, 4);
    if (auto it = j.find("repeat"); it != j.end()) {
      const std::string at = path + ".repeat";
      Keys(*it, at, {"count", "interval", "gain", "pitch"});
      const float count = Number(*it, at, "count", 1, 1, 64);
      // The range check comes first, so the cast to int fits; 2.5 becomes 2, differs and is
      // refused.
      if (count != static_cast<float>(static_cast<int>(count))) Fail(at + ".count", "expected a whole number");
      l.repeat = static_cast<int>(count);
      l.interval = Number(*it, at, "interval", l.interval, 0, 10);
      l.repeatGain = Number(*it, at, "gain", 1, 0, 2);
      l.repeatPitch = Number(*it, at, "pitch", 1, 0.1f, 10);
    }
    return l;
  }

  SynthNote Note(const Json& j, const std::string& path) const {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) Fail(path, "expected [note, beat, beats] or [note, beat, beats, velocity]");
    SynthNote n;
    if (j[0].is_string()) {
      // NotePitch knows neither the file nor the path, so its error is caught and raised again
      // with both.
      try {
        n.pitch = NotePitch(j[0].get<std::string>());
      } catch (const SynthError&) {
        Fail(path + "[0]", "expected a note name like \"A4\", \"C#3\" or \"Bb2\"");
      }
    } else {
      n.pitch = Number(j[0], path + "[0]", 1, 20000);
    }
    // Counted in beats; RenderSynth converts with the tempo. A position past the recipe's end is
    // accepted: it is silent in a plain recipe and wraps round in a loop.
    n.beat = Number(j[1], path + "[1]", 0, 10000);
    n.beats = Number(j[2], path + "[2]", 0.001f, 1000);
    if (j.size() == 4) n.velocity = Number(j[3], path + "[3]", 0, 1);
    return n;
  }

  // Exactly one of length and beats must be given. Tempo is read before beats, because the
  // conversion to seconds divides by it.
  SynthRecipe Recipe(const Json& j) const {
    Keys(j, "$", {"name", "sampleRate", "length", "beats", "loop", "gain", "seed", "tempo", "layers", "tracks"});
    SynthRecipe r;
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string() || it->get<std::string>().empty()) Fail("$.name", "expected a non-empty string");
      r.name = it->get<std::string>();
    }
    const float rate = Number(j, "$", "sampleRate", 44100, 8000, 96000);
    if (rate != static_cast<float>(static_cast<int>(rate))) Fail("$.sampleRate", "expected a whole number");
    r.sampleRate = static_cast<int>(rate);
    r.tempo = Number(j, "$", "tempo", r.tempo, 20, 400);
    if (j.contains("length") && j.contains("beats")) Fail("$", "give \"length\" or \"beats\", not both");
    if (j.contains("beats")) {
      // 8 beats at tempo 120 last 8 * 60 / 120 = 4 s. The limit on beats alone is not enough: 1024
      // beats at tempo 400 would last 153.6 s, so the result is checked again.
      r.length = Number(j, "$", "beats", 4, 0.25f, 1024) * 60.0f / r.tempo;
      if (r.length > 60) Fail("$.beats", "longer than 60 seconds");
    } else if (j.contains("length")) {
      r.length = Number(j, "$", "length", 1, 0.001f, 60);
    } else {
      Fail("$", "expected \"length\" (seconds) or \"beats\"");
    }
    if (auto it = j.find("loop"); it != j.end()) {
      if (!it->is_boolean()) Fail("$.loop", "expected true or false");
      r.loop = it->get<bool>();
    }
    r.gain = Number(j, "$", "gain", r.gain, 0, 1);
    r.seed = static_cast<std::uint32_t>(Number(j, "$", "seed", 1, 0, 1e9f));
    if (auto it = j.find("layers"); it != j.end()) {
      if (!it->is_array()) Fail("$.layers", "expected a list of layers");
      for (std::size_t i = 0; i < it->size(); ++i) r.layers.push_back(Layer((*it)[i], fmt::format("$.layers[{}]", i), false));
    }
    if (auto it = j.find("tracks"); it != j.end()) {
      if (!it->is_array()) Fail("$.tracks", "expected a list of tracks");
      for (std::size_t i = 0; i < it->size(); ++i) {
        const std::string at = fmt::format("$.tracks[{}]", i);
        const Json& t = (*it)[i];
        Keys(t, at, {"instrument", "notes"});
        // Both keys are tested with contains first, because operator[] on a const object must not
        // be given a missing key.
        if (!t.contains("instrument")) Fail(at, "expected an \"instrument\"");
        if (!t.contains("notes") || !t["notes"].is_array()) Fail(at, "expected a list of \"notes\"");
        SynthTrack track;
        track.instrument = Layer(t["instrument"], at + ".instrument", true);
        for (std::size_t n = 0; n < t["notes"].size(); ++n) {
          track.notes.push_back(Note(t["notes"][n], fmt::format("{}.notes[{}]", at, n)));
        }
        r.tracks.push_back(std::move(track));
      }
    }
    // An empty list counts as a missing one, but a track with no notes passes.
    if (r.layers.empty() && r.tracks.empty()) Fail("$", "expected \"layers\" or \"tracks\": the recipe makes no sound");
    return r;
  }

 private:
  std::string source_;
};

}  // namespace

SynthRecipe ParseSynthRecipe(std::string_view text, std::string_view source) {
  // With exceptions switched off, bad input comes back as a discarded value, so callers see a
  // SynthError and not the JSON library's own exception type.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) throw SynthError(fmt::format("{}: not valid JSON", source));
  return Reader(source).Recipe(j);
}

SynthRecipe LoadSynthRecipe(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SynthError(fmt::format("{}: cannot read", path.string()));
  std::stringstream text;
  text << in.rdbuf();
  SynthRecipe recipe = ParseSynthRecipe(text.str(), path.string());
  // An empty name can only mean a missing key, since the reader refuses empty strings; door.json
  // then gives "door".
  if (recipe.name.empty()) recipe.name = path.stem().string();
  return recipe;
}

}  // namespace engine
