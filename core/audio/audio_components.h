#pragma once
// Registers the global and hub audio classes with the component registry,
// with their enumerations, so catalogues are authored as templates:
// GlobalAudioService, GlobalSound, GlobalMusic, InterLevelAudioFacade,
// IntroAudioFacade, ReceptionAudioService, ReceptionSound, ReceptionMusic
// (and the engine's AudioSource, which every entry needs). Call it
// qualified: engine::RegisterAudioComponents has the same shape.

namespace engine {
class Registry;
}

namespace Core {

void RegisterAudioComponents(engine::Registry& registry);

}  // namespace Core
