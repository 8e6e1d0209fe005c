/*
 * Replaces or shifts one component of a vector and copies the others through. SetY with 5 turns
 * (1, 2, 3) into (1, 5, 3), while AddY with 5 gives (1, 7, 3). The argument type selects the Vec2
 * or Vec3 overload, and the Z edits take Vec3 only.
 */
#pragma once
// Small vector edits that return a new vector and leave the argument as it was.

#include "engine/core/math.h"

namespace Pelqua {

struct VectorExtensions {
  static engine::Vec3 SetX(engine::Vec3 v, float x) { return {x, v.y, v.z}; }
  static engine::Vec3 SetY(engine::Vec3 v, float y) { return {v.x, y, v.z}; }
  static engine::Vec3 SetZ(engine::Vec3 v, float z) { return {v.x, v.y, z}; }
  static engine::Vec2 SetX(engine::Vec2 v, float x) { return {x, v.y}; }
  static engine::Vec2 SetY(engine::Vec2 v, float y) { return {v.x, y}; }

  static engine::Vec3 AddX(engine::Vec3 v, float dx) { return {v.x + dx, v.y, v.z}; }
  static engine::Vec3 AddY(engine::Vec3 v, float dy) { return {v.x, v.y + dy, v.z}; }
  static engine::Vec3 AddZ(engine::Vec3 v, float dz) { return {v.x, v.y, v.z + dz}; }
  static engine::Vec2 AddX(engine::Vec2 v, float dx) { return {v.x + dx, v.y}; }
  static engine::Vec2 AddY(engine::Vec2 v, float dy) { return {v.x, v.y + dy}; }
};

}  // namespace Pelqua
