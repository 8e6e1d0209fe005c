/*
 * Turns a stored list of layer pairs into the collision masks a scene plays with. Load reads the
 * text and Parse checks it strictly; GetMatrix then fits the pairs to the layers named now, and
 * MasksOf lays them over the project's masks. ScenePhysics::Initialize runs this chain and keeps
 * both the fitted preset and the object that holds it in force. ApplyMatrix is a separate path
 * that writes pairs straight into the engine's matrix.
 */
#include "core/physics/scene_physics.h"

#include "core/physics/ragdoll_service.h"
#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/physics/collision_matrix.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace Core {

namespace {

bool IsBlank(const std::string& name) {
  // An empty name counts as blank, since all_of is true for an empty range. The cast is needed
  // because isspace is undefined for negative char values.
  return std::all_of(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void ScenePhysicsPreset::LayerState::Describe(engine::TypeBuilder<LayerState>& t) {
  t.Field("Layer1", &LayerState::Layer1).Field("Layer2", &LayerState::Layer2).Field("State", &LayerState::State);
}

ScenePhysicsPreset ScenePhysicsPreset::Load(const std::filesystem::path& contentRoot, std::string_view path) {
  const std::string file(path);
  std::ifstream in(contentRoot / file, std::ios::binary);
  if (!in) throw engine::ContentError(file, "", "preset file not found in the content folder");
  std::ostringstream text;
  // An empty file reaches Parse as empty text and is refused there as invalid JSON.
  text << in.rdbuf();
  return Parse(text.str(), file);
}

ScenePhysicsPreset ScenePhysicsPreset::Parse(std::string_view json, const std::string& file) {
  using Json = nlohmann::json;
  Json j;
  try {
    j = Json::parse(json.begin(), json.end());
  } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number like 1e999
    throw engine::ContentError(file, "", std::string("invalid JSON: ") + e.what());
  }
  if (!j.is_object()) throw engine::ContentError(file, "", "expected an object with \"_cache\"");
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "_cache") throw engine::ContentError(file, "/" + it.key(), "unknown key (expected _cache)");
  }
  Matrix_t cache;
  auto list = j.find("_cache");
  // A missing list is allowed and gives an empty preset, which GetMatrix answers with the
  // project's own pairs.
  if (list == j.end()) return ScenePhysicsPreset(std::move(cache));
  if (!list->is_array()) throw engine::ContentError(file, "/_cache", "expected an array of layer pairs");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& e = (*list)[i];
    const std::string at = "/_cache/" + std::to_string(i);
    if (!e.is_object()) throw engine::ContentError(file, at, "expected {\"Layer1\", \"Layer2\", \"State\"}");
    LayerState s;
    for (auto it = e.begin(); it != e.end(); ++it) {
      const std::string& key = it.key();
      if (key == "Layer1" || key == "Layer2") {
        // The type test comes first so that get runs only on integers. 6.0 is a float and is
        // refused, as are -1 and 31; an unsigned value too large for int64 turns negative and
        // fails the lower bound.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() >= _layersCount) {
          throw engine::ContentError(file, at + "/" + key, "expected a layer index from 0 to 30, found " + it->dump());
        }
        (key == "Layer1" ? s.Layer1 : s.Layer2) = it->get<std::int32_t>();
      } else if (key == "State") {
        if (!it->is_boolean()) throw engine::ContentError(file, at + "/State", "expected boolean, found " + it->dump());
        s.State = it->get<bool>();
      } else {
        throw engine::ContentError(file, at + "/" + key, "unknown key (expected Layer1, Layer2, State)");
      }
    }
    // State may be left out and stays true. The indices may not, because their default of 0 would
    // silently name a real layer.
    if (!e.contains("Layer1") || !e.contains("Layer2")) {
      throw engine::ContentError(file, at, "a layer pair needs \"Layer1\" and \"Layer2\"");
    }
    // A pair listed twice could not be adapted to a changed project: refuse it here.
    if (std::find(cache.begin(), cache.end(), s) != cache.end()) {
      throw engine::ContentError(file, at, "the pair (" + std::to_string(s.Layer1) + ", " + std::to_string(s.Layer2) +
                                               ") is listed twice");
    }
    cache.push_back(s);
  }
  return ScenePhysicsPreset(std::move(cache));
}

