// Opening devices: the SDL device (on SDL's dummy driver under test), and the
// fallback when a device cannot open.

#include "audio_test_util.h"

#include "engine/core/log.h"

#include <cstdlib>

namespace {

class FailingDevice final : public engine::AudioDevice {
 public:
  const char* Name() const override { return "broken"; }
  bool Open(engine::Mixer&, std::string& error) override {
    error = "no sound card";
    return false;
  }
  void Close() override {}
  void Drain() override {}
};

TEST(AudioDevices, AFailedOpenLeavesASilentDeviceAndTheGameRunsOn) {
  engine::Loop loop;
  auto& audio = loop.System<engine::AudioSystem>();
  engine::log::LogCapture log;
  EXPECT_FALSE(audio.Open(std::make_unique<FailingDevice>()));
  EXPECT_TRUE(log.Contains(engine::log::Level::Warning,
                           "Audio device 'broken' could not open (no sound card); the game runs on without sound"));
  ASSERT_NE(audio.DeviceAs<engine::NullAudioDevice>(), nullptr);

  auto& source = loop.CreateScene("S").CreateObject("Gun").AddComponent<engine::AudioSource>();
  source.clip = audio_test::Constant("shot", 0.1, 0.5f);
  source.Play();
  loop.RunFrames(3);
  EXPECT_TRUE(source.IsPlaying());
  loop.RunFrames(4);
  EXPECT_FALSE(source.IsPlaying()) << "the silent device still advances with the frames";
}

TEST(AudioDevices, SdlDeviceOpensPlaysAndCloses) {
  // The test runner sets SDL_AUDIODRIVER=dummy; a run without it uses the
  // machine's own driver, which may not exist.
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) GTEST_SKIP() << "SDL_AUDIODRIVER is not set";
  engine::Loop loop;
  auto& audio = loop.System<engine::AudioSystem>();
  ASSERT_TRUE(audio.Open(std::make_unique<engine::SdlAudioDevice>()));
  EXPECT_FALSE(audio.Recording());
  auto& source = loop.CreateScene("S").CreateObject("Music").AddComponent<engine::AudioSource>();
  source.clip = audio_test::Constant("theme", 0.5, 0.25f);
  source.loop = true;
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  for (int i = 0; i < 5000; ++i) source.SetPitch(i % 2 ? 1.0f : 1.5f);  // floods the queue: drained under the lock
  loop.RunFrames(3);
  EXPECT_TRUE(source.IsPlaying());
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(audio.Open(std::make_unique<engine::NullAudioDevice>()));  // swap devices mid-run
  loop.RunFrames(1);
}

}  // namespace
