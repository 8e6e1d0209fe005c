#pragma once
// One seedable source of randomness per game: each loop has its own
// (engine/core/loop.h), so two games in one process draw independently.
//
// The generator and the mapping to ranges are our own (not <random>'s
// distributions), so one seed gives the same run with g++ and clang alike.
// `tarvix --seed N` seeds it at start; tests seed it per case.

#include <cstdint>

namespace engine::random {

void Seed(std::uint64_t seed);
std::uint64_t CurrentSeed();

// A uniform integer in [minInclusive, maxExclusive). Equal bounds give
// minInclusive; so does a maximum below the minimum (an empty range).
int Range(int minInclusive, int maxExclusive);

// A uniform float in the closed interval [min, max]; bounds in either order.
float Range(float min, float max);

// A uniform float in [0, 1].
float Value();

}  // namespace engine::random
