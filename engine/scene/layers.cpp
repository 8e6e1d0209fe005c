/*
 * Looks layer names up and changes them in a table kept per loop, which starts with the built-in
 * names.
 */
#include "engine/scene/layers.h"

#include "engine/core/loop.h"

namespace engine {
namespace {

std::array<std::string, Layers::kCount> BuiltIn() {
  std::array<std::string, Layers::kCount> n;
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}

// The initializer gives each new table the built-in names without a call to Reset.
struct LayerNames {
  std::array<std::string, Layers::kCount> names = BuiltIn();
};

}  // namespace

// The current loop's (engine/core/loop.h): each game loads its own project.
std::array<std::string, Layers::kCount>& Layers::Names() { return CurrentLoopLocal<LayerNames>().names; }

// Unnamed layers hold empty strings, so without the first test an empty name would match one of
// them. Of duplicate names the lowest index wins.
int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < kCount; ++i) {
    if (names[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string empty;
  return layer >= 0 && layer < kCount ? Names()[static_cast<std::size_t>(layer)] : empty;
}

void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < kCount) Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

void Layers::Reset() { Names() = BuiltIn(); }

}  // namespace engine
