#pragma once
// Names of the sound and music enumerations, for messages and content.
//
// Every enumeration an audio service is keyed by gives its name and its
// members, numbered from 0 in order, through a specialisation of
// AudioEnumTraits next to its definition:
//
//   template <> struct Core::AudioEnumTraits<GlobalSoundType> {
//     static constexpr std::string_view kName = "GlobalSoundType";
//     static constexpr std::array<const char*, 3> kMembers = {"LevelWin", "LevelLose", "SplashScreen"};
//   };
//
// From that one list come the lookup errors ("GlobalSoundType.LevelWin"),
// the component registry's member names (RegisterAudioEnum) and the names a
// state audio player's `_target` may be written with in a controller file.

#include "engine/data/registry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Core {

template <class E>
struct AudioEnumTraits;  // specialised per enumeration: kName, kMembers

// A sound or music value with no registered entry in the service asked.
class AudioLookupError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// "TarvixSoundType.Shot", or "TarvixSoundType(42)" for a number no member has.
template <class E>
std::string AudioEnumValueName(E value) {
  using Traits = AudioEnumTraits<E>;
  const auto number = static_cast<std::int64_t>(value);
  std::string out(Traits::kName);
  if (number >= 0 && static_cast<std::size_t>(number) < Traits::kMembers.size()) {
    return out.append(".").append(Traits::kMembers[static_cast<std::size_t>(number)]);
  }
  return out.append("(").append(std::to_string(number)).append(")");
}

// The member called `name`, or nothing.
template <class E>
std::optional<E> AudioEnumFromName(std::string_view name) {
  const auto& members = AudioEnumTraits<E>::kMembers;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (name == members[i]) return static_cast<E>(i);
  }
  return std::nullopt;
}

namespace detail {
template <class E, std::size_t... I>
void RegisterAudioEnum(engine::Registry& registry, std::index_sequence<I...>) {
  using Traits = AudioEnumTraits<E>;
  registry.Enum<E>(std::string(Traits::kName), {std::pair<const char*, E>{Traits::kMembers[I], static_cast<E>(I)}...});
}
}  // namespace detail

// Names the members of E in the registry, so templates write "Shot" for 26.
template <class E>
void RegisterAudioEnum(engine::Registry& registry) {
  detail::RegisterAudioEnum<E>(registry, std::make_index_sequence<AudioEnumTraits<E>::kMembers.size()>{});
}

}  // namespace Core
