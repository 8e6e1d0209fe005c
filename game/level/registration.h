#pragma once
// Registers the level flow's components and enumerations with the component
// registry: GameInstaller, LevelSwitcher, LevelContainer,
// LevelService, BackgroundImageSetter, SpriteStretcher, Point and its three
// kinds; LevelState, BackgroundType, CharacterType, EnemyType, HostageType.

namespace engine {
class Registry;
}

namespace Tarvix {

void RegisterLevelComponents(engine::Registry& registry);

}  // namespace Tarvix
