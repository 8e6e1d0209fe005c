#pragma once
// Clips and a scene with a capturing null device, shared by the audio tests.

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace audio_test {

constexpr int kRate = 48000;
constexpr int kFramesPerFrame = kRate / 60;  // device frames mixed per loop frame

// A mono clip whose every sample is `value`.
inline engine::AudioClipPtr Constant(std::string name, double seconds, float value, int rate = kRate) {
  return engine::AudioClip::FromSamples(std::move(name),
                                        std::vector<float>(static_cast<std::size_t>(seconds * rate), value), 1, rate);
}

// A mono clip whose sample i is i / frames * 0.5: its value tells where in the clip playback is.
inline engine::AudioClipPtr Ramp(std::string name, double seconds, int rate = kRate) {
  const auto n = static_cast<std::size_t>(seconds * rate);
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = 0.5f * static_cast<float>(i) / static_cast<float>(n);
  return engine::AudioClip::FromSamples(std::move(name), std::move(s), 1, rate);
}

class AudioScene : public testing::Test {
 protected:
  AudioScene() : audio(loop.System<engine::AudioSystem>()), scene(loop.CreateScene("Test")) {
    engine::NullAudioSettings settings;
    settings.captureInMemory = true;
    audio.Open(std::make_unique<engine::NullAudioDevice>(settings));
    device = audio.DeviceAs<engine::NullAudioDevice>();
  }

  engine::AudioSource& Source(const std::string& name) {
    return scene.CreateObject(name).AddComponent<engine::AudioSource>();
  }
  // Left channel of the captured output at device time t.
  float Out(double t) const {
    const auto i = static_cast<std::size_t>(std::llround(t * kRate));
    return device->Captured().at(2 * i);
  }
  const engine::PlayRecord& Record(std::size_t i) const { return audio.Records().at(i); }

  engine::Loop loop;
  engine::AudioSystem& audio;
  engine::Scene& scene;
  engine::NullAudioDevice* device = nullptr;
};

}  // namespace audio_test
