// The synthesiser: recipes it refuses, what rendering guarantees, and that
// the shipped sounds are what their recipes make.

#include "engine/audio/audio_clip.h"
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Checks the synthesiser from recipe text to finished clip. Bad recipes must throw with a message
// that points at the faulty key, and good ones are parsed, rendered and measured by peak, zero
// crossings and single samples, since the sound itself cannot be compared by ear. The last test
// renders the recipes in the content folder again and compares them with the WAV files beside
// them, so it depends on those files having been regenerated after a recipe changed.
TEST(Synth, RefusesBadRecipesNamingThePathAndWhatWasExpected) {
  const std::pair<const char*, const char*> cases[] = {
      {"{", "r.json: not valid JSON"},
      {R"({"length": 1})", "r.json: $: expected \"layers\" or \"tracks\": the recipe makes no sound"},
      {R"({"layers": [{}]})", "r.json: $: expected \"length\" (seconds) or \"beats\""},
      {R"({"length": 1, "layers": [{"wave": "sin"}]})", "$.layers[0].wave: expected one of \"sine\""},
      {R"({"length": 1, "layers": [{"gian": 1}]})", "$.layers[0]: unknown key 'gian' (expected one of: wave,"},
      {R"({"length": 1, "layers": [{"envelope": {"decay": -1}}]})", "$.layers[0].envelope.decay: -1 is outside 0..30"},
      {R"({"length": 1, "layers": [{"frequency": [440]}]})", "$.layers[0].frequency: expected a number or [from, to]"},
      {R"({"length": 1, "layers": [{"cutoff": 500}]})", "$.layers[0].cutoff: a cutoff needs a \"filter\""},
      {R"({"length": 1, "layers": [{"repeat": {"count": 2.5}}]})", "$.layers[0].repeat.count: expected a whole number"},
      {R"({"length": 90, "layers": [{}]})", "$.length: 90 is outside"},
      {R"({"beats": 4, "tracks": [{"instrument": {}, "notes": [["H4", 0, 1]]}]})",
       "$.tracks[0].notes[0][0]: expected a note name like \"A4\""},
      {R"({"beats": 4, "tracks": [{"instrument": {"start": 1}, "notes": []}]})",
       "$.tracks[0].instrument: unknown key 'start'"},
  };
  for (const auto& [json, message] : cases) {
    try {
      engine::ParseSynthRecipe(json, "r.json");
      // Reached only if parsing did not throw, which is a failure for each of these recipes.
      ADD_FAILURE() << "accepted: " << json;
    } catch (const engine::SynthError& e) {
      // A substring search, so a row may quote just the telling part of the message.
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << "got: " << e.what();
    }
  }
}

// C4 lies nine semitones below A4: 440 / 2^(9/12) = 261.626. The refused names lack an octave,
// have a two-digit one, put the octave first, double the sharp or use a letter that is no note.
TEST(Synth, NoteNames) {
  EXPECT_FLOAT_EQ(engine::NotePitch("A4"), 440.0f);
  EXPECT_NEAR(engine::NotePitch("C4"), 261.626f, 1e-3);
  EXPECT_NEAR(engine::NotePitch("C#3"), 138.591f, 1e-3);
  EXPECT_FLOAT_EQ(engine::NotePitch("Bb2"), engine::NotePitch("A#2"));
  for (const char* bad : {"H4", "A", "A10", "4A", "C##4"}) EXPECT_THROW(engine::NotePitch(bad), engine::SynthError) << bad;
}

