#pragma once
// Scene physics presets: a scene's own rules for which layers collide.
//
// Who owns what. The collision matrix itself is the scene's loop's and
// belongs to the engine (engine/physics/collision_matrix.h): a preset changes
// only the world of the game it runs in. A ScenePhysicsPreset is a
// plain value: a list of layer pairs with their collide flag, read from a JSON
// asset under content/physics/ and never written back. A ScenePhysics
// component (one per scene that needs its own rules) owns two presets made at
// run time: the snapshot of the matrix that was in force when the scene began
// (`_cache`) and the matrix it applied (`_instance`). Its Initialize takes the
// snapshot, then applies the stored preset adapted to the layers the project
// has now; its destruction (the scene unloading) applies the snapshot again,
// so the next scene of the same loop starts from what this one found.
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
// level exists; OnDestroy restores. On its loop's thread.

#include "core/runtime/initializable.h"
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

  // The engine's matrix now: each unordered pair of named layers once, as
  // (lower, higher), the pair of a layer with itself included, in index order.
  static Matrix_t CopyFromMainMatrix();
  // This preset adapted to the current layers (see the top of this file).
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

  // Snapshot, then apply the scene's preset. A preset asset that does not
  // load (missing, bad JSON, an ordered pair listed twice) refuses the scene:
  // the engine::ContentError goes on to the scene's composition, and the
  // matrix is left as it was.
  void Initialize() override;
  // Applies every entry of the preset, in list order; pairs without an entry stay.
  static void ApplyMatrix(const ScenePhysicsPreset& preset);
  // Puts the snapshot back.
  void RollbackMatrix();

  // Authoring and tests: the preset to apply instead of the asset at `_preset`.
  void SetPreset(ScenePhysicsPreset preset) { _presetValue = std::move(preset); }
  const std::string& PresetPath() const { return _preset; }
  const ScenePhysicsPreset* Instance() const { return _instance ? &*_instance : nullptr; }
  const ScenePhysicsPreset* Snapshot() const { return _cache ? &*_cache : nullptr; }

 protected:
  void OnDestroy() override { RollbackMatrix(); }

 private:
  std::string _preset;  // content path of the preset asset, e.g. "physics/tarvix.json"; empty: no preset
  std::optional<ScenePhysicsPreset> _presetValue;
  std::optional<ScenePhysicsPreset> _instance;
  std::optional<ScenePhysicsPreset> _cache;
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
