/*
 * Makes the game's audio types known to the engine by name in one call, from the shared audio
 * classes to the animation state behaviour.
 */
#include "game/audio/tarvix_audio.h"

#include "core/audio/audio_components.h"
#include "engine/anim/animator.h"
#include "engine/data/registry.h"

namespace Tarvix {

void RegisterGameAudioComponents(engine::Registry& registry) {
  Core::RegisterAudioComponents(registry);
  // AudioEnumTraits in the header keeps each name at the index of its value (Shot = 26 is entry
  // 26), so a new sound needs both.
  Core::RegisterAudioEnum<TarvixSoundType>(registry);
  Core::RegisterAudioEnum<TarvixMusicType>(registry);
  registry.Register<TarvixAudioService>("TarvixAudioService");
  registry.Register<TarvixSound>("TarvixSound");
  registry.Register<TarvixMusic>("TarvixMusic");
  registry.Register<TarvixAudioAnimationLinker>("TarvixAudioAnimationLinker");
  registry.Register<GeneralAudioFacade>("GeneralAudioFacade");
  // This call takes no registry, unlike those above; the behaviour is registered through a factory
  // instead.
  engine::RegisterStateBehaviour("TarvixStateAudioPlayer",
                                 Core::StateAudioPlayerFactory<TarvixStateAudioPlayer>("TarvixStateAudioPlayer"));
}

}  // namespace Tarvix
