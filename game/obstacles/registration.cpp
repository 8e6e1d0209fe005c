/*
 * Binds the names that content uses to the obstacle component types and to the values of three
 * enumerations. The work is one run of calls on the registry passed in, with no state kept here,
 * so it has to happen before content that names these types is loaded.
 */
#include "game/obstacles/registration.h"

#include "engine/data/registry.h"
#include "game/obstacles/effect_flash.h"
#include "game/obstacles/moving_obstacles.h"
#include "game/obstacles/obstacles.h"

namespace Tarvix {

void RegisterObstacleComponents(engine::Registry& r) {
  r.Enum<ExplosiveType>("ExplosiveType", {{"Barrel", ExplosiveType::Barrel},
                                          {"Dynamite", ExplosiveType::Dynamite},
                                          {"BigDynamite", ExplosiveType::BigDynamite},
                                          {"Fireworks", ExplosiveType::Fireworks}});
  // The strings are the spelling content uses and stand apart from the C++ enumerators: an
  // enumerator can be renamed freely, but a changed string no longer matches files that hold the
  // old one.
  r.Enum<RollingShapeType>("RollingShapeType", {{"Stone", RollingShapeType::Stone},
                                                {"Cylinder", RollingShapeType::Cylinder},
                                                {"Other", RollingShapeType::Other}});
  r.Register<HittableAudioFacade>("HittableAudioFacade");
  r.Register<EffectFlash>("EffectFlash");
  r.Register<ObstacleService>("ObstacleService");
  r.Register<WoodInspector>("WoodInspector");
  r.Register<DynamiteInspector>("DynamiteInspector");
  r.Register<WoodLogic>("WoodLogic");
  r.Register<DynamiteLogic>("DynamiteLogic");
  r.Enum<MovingType>("MovingType", {{"Cycle", MovingType::Cycle}, {"PingPong", MovingType::PingPong}});
  r.Register<RollingShape>("RollingShape");
  r.Register<MovingPlatform>("MovingPlatform");
  r.Register<MovingPart>("MovingPart");
  r.Register<MovingPoint>("MovingPoint");
  r.Register<Rope>("Rope");
  r.Register<FirstRopeBone>("FirstRopeBone");
  r.Register<LastRopeBone>("LastRopeBone");
}

}  // namespace Tarvix
