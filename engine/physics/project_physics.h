#pragma once
// Reads the physics part of content/project.json: the 32 layer names, the
// layer pairs that ignore each other, and the world settings.
//
//   {
//     "layers": ["Default", "TransparentFX", "Ignore Raycast", ..., ""],   32 strings, "" unnamed
//     "ignoredLayerPairs": [["Bullet", "Bullet"], ...],                    names from "layers"
//     "physics": {"gravity": [0, -9.81], "velocityIterations": 8,
//                 "positionIterations": 3, "allowSleeping": true}          each optional
//   }
//
// All or nothing: the file is checked whole first, and on any error nothing
// changes (layers, matrix and settings stay as they were) and the message
// names the file, the JSON path and what was expected.

#include <filesystem>
#include <string>

namespace engine {

struct ProjectLoadResult {
  bool ok = false;
  std::string error;  // empty when ok
  explicit operator bool() const { return ok; }
};

// Applies the file to Layers, CollisionMatrix and PhysicsWorld::ProjectSettings().
ProjectLoadResult LoadProjectPhysics(const std::filesystem::path& file);
// The same from JSON text; `source` names it in messages.
ProjectLoadResult LoadProjectPhysicsText(const std::string& text, const std::string& source);

}  // namespace engine
