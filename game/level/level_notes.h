#pragma once
// LevelNotes: what a level is for, written down by its designer beside the
// LevelService on the level's root. Nothing in play reads it; the level
// checker prints the mechanic in its tables and, asked to, checks that the
// level cannot be won once any of the named objects is taken out, which is
// how a level shows that it needs what it teaches.

#include "engine/scene/component.h"

#include <string>
#include <vector>

namespace engine {
template <class T> class TypeBuilder;
} // namespace engine

namespace Tarvix {

class LevelNotes final : public engine::Component {
public:
  static void Describe(engine::TypeBuilder<LevelNotes> &t);

  // A short label of what the level teaches or combines ("plank", "barrel and
  // stone").
  const std::string &Mechanic() const { return _mechanic; }
  // Objects of the level tree, by their path below the level's root
  // ("Obstacles/Plank"), without any one of which the level is not winnable.
  const std::vector<std::string> &Needs() const { return _needs; }

private:
  std::string _mechanic;
  std::vector<std::string> _needs;
};

} // namespace Tarvix
