#pragma once
// The 32 named object layers. Names come from content/project.json (loaded by
// the project settings); until then the engine's built-in names stand:
// 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
// Which layers collide is the physics module's collision matrix. Each loop
// has its own names (engine/core/loop.h).

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreRaycast = 2;

  // The index of a named layer, or -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  // The layer's name; empty for an unnamed or out-of-range layer.
  static const std::string& LayerToName(int layer);
  // Renames a layer; out-of-range indices are ignored.
  static void SetName(int layer, std::string name);
  // Puts the built-in names back.
  static void Reset();

 private:
  static std::array<std::string, kCount>& Names();
};

}  // namespace engine
