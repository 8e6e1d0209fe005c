#include "engine/audio/audio_device.h"

#include "engine/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace engine {

SdlAudioDevice::SdlAudioDevice() : SdlAudioDevice(Settings{}) {}
SdlAudioDevice::SdlAudioDevice(Settings settings) : settings_(settings) {}
SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Callback(void* user, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  const int frames = bytes / static_cast<int>(sizeof(float) * Mixer::kChannels);
  self->mixer_->Render(reinterpret_cast<float*>(stream), frames);
}

bool SdlAudioDevice::Open(Mixer& mixer, std::string& error) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    return false;
  }
  initialised_ = true;
  SDL_AudioSpec want{};
  want.freq = std::clamp(settings_.sampleRate, 8000, 192000);
  want.format = AUDIO_F32SYS;
  want.channels = Mixer::kChannels;
  want.samples = static_cast<Uint16>(std::clamp(settings_.bufferFrames, 64, 8192));
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ: SDL converts format and channels for us, so the
  // callback always sees interleaved float stereo.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    Close();
    return false;
  }
  mixer_ = &mixer;
  mixer.SetSampleRate(have.freq);  // the callback is not running yet: the device starts paused
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a callback in progress
    device_ = 0;
  }
  if (initialised_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
  }
  mixer_ = nullptr;
}

void SdlAudioDevice::Drain() {
  if (device_ == 0 || mixer_ == nullptr) return;
  SDL_LockAudioDevice(device_);
  mixer_->ApplyCommands();
  SDL_UnlockAudioDevice(device_);
}

}  // namespace engine
