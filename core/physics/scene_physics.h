#pragma once
// Scene physics presets: a scene's own rules for which layers collide.
//
// Who owns what. The collision matrices belong to the engine
// (engine/physics/collision_matrix.h): the project's, and over it the preset
// of the scene playing. A ScenePhysicsPreset is a plain value: a list of
// layer pairs with their collide flag, read from a JSON asset under
// content/physics/ and never written back. A ScenePhysics component (one
// per scene that needs its own rules) owns the preset as applied
// (`_instance`: the stored one adapted to the layers the project has now)
// and the engine::CollisionPreset that puts it in force for its loop's
// worlds. The project's matrix is never written: when the scene unloads its
// preset goes with it and the project's rules are back, so there is no
// snapshot to restore. A scene composed while the one it replaces is still
// being freed takes over at once, and the old scene's end leaves the new
// rules alone; another loop never sees either.
//
// Adapting. Layers may have been added, removed or renamed since a preset was
// authored. Only layers 0 to 30 with a non-blank name take part; layer 31 and
// blank-named layers are never touched. A preset with exactly as many entries
// as the current layers give is taken as is; any other count is matched pair
// by pair, and pairs the preset does not know keep the project's value.
//
// Asset form (content/physics/*.json):
//   {"_cache": [{"Layer1": 0, "Layer2": 6, "State": false}, ...]}
// Layer indices are 0 to 30; each ordered pair appears once.
//
// Lifecycle: Initialize once, from the scene's entry, before anything of the
// level exists; the preset ends with the component. On its loop's thread.

#include "core/runtime/initializable.h"
#include "engine/physics/collision_matrix.h"
#include "engine/scene/component.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Registry;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class ScenePhysicsPreset {
 public:
  // One entry of the matrix: an ordered pair of layer indices and whether they collide.
  struct LayerState {
    std::int32_t Layer1 = 0;  // layer index, 0..30
    std::int32_t Layer2 = 0;  // layer index, 0..30
    bool State = true;        // true: the two layers collide

    // Equal when both indices are equal; State takes no part. (3, 5) != (5, 3).
    bool operator==(const LayerState& other) const { return Layer1 == other.Layer1 && Layer2 == other.Layer2; }
    // (Layer1 x 397) XOR Layer2 on 32-bit integers (wrapping, as stored presets expect).
    std::int32_t GetHashCode() const {
      return static_cast<std::int32_t>((static_cast<std::uint32_t>(Layer1) * 397u) ^ static_cast<std::uint32_t>(Layer2));
    }
    static void Describe(engine::TypeBuilder<LayerState>& t);
  };
  using Matrix_t = std::vector<LayerState>;

  static constexpr int _layersCount = 31;  // layers 0..30 take part

  ScenePhysicsPreset() = default;
  explicit ScenePhysicsPreset(Matrix_t cache) : _cache(std::move(cache)) {}

  // Reads a preset asset. Throws engine::ContentError naming the file, the
  // JSON path and what was expected (also for an ordered pair listed twice).
  static ScenePhysicsPreset Load(const std::filesystem::path& contentRoot, std::string_view path);
  static ScenePhysicsPreset Parse(std::string_view json, const std::string& file);

  const Matrix_t& Matrix() const { return _cache; }

  // The project's matrix now (under any scene preset): each unordered pair
  // of named layers once, as (lower, higher), the pair of a layer with
  // itself included, in index order.
  static Matrix_t CopyFromMainMatrix();
  // This preset adapted to the current layers and the project's matrix (see
  // the top of this file).
  Matrix_t GetMatrix() const;
  // Copies State from the matching entry of `from` into each entry of `to`.
  static void RescaleMatrix(const Matrix_t& from, Matrix_t& to);
  void SetCachedMatrix(Matrix_t matrix) { _cache = std::move(matrix); }

 private:
  Matrix_t _cache;
};

using LayerState = ScenePhysicsPreset::LayerState;

class ScenePhysics final : public engine::Component, public IInitializable {
 public:
  static void Describe(engine::TypeBuilder<ScenePhysics>& t);

  // Puts the scene's preset in force for this loop. A preset asset that does
  // not load (missing, bad JSON, an ordered pair listed twice) refuses the
  // scene: the engine::ContentError goes on to the scene's composition, and
  // nothing changes.
  void Initialize() override;
  // Writes every entry of the preset into the matrix in force, in list
  // order; pairs without an entry stay (code-built test worlds).
  static void ApplyMatrix(const ScenePhysicsPreset& preset);
  // The preset's pairs on top of the project's matrix, as engine masks.
  static engine::CollisionPreset::Masks MasksOf(const ScenePhysicsPreset& preset);
  bool InForce() const { return _inForce.InForce(); }

  // Authoring and tests: the preset to apply instead of the asset at `_preset`.
  void SetPreset(ScenePhysicsPreset preset) { _presetValue = std::move(preset); }
  const std::string& PresetPath() const { return _preset; }
  const ScenePhysicsPreset* Instance() const { return _instance ? &*_instance : nullptr; }

 protected:
  void OnDestroy() override { _inForce.End(); }

 private:
  std::string _preset;  // content path of the preset asset, e.g. "physics/tarvix.json"; empty: no preset
  std::optional<ScenePhysicsPreset> _presetValue;
  std::optional<ScenePhysicsPreset> _instance;
  engine::CollisionPreset _inForce;
};

// Registers ScenePhysics and RagdollService with the component registry.
void RegisterScenePhysicsComponents(engine::Registry& registry);

}  // namespace Core

template <>
struct std::hash<Core::ScenePhysicsPreset::LayerState> {
  std::size_t operator()(const Core::ScenePhysicsPreset::LayerState& s) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(s.GetHashCode()));
  }
};
