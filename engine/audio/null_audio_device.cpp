#include "engine/audio/audio_device.h"

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// The longest block rendered at once; a longer advance renders several.
constexpr int kMaxBlockFrames = 4096;

void Put(std::FILE* f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}
void WriteHeader(std::FILE* f, int rate, std::uint64_t frames) {
  const std::uint32_t data = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * 4, 0xFFFFFFF0u));
  std::fwrite("RIFF", 1, 4, f);
  Put(f, 36 + data, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put(f, 16, 4);
  Put(f, 1, 2);  // integer PCM
  Put(f, 2, 2);
  Put(f, static_cast<std::uint32_t>(rate), 4);
  Put(f, static_cast<std::uint32_t>(rate) * 4, 4);
  Put(f, 4, 2);
  Put(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  Put(f, data, 4);
}
}  // namespace

NullAudioDevice::NullAudioDevice(NullAudioSettings settings) : settings_(std::move(settings)) {
  settings_.sampleRate = std::clamp(settings_.sampleRate, 8000, 192000);
}

NullAudioDevice::~NullAudioDevice() { Close(); }

bool NullAudioDevice::Open(Mixer& mixer, std::string& error) {
  Close();
  if (!settings_.wavPath.empty()) {
    wav_ = std::fopen(settings_.wavPath.c_str(), "wb");
    if (wav_ == nullptr) {
      error = "cannot write " + settings_.wavPath;
      return false;
    }
    WriteHeader(wav_, settings_.sampleRate, 0);
    wavFrames_ = 0;
  }
  mixer_ = &mixer;
  mixer.SetSampleRate(settings_.sampleRate);
  block_.assign(static_cast<std::size_t>(kMaxBlockFrames) * Mixer::kChannels, 0.0f);
  pending_ = 0;
  return true;
}

void NullAudioDevice::FinishWav() {
  if (wav_ == nullptr) return;
  std::fseek(wav_, 0, SEEK_SET);
  WriteHeader(wav_, settings_.sampleRate, wavFrames_);
  if (std::fclose(wav_) != 0) log::Error("Audio capture: cannot finish {}", settings_.wavPath);
  wav_ = nullptr;
}

void NullAudioDevice::Close() {
  FinishWav();
  mixer_ = nullptr;
}

void NullAudioDevice::Drain() {
  if (mixer_ != nullptr) mixer_->ApplyCommands();
}

void NullAudioDevice::Advance(double seconds) {
  if (mixer_ == nullptr || !(seconds > 0) || !std::isfinite(seconds)) return;
  pending_ += seconds * settings_.sampleRate;
  // Whole frames only; the fraction waits for the next frame.
  auto frames = static_cast<std::uint64_t>(std::floor(pending_ + 1e-6));
  pending_ -= static_cast<double>(frames);
  // Nobody hears this device: unless its output is kept or written, the
  // voices move on (positions, ends, events) without their samples being summed.
  const bool listened = settings_.captureInMemory || wav_ != nullptr;
  while (frames > 0) {
    const int n = static_cast<int>(std::min<std::uint64_t>(frames, kMaxBlockFrames));
    if (!listened) {
      mixer_->Skip(n);
      renderedFrames_ += static_cast<std::uint64_t>(n);
      frames -= static_cast<std::uint64_t>(n);
      continue;
    }
    mixer_->Render(block_.data(), n);
    const std::size_t samples = static_cast<std::size_t>(n) * Mixer::kChannels;
    if (settings_.captureInMemory) captured_.insert(captured_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(samples));
    if (wav_ != nullptr) {
      for (std::size_t i = 0; i < samples; ++i) {
        const long v = std::lround(std::clamp(block_[i], -1.0f, 1.0f) * 32767.0f);
        Put(wav_, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
      }
      wavFrames_ += static_cast<std::uint64_t>(n);
    }
    renderedFrames_ += static_cast<std::uint64_t>(n);
    frames -= static_cast<std::uint64_t>(n);
  }
}

}  // namespace engine
