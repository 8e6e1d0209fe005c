/*
 * Turns project JSON into layer names, ignored layer pairs and world settings, in two phases.
 * Parse checks the document and fills a local Parsed; only when it succeeds does
 * LoadProjectPhysicsText hand the result to Layers, CollisionMatrix and
 * PhysicsWorld::ProjectSettings. LoadProjectPhysics reads a file and passes its text on. Layers
 * are parsed first because the ignored pairs refer to them by name.
 */
#include "engine/physics/project_physics.h"

#include "engine/physics/collision_matrix.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/layers.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace engine {
namespace {

using nlohmann::json;

struct Parsed {
  std::array<std::string, Layers::kCount> names;
  // Layer indices, not names: if "Bullet" is layer 8, the pair ["Bullet", "Bullet"] is stored as
  // (8, 8).
  std::vector<std::pair<int, int>> ignored;
  // Starts from the struct's defaults, so a key left out of the JSON gives the default and not the
  // value of an earlier load.
  PhysicsSettings settings;
};

ProjectLoadResult Fail(const std::string& source, const std::string& path, const std::string& what) {
  return {false, source + ": " + path + ": " + what};
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

ProjectLoadResult Parse(const json& root, const std::string& source, Parsed& out) {
  if (!root.is_object()) return Fail(source, "$", "expected an object");

  const auto layers = root.find("layers");
  if (layers == root.end()) return Fail(source, "$.layers", "expected an array of 32 layer names");
  if (!layers->is_array() || layers->size() != Layers::kCount) {
    return Fail(source, "$.layers", "expected an array of 32 layer names (\"\" for an unnamed layer)");
  }
  for (std::size_t i = 0; i < layers->size(); ++i) {
    const json& n = (*layers)[i];
    const std::string path = "$.layers[" + std::to_string(i) + "]";
    if (!n.is_string()) return Fail(source, path, "expected a string");
    std::string name = n.get<std::string>();
    // Blank names may repeat, since many layers can be unnamed. Any other name must be unique, or
    // layerOf could not tell which layer a pair means.
    if (!Blank(name)) {
      for (std::size_t k = 0; k < i; ++k) {
        if (out.names[k] == name) return Fail(source, path, "the name \"" + name + "\" is already layer " + std::to_string(k));
      }
    }
    // A name of only whitespace becomes the empty string, so unnamed layers have one form; other
    // names keep their surrounding spaces and must be matched exactly.
    out.names[i] = Blank(name) ? std::string() : std::move(name);
  }
  if (out.names[Layers::kDefault] != "Default") return Fail(source, "$.layers[0]", "expected \"Default\"");
  if (out.names[Layers::kIgnoreRaycast] != "Ignore Raycast") {
    return Fail(source, "$.layers[2]", "expected \"Ignore Raycast\"");
  }

  // Searches the names stored above, so it works only after that loop. The empty test keeps ""
  // from matching the first unnamed layer.
  auto layerOf = [&](const json& v, int& layer) {
    if (!v.is_string()) return false;
    const std::string name = v.get<std::string>();
    for (int i = 0; i < Layers::kCount; ++i) {
      if (!name.empty() && out.names[static_cast<std::size_t>(i)] == name) {
        layer = i;
        return true;
      }
    }
    return false;
  };
  if (const auto pairs = root.find("ignoredLayerPairs"); pairs != root.end()) {
    if (!pairs->is_array()) return Fail(source, "$.ignoredLayerPairs", "expected an array of [name, name] pairs");
    for (std::size_t i = 0; i < pairs->size(); ++i) {
      const json& p = (*pairs)[i];
      const std::string path = "$.ignoredLayerPairs[" + std::to_string(i) + "]";
      if (!p.is_array() || p.size() != 2) return Fail(source, path, "expected a pair of layer names");
      int a = 0, b = 0;
      if (!layerOf(p[0], a)) return Fail(source, path + "[0]", "expected the name of a layer in $.layers");
      if (!layerOf(p[1], b)) return Fail(source, path + "[1]", "expected the name of a layer in $.layers");
      out.ignored.emplace_back(a, b);
    }
  }

  if (const auto physics = root.find("physics"); physics != root.end()) {
    if (!physics->is_object()) return Fail(source, "$.physics", "expected an object");
    if (const auto g = physics->find("gravity"); g != physics->end()) {
      if (!g->is_array() || g->size() != 2 || !(*g)[0].is_number() || !(*g)[1].is_number()) {
        return Fail(source, "$.physics.gravity", "expected [x, y] in m/s^2");
      }
      out.settings.gravity = {(*g)[0].get<float>(), (*g)[1].get<float>()};
      // Tested after the conversion to float: 1e39 is finite as a double but too large for a
      // float.
      if (!std::isfinite(out.settings.gravity.x) || !std::isfinite(out.settings.gravity.y)) {
        return Fail(source, "$.physics.gravity", "expected finite numbers");
      }
    }
    // Pointers into out.settings let one loop body check both counts; an absent key leaves its
    // field alone. 8.0 is refused, since the JSON library holds it as a floating-point number.
    for (auto [key, field] : {std::pair{"velocityIterations", &out.settings.velocityIterations},
                              std::pair{"positionIterations", &out.settings.positionIterations}}) {
      if (const auto v = physics->find(key); v != physics->end()) {
        if (!v->is_number_integer() || v->get<int>() < 1 || v->get<int>() > 100) {
          return Fail(source, std::string("$.physics.") + key, "expected a whole number from 1 to 100");
        }
        *field = v->get<int>();
      }
    }
    if (const auto s = physics->find("allowSleeping"); s != physics->end()) {
      if (!s->is_boolean()) return Fail(source, "$.physics.allowSleeping", "expected true or false");
      out.settings.allowSleeping = s->get<bool>();
    }
  }
  return {true, {}};
}

}  // namespace

ProjectLoadResult LoadProjectPhysicsText(const std::string& text, const std::string& source) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {  // parse_error, or out_of_range for a number like 1e999
    return Fail(source, "$", std::string("expected JSON (") + e.what() + ")");
  }
  Parsed parsed;
  if (ProjectLoadResult r = Parse(root, source, parsed); !r) return r;

  for (int i = 0; i < Layers::kCount; ++i) Layers::SetName(i, parsed.names[static_cast<std::size_t>(i)]);
  // The reset comes before the pairs, so that it does not wipe out the ones just read.
  CollisionMatrix::Reset();
  for (auto [a, b] : parsed.ignored) CollisionMatrix::IgnoreLayerCollision(a, b, true);
  // A world takes gravity and the sleeping flag from here in its constructor, so one that already
  // exists keeps its old values.
  PhysicsWorld::ProjectSettings() = parsed.settings;
  return {true, {}};
}

ProjectLoadResult LoadProjectPhysics(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(file.string(), "$", "expected a readable file");
  std::ostringstream text;
  // An empty file gives an empty string, which the parser then rejects.
  text << in.rdbuf();
  return LoadProjectPhysicsText(text.str(), file.string());
}

}  // namespace engine
