/*
 * Plays a Mixer through SDL and can copy what it renders to a WAV file. Open starts the device,
 * after which SDL calls Callback on its own audio thread to render each block. Samples for the
 * file pass through a lock-free ring, so disk writes stay on the thread that calls Advance,
 * FinishCapture or Close. Those three empty the ring as its single consumer, so they must not
 * overlap. Drain takes the device lock to apply mixer commands between blocks.
 */
#include "engine/audio/audio_device.h"

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace engine {

SdlAudioDevice::SdlAudioDevice() : SdlAudioDevice(Settings{}) {}
SdlAudioDevice::SdlAudioDevice(Settings settings) : settings_(settings) {}
SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Callback(void* user, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  // SDL counts bytes: with two channels, 4096 bytes are 4096 / (4 * 2) = 512 frames.
  const int frames = bytes / static_cast<int>(sizeof(float) * Mixer::kChannels);
  auto* out = reinterpret_cast<float*>(stream);
  self->mixer_->Render(out, frames);
  if (self->capture_ != nullptr) {
    const int samples = frames * Mixer::kChannels;
    for (int i = 0; i < samples; ++i) {
      if (!self->capture_->Push(out[i])) {
        // The audio thread must not wait for the writer, so the rest of the block is lost and
        // FinishCapture reports it.
        self->captureOverflowed_.store(true, std::memory_order_relaxed);
        break;
      }
    }
  }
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
  if (!settings_.wavPath.empty()) {
    if (!wav_.Open(settings_.wavPath, have.freq, Mixer::kChannels)) {
      error = wav_.Error();
      Close();
      return false;
    }
    // Two seconds of samples: 48000 Hz stereo asks for 192000 slots, which the ring rounds up to
    // 262144. It must exist before the device is unpaused, since the callback tests the pointer
    // without a lock.
    capture_ = std::make_unique<SpscRing<float>>(static_cast<std::size_t>(have.freq) * Mixer::kChannels * 2);
    captureOverflowed_.store(false);
    captureBlock_.reserve(4096);
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  // The callback uses mixer_ and capture_, so the device goes first; only then can the ring be
  // emptied for good and released.
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a callback in progress
    device_ = 0;
  }
  if (wav_.IsOpen()) {
    DrainCapture();
    if (!wav_.Finish()) log::Error("Audio capture: {}", wav_.Error());
  }
  capture_.reset();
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

namespace engine {

void SdlAudioDevice::DrainCapture() {
  if (capture_ == nullptr || !wav_.IsOpen()) return;
  float sample = 0;
  captureBlock_.clear();
  while (capture_->Pop(sample)) {
    captureBlock_.push_back(sample);
    if (captureBlock_.size() == 4096) {
      wav_.Write(captureBlock_);
      captureBlock_.clear();
    }
  }
  // Whole frames only: a half-pushed frame (an overflow) is dropped.
  captureBlock_.resize(captureBlock_.size() - captureBlock_.size() % Mixer::kChannels);
  if (!captureBlock_.empty()) wav_.Write(captureBlock_);
}

void SdlAudioDevice::Advance(double) { DrainCapture(); }

bool SdlAudioDevice::FinishCapture(std::string& error) {
  if (!wav_.IsOpen() && wav_.Path().empty()) return true;
  // Stops the producer, so that the drain below reaches a final end and the ring can be released.
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  DrainCapture();
  bool ok = wav_.Finish();
  error = wav_.Error();
  if (ok && captureOverflowed_.load()) {
    ok = false;
    error = wav_.Path() + ": frames stalled and part of the sound was lost before it could be written";
  }
  capture_.reset();
  return ok;
}

}  // namespace engine
