#pragma once
// A scene with a recording null device, the real settings service on a
// temporary data folder, and a code-built global audio service whose entries
// are made from constant clips (so every play is identified by its clip name).

#include "core/audio/global_audio.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "core/settings/game_settings_service.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace audio_fw_test {

inline engine::AudioClipPtr Clip(const std::string& name, double seconds = 0.25, float value = 0.5f) {
  constexpr int kRate = 48000;
  return engine::AudioClip::FromSamples(name, std::vector<float>(static_cast<std::size_t>(seconds * kRate), value), 1,
                                        kRate);
}

// The real settings service over saves in a temporary data folder, and a
// loop whose audio system records every play on a capturing null device.
struct AudioWorld {
  AudioWorld() : audio(loop.System<engine::AudioSystem>()) {
    engine::NullAudioSettings device;
    device.captureInMemory = true;
    audio.Open(std::make_unique<engine::NullAudioDevice>(device));
    settings.Initialize();
  }
  engine::NullAudioDevice& Device() const { return *audio.DeviceAs<engine::NullAudioDevice>(); }

  tarvix_test::TempDataFolder folder;
  Core::SaveLoadService saveLoad;
  Core::SessionProgressService progress{saveLoad};
  Core::GameSettingsService settings{progress};
  engine::Loop loop;
  engine::AudioSystem& audio;
};

class AudioFixture : public testing::Test, public AudioWorld {
 protected:
  AudioFixture() : scene(loop.CreateScene("Test")) {
    engine::random::Seed(7);
    root = &scene.CreateObject("Audio");
    service = &root->AddComponent<Core::GlobalAudioService>();
    sounds = &root->CreateChild("Sounds");
    musics = &root->CreateChild("Musics");
    service->SetEntryParents(&sounds->GetTransform(), &musics->GetTransform());
    service->ProvideSettings(settings);
  }

  // A sound entry under the sounds parent with clips named "<name>_0", "<name>_1", ...
  Core::GlobalSound& AddSound(Core::GlobalSoundType type, const std::string& name, int variants = 1,
                              double seconds = 0.25, engine::GameObject* parent = nullptr) {
    auto& sound = (parent != nullptr ? parent : sounds)->CreateChild(name).AddComponent<Core::GlobalSound>();
    sound.SetType(type);
    std::vector<engine::AudioClipPtr> clips;
    for (int i = 0; i < variants; ++i) clips.push_back(Clip(name + "_" + std::to_string(i), seconds));
    sound.SetVariants(std::move(clips));
    return sound;
  }

  // Clip names of every play so far, in order.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const engine::PlayRecord& r : audio.Records()) out.push_back(r.clip);
    return out;
  }
  int Frames(double seconds) const { return static_cast<int>(seconds * 60.0 + 0.5); }

  engine::Scene& scene;
  engine::GameObject* root = nullptr;
  engine::GameObject* sounds = nullptr;
  engine::GameObject* musics = nullptr;
  Core::GlobalAudioService* service = nullptr;
};

}  // namespace audio_fw_test
