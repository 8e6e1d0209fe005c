#pragma once
// BulletAudioFacade: the bullets' sounds. One facade on the pool's object is
// handed to every bullet; each operation plays one game sound at once.

#include "game/audio/tarvix_audio.h"

namespace Tarvix {

class BulletAudioFacade final : public TarvixAudioFacadeBase {
 public:
  void PlayReflection() { GetService().PlaySound(TarvixSoundType::BulletReflection, 0.0f); }
  void PlayRicochet() { GetService().PlaySound(TarvixSoundType::BulletRicochet, 0.0f); }
};

}  // namespace Tarvix
