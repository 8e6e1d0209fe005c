/*
 * Ties the names that content uses for the level flow's enumerations and components to their C++
 * types, all in one call on the registry it is given. The quoted names are what content is matched
 * by, so a C++ type can be renamed freely, while changing its string cuts off the content that
 * spells it.
 */
#include "game/level/registration.h"

#include "engine/data/registry.h"
#include "game/level/background_image_setter.h"
#include "game/level/game_installer.h"
#include "game/level/ground_extension.h"
#include "game/level/hit_feedback.h"
#include "game/level/level_container.h"
#include "game/level/level_notes.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "game/level/points.h"
#include "game/level/sprite_stretcher.h"

namespace Tarvix {

void RegisterLevelComponents(engine::Registry& r) {
  // Each pair carries the enumerator itself, so Lose stays 2 wherever it stands in the list. A new
  // enumerator needs its own pair here.
  r.Enum<LevelState>("LevelState", {{"Playing", LevelState::Playing}, {"Win", LevelState::Win}, {"Lose", LevelState::Lose}});
  r.Enum<BackgroundType>("BackgroundType",
                         {{"City", BackgroundType::City},
                          {"Desert", BackgroundType::Desert},
                          {"Hills", BackgroundType::Hills},
                          {"Harbour", BackgroundType::Harbour},
                          {"Snow", BackgroundType::Snow}});
  r.Enum<CharacterType>("CharacterType", {{"OneHand", CharacterType::OneHand}, {"TwoHand", CharacterType::TwoHand}});
  r.Enum<EnemyType>("EnemyType", {{"Red", EnemyType::Red}, {"Green", EnemyType::Green}});
  r.Enum<HostageType>("HostageType",
                      {{"Panda", HostageType::Panda}, {"Elephant", HostageType::Elephant}, {"Dog", HostageType::Dog}});
  r.Register<GameInstaller>("GameInstaller");
  r.Register<GroundExtension>("GroundExtension");
  r.Register<HitFeedback>("HitFeedback");
  r.Register<LevelSwitcher>("LevelSwitcher");
  r.Register<LevelContainer>("LevelContainer");
  r.Register<LevelService>("LevelService");
  r.Register<LevelNotes>("LevelNotes");
  r.Register<BackgroundImageSetter>("BackgroundImageSetter");
  r.Register<SpriteStretcher>("SpriteStretcher");
  // Point goes in under its own name as well as its three kinds, whose Describe functions inherit
  // its fields.
  r.Register<Point>("Point");
  r.Register<CharacterPoint>("CharacterPoint");
  r.Register<EnemyPoint>("EnemyPoint");
  r.Register<HostagePoint>("HostagePoint");
}

}  // namespace Tarvix
