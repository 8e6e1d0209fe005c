/*
 * Gives the engine's registry the name by which content files refer to each screen component and
 * each kind of level map. These strings are part of the content format: renaming one here leaves
 * the templates that still use the old name without a match.
 */
#include "core/ui/registration.h"

#include "core/ui/inter_level_ui.h"
#include "core/ui/level_map.h"
#include "core/ui/screen.h"
#include "core/ui/tutorial.h"
#include "engine/data/registry.h"

namespace Core::UI {

void RegisterScreenComponents(engine::Registry& registry) {
  // Each value is tied to its text by hand, so a new LevelMapType needs its own pair here.
  registry.Enum<LevelMapType>("LevelMapType", {{"ThreeLevels", LevelMapType::ThreeLevels},
                                               {"SevenLevels", LevelMapType::SevenLevels},
                                               {"Weapons", LevelMapType::Weapons}});
  registry.Register<ActivateScreenOnPressed>("ActivateScreenOnPressed");
  registry.Register<DisablingButton>("DisablingButton");
  registry.Register<WinScreen>("WinScreen");
  registry.Register<LoseScreen>("LoseScreen");
  registry.Register<InterLevelUI>("InterLevelUI");
  registry.Register<LevelMapScreen>("LevelMapScreen");
  registry.Register<Tutorial>("Tutorial");
  registry.Register<TutorialPlayer>("TutorialPlayer");
}

}  // namespace Core::UI
