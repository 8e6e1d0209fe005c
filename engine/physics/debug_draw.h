#pragma once
// The drawing surface of the physics debug view. The render module implements
// it (world coordinates in metres; it maps them through its camera) and calls
// PhysicsWorld::DrawDebug when the player's debug key is on. The physics module
// only describes what to draw; it owns no window, texture or colour policy
// beyond the defaults below.

#include "engine/core/math.h"

#include <span>

namespace engine {

class IPhysicsDebugDraw {
 public:
  virtual ~IPhysicsDebugDraw() = default;
  virtual void DrawSegment(Vec2 from, Vec2 to, Color color) = 0;
  virtual void DrawCircle(Vec2 center, float radius, Color color) = 0;        // outline
  virtual void DrawPolygon(std::span<const Vec2> points, Color color) = 0;    // closed outline
  virtual void DrawPoint(Vec2 point, float sizePixels, Color color) = 0;
};

namespace debug_draw {
inline constexpr unsigned kShapes = 1u << 0;    // colliders, coloured by body type and sleep
inline constexpr unsigned kJoints = 1u << 1;    // hinge anchors and the lines to their bodies
inline constexpr unsigned kContacts = 1u << 2;  // touching points with normals; pass-through ones in yellow
inline constexpr unsigned kBounds = 1u << 3;    // broad-phase boxes
inline constexpr unsigned kCenters = 1u << 4;   // body frames and centres of mass
inline constexpr unsigned kDefault = kShapes | kJoints | kContacts;
}  // namespace debug_draw

}  // namespace engine
