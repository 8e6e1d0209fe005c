#pragma once
// The hub's audio scope (the Reception scene): no sounds of its own, one
// piece of music. The hub's installer creates ReceptionAudioService from its
// template as the scene's single AudioService<ReceptionSoundType,
// ReceptionMusicType>; the hub initialises it when it wakes and plays
// MainTheme.

#include "core/audio/audio_enum.h"
#include "core/audio/audio_service.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Core {

enum class ReceptionSoundType : std::int32_t {};
enum class ReceptionMusicType : std::int32_t { MainTheme = 0 };

template <>
struct AudioEnumTraits<ReceptionSoundType> {
  static constexpr std::string_view kName = "ReceptionSoundType";
  static constexpr std::array<const char*, 0> kMembers = {};
};
template <>
struct AudioEnumTraits<ReceptionMusicType> {
  static constexpr std::string_view kName = "ReceptionMusicType";
  static constexpr std::array<const char*, 1> kMembers = {"MainTheme"};
};

class ReceptionAudioService final : public AudioService<ReceptionSoundType, ReceptionMusicType> {};
class ReceptionSound final : public Sound<ReceptionSoundType> {};
class ReceptionMusic final : public Music<ReceptionMusicType> {};

}  // namespace Core
