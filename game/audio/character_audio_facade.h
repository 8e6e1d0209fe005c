#pragma once
// CharacterAudioFacade: the character's sounds, each one game sound played at
// once. PlayShot when the character fires, PlayPistolStart when its one-hand
// view is set up, PlayRifleStart when a two-hand view is; win and lose have
// no caller in the game.

#include "game/audio/tarvix_audio.h"

namespace Tarvix {

class CharacterAudioFacade final : public TarvixAudioFacadeBase {
 public:
  void PlayShot() { GetService().PlaySound(TarvixSoundType::Shot, 0.0f); }
  void PlayPistolStart() { GetService().PlaySound(TarvixSoundType::PistolStart, 0.0f); }
  void PlayRifleStart() { GetService().PlaySound(TarvixSoundType::RifleStart, 0.0f); }
  void PlayWin() { GetService().PlaySound(TarvixSoundType::PlayerWin, 0.0f); }
  void PlayLose() { GetService().PlaySound(TarvixSoundType::PlayerLose, 0.0f); }
};

}  // namespace Tarvix
