#include "engine/core/random.h"

#include "engine/core/loop.h"

namespace engine::random {
namespace {

// xoshiro256** seeded through splitmix64: small, fast and well distributed.
struct Generator {
  std::uint64_t s[4]{};
  std::uint64_t seed = 0;

  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  void Reseed(std::uint64_t value) {
    seed = value;
    std::uint64_t x = value;
    for (auto& word : s) word = SplitMix(x);
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

struct LoopGenerator {
  Generator g;
  LoopGenerator() { g.Reseed(0x7A5D1C0FFEEull); }
};

// The current loop's (engine/core/loop.h): each game draws its own sequence.
Generator& G() { return CurrentLoopLocal<LoopGenerator>().g; }

}  // namespace

void Seed(std::uint64_t seed) { G().Reseed(seed); }
std::uint64_t CurrentSeed() { return G().seed; }

int Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  std::uint64_t r;
  do {
    r = G().Next();
  } while (r >= limit);
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r % span));
}

float Value() {
  // 24 random bits over 2^24 - 1 reach both 0 and 1 exactly.
  const auto bits = static_cast<std::uint32_t>(G().Next() >> 40);
  return static_cast<float>(bits) / 16777215.0f;
}

float Range(float min, float max) {
  const float t = Value();
  const float v = min + (max - min) * t;
  // Rounding may step a hair outside the interval; keep it closed.
  const float lo = min < max ? min : max;
  const float hi = min < max ? max : min;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace engine::random
