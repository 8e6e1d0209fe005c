#pragma once
// StringToHash: the numeric identifier of an animation name (a parameter, a
// trigger or a state). Code that sets a trigger every frame hashes its name
// once and passes the number. The hash is FNV-1a over the name's bytes, so it
// is the same on every run, machine and build, and a constant expression.

#include <cstdint>
#include <string_view>

namespace engine {

constexpr std::int32_t StringToHash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char ch : name) {
    h ^= static_cast<std::uint8_t>(ch);
    h *= 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

}  // namespace engine
