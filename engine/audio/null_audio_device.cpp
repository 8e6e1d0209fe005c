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

}  // namespace

NullAudioDevice::NullAudioDevice(NullAudioSettings settings) : settings_(std::move(settings)) {
  settings_.sampleRate = std::clamp(settings_.sampleRate, 8000, 192000);
}

NullAudioDevice::~NullAudioDevice() { Close(); }

bool NullAudioDevice::Open(Mixer& mixer, std::string& error) {
  Close();
  if (!settings_.wavPath.empty() && !wav_.Open(settings_.wavPath, settings_.sampleRate, Mixer::kChannels)) {
    error = wav_.Error();
    return false;
  }
  mixer_ = &mixer;
  mixer.SetSampleRate(settings_.sampleRate);
  block_.assign(static_cast<std::size_t>(kMaxBlockFrames) * Mixer::kChannels, 0.0f);
  pending_ = 0;
  return true;
}

bool NullAudioDevice::FinishCapture(std::string& error) {
  if (wav_.Finish()) return true;
  error = wav_.Error();
  return false;
}

void NullAudioDevice::Close() {
  // A capture nobody finished is still closed; its failure is logged here,
  // since no caller is left to ask.
  if (wav_.IsOpen() && !wav_.Finish()) log::Error("Audio capture: {}", wav_.Error());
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
  const bool listened = settings_.captureInMemory || wav_.IsOpen();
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
    if (wav_.IsOpen()) wav_.Write(std::span<const float>(block_.data(), samples));  // a failure waits for FinishCapture
    renderedFrames_ += static_cast<std::uint64_t>(n);
    frames -= static_cast<std::uint64_t>(n);
  }
}

}  // namespace engine
