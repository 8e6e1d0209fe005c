#pragma once
// Small math vocabulary shared by every engine module: glm vectors, an RGBA
// colour, degrees/radians and 2D rotation helpers. Angles in the engine's API
// are degrees, counter-clockwise, about the depth axis.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cmath>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec2i = glm::ivec2;
using Vec3i = glm::ivec3;

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Every number content gives a float or double field lies within +-kNumberLimit
// unless the field declares its own range (engine/data/registry.h): far beyond
// any tuning value, far below what overflows when the game multiplies two.
inline constexpr double kNumberLimit = 1e6;
// Positions and sizes of the physical world, in metres, lie within
// +-kWorldBound (a level spans about 20 m; far out the physics loses precision).
inline constexpr double kWorldBound = 1e4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

// Rotates v counter-clockwise by `degrees`.
inline Vec2 Rotate(Vec2 v, float degrees) {
  const float r = degrees * kDegToRad;
  const float c = std::cos(r), s = std::sin(r);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Angle of v from the +x axis, in degrees in (-180, 180].
inline float AngleOf(Vec2 v) { return std::atan2(v.y, v.x) * kRadToDeg; }

}  // namespace engine
