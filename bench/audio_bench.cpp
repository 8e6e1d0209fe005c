// The mixer's cost: 32 looping voices (mono and stereo clips at 44.1 kHz,
// pitches from 0.75 to 1.5, so every one resamples) mixed to 48 kHz stereo.
// core_percent is the share of one core that mixing in real time takes; the
// target is under 2. allocs_per_block must be 0: Render runs in the audio
// callback, where the heap is off limits.
//
//   cmake --preset release && cmake --build --preset release --target audio_bench
//   build/release/bench/audio_bench

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

#include "bench/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>


namespace {

constexpr int kRate = 48000;
constexpr int kVoices = 32;

std::vector<engine::AudioClipPtr> MakeClips() {
  std::vector<engine::AudioClipPtr> clips;
  for (int i = 0; i < 4; ++i) {
    const int channels = i % 2 + 1;
    std::vector<float> s(static_cast<std::size_t>(44100 * channels));
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = 0.1f * std::sin(0.01f * static_cast<float>(k) * (i + 1));
    clips.push_back(engine::AudioClip::FromSamples("clip" + std::to_string(i), std::move(s), channels, 44100));
  }
  return clips;
}

float PitchOf(int voice) { return 0.75f + 0.75f * static_cast<float>(voice) / kVoices; }

void SetCounters(benchmark::State& state, int blockFrames, long allocations) {
  const double audioSeconds = static_cast<double>(state.iterations()) * blockFrames / kRate;
  state.counters["core_percent"] =
      benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_block"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The mixer alone, as the audio callback runs it: one block per iteration.
void BM_Mix32Voices(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const auto clips = MakeClips();
  engine::Mixer mixer(64, 1024, kRate);
  for (int v = 0; v < kVoices; ++v) {
    engine::MixerCommand c;
    c.kind = engine::MixerCommand::Kind::Play;
    c.voice = static_cast<std::uint32_t>(v);
    c.seq = 1;
    c.clip = clips[static_cast<std::size_t>(v) % clips.size()].get();
    c.loop = true;
    c.pitch = PitchOf(v);
    c.volume = 0.5f;
    mixer.Push(c);
  }
  std::vector<float> out(static_cast<std::size_t>(block) * 2);
  mixer.Render(out.data(), block);
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    mixer.Render(out.data(), block);
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, block, bench::AllocationCount() - before);
}
BENCHMARK(BM_Mix32Voices)->Arg(256)->Arg(1024);

// The whole path in a headless frame: 32 AudioSource components, the audio
// system's end-of-frame work and the null device mixing the frame's 800 frames.
void BM_Frame32Sources(benchmark::State& state) {
  const auto clips = MakeClips();
  engine::Loop loop;
  engine::NullAudioSettings settings;
  settings.record = false;
  loop.AddSystem(std::make_unique<engine::AudioSystem>(std::make_unique<engine::NullAudioDevice>(settings)));
  engine::Scene& scene = loop.CreateScene("Bench");
  for (int v = 0; v < kVoices; ++v) {
    auto& source = scene.CreateObject("Source").AddComponent<engine::AudioSource>();
    source.clip = clips[static_cast<std::size_t>(v) % clips.size()];
    source.loop = true;
    source.pitch = PitchOf(v);
    source.volume = 0.5f;
    source.Play();
  }
  loop.RunFrames(3);
  const long before = bench::AllocationCount();
  for (auto _ : state) loop.RunFrame(1.0 / 60);
  SetCounters(state, kRate / 60, bench::AllocationCount() - before);
}
BENCHMARK(BM_Frame32Sources);

}  // namespace

BENCHMARK_MAIN();
