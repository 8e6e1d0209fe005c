// tarvix_synth: synthesiser recipes to WAV.
//
//   tarvix_synth content/sounds/recipes --out content/sounds
//   tarvix_synth content/sounds/recipes --check
//   tarvix_synth content/sounds/recipes --listen /tmp/listen.wav
//   tarvix_synth content/sounds/recipes --out /tmp/sounds --play
//
// Every recipe (a .json file, or every .json file of a folder) is rendered to
// <out>/<name>.wav as 16-bit mono. --listen also plays every clip, one after
// the other, through audio sources on the null audio device and writes what
// the mixer produced (looping clips play twice round, so the seam is heard).
// --play does the same through the sound card (SDL), in real time.

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rendered {
  engine::AudioClipPtr clip;
  bool loop = false;
};

void PrintStats(const engine::AudioClip& clip, bool loop) {
  float peak = 0;
  double sum = 0;
  for (float s : clip.Samples()) {
    peak = std::max(peak, std::fabs(s));
    sum += static_cast<double>(s) * s;
  }
  const double rms = std::sqrt(sum / static_cast<double>(clip.Samples().size()));
  fmt::print("{:<14} {:6.3f} s  {} Hz  peak {:.3f}  rms {:.3f}{}\n", clip.Name(), clip.Length(), clip.SampleRate(),
             peak, rms, loop ? "  (loops)" : "");
}

// Plays each clip in turn through audio sources: on the null device
// (capturing to `path`), or on the sound card in real time when `path` is empty.
bool Listen(const std::vector<Rendered>& clips, const std::string& path) {
  engine::Loop loop;
  auto& audio = loop.System<engine::AudioSystem>();
  const bool live = path.empty();
  if (live) {
    if (!audio.Open(std::make_unique<engine::SdlAudioDevice>())) return false;
  } else {
    engine::NullAudioSettings settings;
    settings.wavPath = path;
    if (!audio.Open(std::make_unique<engine::NullAudioDevice>(settings))) return false;
  }
  auto& source = loop.CreateScene("Listen").CreateObject("Speaker").AddComponent<engine::AudioSource>();
  const double frame = loop.Settings().headlessFrameDelta;
  for (const Rendered& r : clips) {
    source.clip = r.clip;
    source.loop = r.loop;
    source.Play();
    const double seconds = r.clip->Length() * (r.loop ? 2.0 : 1.0) + 0.3;
    const int frames = static_cast<int>(std::ceil(seconds / frame));
    if (live) {
      int n = 0;
      loop.RunRealtime([&] { return n++ < frames; });
    } else {
      loop.RunFrames(frames);
    }
    source.Stop();
  }
  loop.RunFrames(1);
  for (const engine::PlayRecord& p : audio.Records()) {
    fmt::print("played {:<14} from {:7.3f} s to {:7.3f} s\n", p.clip, p.startTime, p.endTime);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Renders synthesiser recipes to WAV files"};
  std::vector<std::string> inputs;
  std::string out;
  std::string listen;
  bool check = false;
  bool play = false;
  app.add_option("recipes", inputs, "recipe files or folders of them")->required();
  app.add_option("-o,--out", out, "output folder (default: the folder that holds the recipes folder)");
  app.add_option("--listen", listen, "also play every clip through the null device into this WAV file");
  app.add_flag("--play", play, "also play every clip on the sound card");
  app.add_flag("--check", check, "only parse the recipes");
  CLI11_PARSE(app, argc, argv);

  std::vector<fs::path> files;
  for (const std::string& in : inputs) {
    if (fs::is_directory(in)) {
      for (const auto& entry : fs::directory_iterator(in)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
      }
    } else {
      files.emplace_back(in);
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    fmt::print(stderr, "no recipes found\n");
    return 1;
  }

  int failures = 0;
  std::vector<Rendered> rendered;
  for (const fs::path& file : files) {
    try {
      const engine::SynthRecipe recipe = engine::LoadSynthRecipe(file);
      if (check) continue;
      Rendered r{engine::RenderSynth(recipe), recipe.loop};
      fs::path folder = out.empty() ? file.parent_path() : fs::path(out);
      if (out.empty() && folder.filename() == "recipes") folder = folder.parent_path();
      const std::string error = engine::WriteWav(folder / (recipe.name + ".wav"), *r.clip);
      if (!error.empty()) {
        fmt::print(stderr, "{}\n", error);
        ++failures;
        continue;
      }
      PrintStats(*r.clip, r.loop);
      rendered.push_back(std::move(r));
    } catch (const engine::SynthError& e) {
      fmt::print(stderr, "{}\n", e.what());
      ++failures;
    }
  }
  if (!listen.empty() && !rendered.empty() && !Listen(rendered, listen)) {
    fmt::print(stderr, "cannot write {}\n", listen);
    ++failures;
  }
  if (play && !rendered.empty() && !Listen(rendered, {})) ++failures;
  return failures == 0 ? 0 : 1;
}
