#pragma once
// LevelNotes: what a level is for, written down by its designer beside the
// LevelService on the level's root. Nothing in play reads it; the level
// checker prints the mechanic in its tables and, asked to, checks that the
// level cannot be won once any of the objects it needs is taken out, and
// that it becomes easier once any of the objects it says hinder is taken
// out: a level shows so that it needs what it teaches, whether that is a
// thing the win rests on (a wall to bounce off) or a thing in the way (a pet
// in the line of fire). The loader refuses a level whose notes name an
// object it does not have.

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
  // Objects, by the same kind of path, that stand in the way: without any
  // one of them more aim directions win, or fewer shots do.
  const std::vector<std::string> &Hinders() const { return _hinders; }

private:
  std::string _mechanic;
  std::vector<std::string> _needs;
  std::vector<std::string> _hinders;
};

} // namespace Tarvix