// Zero crossings per second over [from, to) seconds: a rough pitch.
double Crossings(const engine::AudioClip& clip, double from, double to) {
  const auto& s = clip.Samples();
  // Seconds become sample indices directly, which holds for mono clips only. The window must lie
  // inside the clip, as nothing here clamps it.
  const auto a = static_cast<std::size_t>(from * clip.SampleRate()), b = static_cast<std::size_t>(to * clip.SampleRate());
  int n = 0;
  // Adds one whenever the sign differs from the previous sample's, with zero counted as positive.
  // A sine crosses twice per cycle, so 440 Hz gives about 880 a second.
  for (std::size_t i = a + 1; i < b; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n / (to - from);
}

TEST(Synth, RendersSweepsFiltersAndPeaksTheSameEveryTime) {
  // Three layers one after another: a sweep to 0.5 s, raw noise to 0.75 s and filtered noise to 1
  // s. Their envelopes hold a flat level, so each stretch can be measured by itself.
  const auto recipe = engine::ParseSynthRecipe(R"({
    "name": "probe", "length": 1.0, "gain": 0.5,
    "layers": [
      {"wave": "sine", "frequency": [2000, 200], "length": 0.5, "envelope": {"decay": 0, "sustain": 1, "release": 0}},
      {"wave": "white", "start": 0.5, "length": 0.25, "envelope": {"decay": 0, "sustain": 1, "release": 0}},
      {"wave": "white", "start": 0.75, "length": 0.25, "filter": "lowpass", "cutoff": 300,
       "envelope": {"decay": 0, "sustain": 1, "release": 0}}
    ]})",
                                               "probe.json");
  const auto clip = engine::RenderSynth(recipe);
  EXPECT_EQ(clip->Name(), "probe");
  EXPECT_EQ(clip->Frames(), 44100u);
  float peak = 0;
  for (float s : clip->Samples()) peak = std::max(peak, std::fabs(s));
  // The peak comes out at the recipe's gain, whatever the layers add up to.
  EXPECT_FLOAT_EQ(peak, 0.5f);
  // The factors fit a sweep that falls by equal ratios: its first tenth averages about 0.9 of
  // 2,000 Hz and its last about 1.12 of 200 Hz. A straight-line sweep would average 290 Hz at the
  // end, 580 crossings against the 448 expected, and fail the next check.
  EXPECT_NEAR(Crossings(*clip, 0.0, 0.05), 2 * 2000 * 0.9, 400) << "the sweep starts at 2 kHz";
  EXPECT_NEAR(Crossings(*clip, 0.45, 0.5), 2 * 200 * 1.12, 100) << "and ends near 200 Hz";
  EXPECT_GT(Crossings(*clip, 0.5, 0.75), 5 * Crossings(*clip, 0.75, 1.0)) << "the low-pass takes the highs out of noise";
  EXPECT_EQ(engine::RenderSynth(recipe)->Samples(), clip->Samples()) << "the same recipe renders the same samples";
}

// Four beats at tempo 120 last 2 s, or 88,200 frames at 44,100 Hz. The note starts at beat 3.5,
// which is 1.75 s, and holds to 2.25 s before its release, so its last part falls beyond the end.
TEST(Synth, LoopingRecipeWrapsItsTailOntoTheStart) {
  // This is a printf format, with %s standing for the loop flag; any other percent sign in the
  // recipe would have to be doubled.
  const char* json = R"({"beats": 4, "tempo": 120, "loop": %s, "tracks": [
      {"instrument": {"wave": "sine", "envelope": {"decay": 0, "sustain": 1, "release": 0.1}},
       "notes": [["A4", 3.5, 1]]}]})";
  char text[512];
  std::snprintf(text, sizeof text, json, "true");
  const auto looped = engine::RenderSynth(engine::ParseSynthRecipe(text, "loop.json"));
  std::snprintf(text, sizeof text, json, "false");
  const auto cut = engine::RenderSynth(engine::ParseSynthRecipe(text, "cut.json"));
  ASSERT_EQ(looped->Frames(), 88200u);
  EXPECT_EQ(cut->Samples()[100], 0.0f);
  EXPECT_NE(looped->Samples()[100], 0.0f) << "the note that crosses the end goes on at the start";
  const auto& s = looped->Samples();
  // At 440 Hz a full-scale sine moves at most 2 * pi * 440 / 44100 = 0.063 per sample, so a step
  // under 0.07 from last to first is no more than the wave's own motion.
  EXPECT_LT(std::fabs(s.back() - s.front()), 0.07f) << "the seam continues the waveform";
}

TEST(Synth, ShippedSoundsAreWhatTheirRecipesRender) {
  const fs::path sounds = fs::path(TARVIX_CONTENT_DIR) / "sounds";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(sounds / "recipes")) {
    if (entry.path().extension() != ".json") continue;
    const auto recipe = engine::LoadSynthRecipe(entry.path());
    const auto rendered = engine::RenderSynth(recipe);
    const engine::ClipLoad shipped = engine::LoadWav(sounds / (recipe.name + ".wav"));
    ASSERT_TRUE(shipped) << shipped.error << " (run the tarvix_sounds target after changing a recipe)";
    // Equal lengths must be certain before the loop below, which indexes both clips by the
    // rendered one's size.
    ASSERT_EQ(shipped.clip->Frames(), rendered->Frames()) << recipe.name;
    ASSERT_EQ(shipped.clip->SampleRate(), rendered->SampleRate()) << recipe.name;
    float worst = 0;
    for (std::size_t i = 0; i < rendered->Samples().size(); ++i) {
      worst = std::max(worst, std::fabs(rendered->Samples()[i] - shipped.clip->Samples()[i]));
    }
    EXPECT_LT(worst, 1e-3f) << recipe.name << " is stale: run the tarvix_sounds target";
    ++checked;
  }
  // Keeps the test from passing when the folder holds few or no recipes and nothing was compared.
  EXPECT_GE(checked, 5);
}

}  // namespace