ScenePhysicsPreset::Matrix_t ScenePhysicsPreset::CopyFromMainMatrix() {
  Matrix_t list;
  for (int layer1 = 0; layer1 < _layersCount; ++layer1) {
    if (IsBlank(engine::Layers::LayerToName(layer1))) continue;
    for (int layer2 = 0; layer2 < _layersCount; ++layer2) {
      if (IsBlank(engine::Layers::LayerToName(layer2))) continue;
      // Skips a pair already listed the other way round; State plays no part in the search. With
      // layers 0, 2 and 5 named, the list is (0,0), (0,2), (0,5), (2,2), (2,5), (5,5): n named
      // layers give n(n+1)/2 entries.
      const LayerState mirrored{layer2, layer1, true};
      if (std::find(list.begin(), list.end(), mirrored) != list.end()) continue;
      const bool collide = (engine::CollisionMatrix::ProjectCollisionMask(layer1) >> layer2) & 1u;
      list.push_back({layer1, layer2, collide});
    }
  }
  return list;
}

ScenePhysicsPreset::Matrix_t ScenePhysicsPreset::GetMatrix() const {
  Matrix_t to = CopyFromMainMatrix();
  if (_cache.empty()) return to;
  // Only the counts are compared, not the pairs: with three named layers, a preset of six entries
  // is returned as stored.
  if (_cache.size() == to.size()) return _cache;
  RescaleMatrix(_cache, to);
  return to;
}

void ScenePhysicsPreset::RescaleMatrix(const Matrix_t& from, Matrix_t& to) {
  for (LayerState& t : to) {
    // The order of the indices matters: a stored (6, 0) does not match (0, 6), and that pair keeps
    // the project's value.
    auto match = std::find(from.begin(), from.end(), t);
    if (match != from.end()) t.State = match->State;
  }
}

void ScenePhysics::Describe(engine::TypeBuilder<ScenePhysics>& t) { t.Field("_preset", &ScenePhysics::_preset); }

void ScenePhysics::Initialize() {
  // Read first: a preset that does not load refuses the scene before anything changed.
  ScenePhysicsPreset stored;
  // A preset set in code wins over the asset path. With neither, stored stays empty and the
  // project's pairs are used.
  if (_presetValue) {
    stored = *_presetValue;
  } else if (!_preset.empty()) {
    stored = ScenePhysicsPreset::Load(engine::DefaultContentRoot(), _preset);
  }
  _instance = ScenePhysicsPreset(stored.GetMatrix());
  _inForce = engine::CollisionPreset(MasksOf(*_instance));
}

engine::CollisionPreset::Masks ScenePhysics::MasksOf(const ScenePhysicsPreset& preset) {
  engine::CollisionPreset::Masks masks{};
  // Starting from the project's masks keeps its rules for layer 31 and for pairs the preset does
  // not list.
  for (int i = 0; i < 32; ++i) masks[static_cast<std::size_t>(i)] = engine::CollisionMatrix::ProjectCollisionMask(i);
  for (const LayerState& s : preset.Matrix()) {
    // A preset built in code has not passed Parse's range check, and an index outside 0 to 31
    // would overrun the array and the shift.
    if (s.Layer1 < 0 || s.Layer1 > 31 || s.Layer2 < 0 || s.Layer2 > 31) continue;
    const auto a = static_cast<unsigned>(s.Layer1), b = static_cast<unsigned>(s.Layer2);
    // Both masks change so that the rule holds from either side: (0, 6) false clears bit 6 of mask
    // 0 and bit 0 of mask 6. If (6, 0) is listed too, the later entry wins.
    if (s.State) {
      masks[a] |= 1u << b;
      masks[b] |= 1u << a;
    } else {
      masks[a] &= ~(1u << b);
      masks[b] &= ~(1u << a);
    }
  }
  return masks;
}

void ScenePhysics::ApplyMatrix(const ScenePhysicsPreset& preset) {
  // The engine call takes an ignore flag, the opposite of State.
  for (const LayerState& s : preset.Matrix()) engine::CollisionMatrix::IgnoreLayerCollision(s.Layer1, s.Layer2, !s.State);
}

void RegisterScenePhysicsComponents(engine::Registry& registry) {
  registry.Register<ScenePhysics>("ScenePhysics");
  registry.Register<Yarnim::Scripts::Physics::RagdollService>("RagdollService");
}

}  // namespace Core
