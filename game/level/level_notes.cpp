/*
 * Registers the three private note fields under their content names for the loader to fill.
 */
#include "game/level/level_notes.h"

#include "engine/data/registry.h"

namespace Tarvix {

void LevelNotes::Describe(engine::TypeBuilder<LevelNotes> &t) {
  t.Field("_mechanic", &LevelNotes::_mechanic)
      .Field("_needs", &LevelNotes::_needs)
      .Field("_hinders", &LevelNotes::_hinders);
}

} // namespace Tarvix
