#pragma once
// The game's audio scope (the Tarvix scene): every sound and piece of music
// the minigame makes, as values of TarvixSoundType and TarvixMusicType.
//
// Who owns what: the game's installer creates TarvixAudioService from its
// catalogue template (content/audio/tarvix_audio.json) as the scene's single
// AudioService<TarvixSoundType, TarvixMusicType>; the game's start-up code
// initialises it. Gameplay plays sounds only through facades derived from
// TarvixAudioFacadeBase (injected with that service); sounds of enemy and pet
// animations come from TarvixStateAudioPlayer behaviours on animation states,
// which find the service through the TarvixAudioAnimationLinker on the
// animator's object.

#include "core/audio/audio_enum.h"
#include "core/audio/audio_facade.h"
#include "core/audio/audio_service.h"
#include "core/audio/state_audio_player.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace engine {
class Registry;
}

namespace Tarvix {

enum class TarvixSoundType : std::int32_t {
  RifleStart = 0,
  PistolStart = 1,
  BulletRicochet = 2,
  PlayerWin = 3,
  PlayerLose = 4,
  BoxCrash = 5,
  BarrelExp = 6,
  DynamiteBoxExp = 7,
  DynamiteCrateExp = 8,
  FireworksExp = 9,
  StoneShot = 10,
  StoneFall = 11,
  StoneSpin = 12,
  WheelShot = 13,
  WheelRoll = 14,
  WheelCollide = 15,
  EnemyShot = 16,
  EnemyDeath = 17,
  EnemySmallLaugh = 18,
  EnemySmallClaws = 19,
  EnemyItch = 20,
  EnemyLargeWave = 21,
  EnemyMidFear = 22,
  EnemySmallFear = 23,
  EnemyLargeFear = 24,
  EnemyMidScream = 25,
  Shot = 26,
  BulletReflection = 27,
};

enum class TarvixMusicType : std::int32_t { Ambience = 0, MainTheme = 1 };

}  // namespace Tarvix

template <>
struct Core::AudioEnumTraits<Tarvix::TarvixSoundType> {
  static constexpr std::string_view kName = "TarvixSoundType";
  static constexpr std::array<const char*, 28> kMembers = {
      "RifleStart",      "PistolStart",    "BulletRicochet",  "PlayerWin",       "PlayerLose",
      "BoxCrash",        "BarrelExp",      "DynamiteBoxExp",  "DynamiteCrateExp", "FireworksExp",
      "StoneShot",       "StoneFall",      "StoneSpin",       "WheelShot",       "WheelRoll",
      "WheelCollide",    "EnemyShot",      "EnemyDeath",      "EnemySmallLaugh", "EnemySmallClaws",
      "EnemyItch",       "EnemyLargeWave", "EnemyMidFear",    "EnemySmallFear",  "EnemyLargeFear",
      "EnemyMidScream",  "Shot",           "BulletReflection"};
};
template <>
struct Core::AudioEnumTraits<Tarvix::TarvixMusicType> {
  static constexpr std::string_view kName = "TarvixMusicType";
  static constexpr std::array<const char*, 2> kMembers = {"Ambience", "MainTheme"};
};

namespace Tarvix {

class TarvixAudioService final : public Core::AudioService<TarvixSoundType, TarvixMusicType> {};
class TarvixSound final : public Core::Sound<TarvixSoundType> {};
class TarvixMusic final : public Core::Music<TarvixMusicType> {};

// The base of every game facade (character, bullets, enemies, obstacles):
// derive, and make one call on GetService() per operation.
using TarvixAudioFacadeBase = Core::AudioFacadeBase<TarvixSoundType, TarvixMusicType>;

class TarvixAudioAnimationLinker final : public Core::AudioAnimationLinker<TarvixSoundType, TarvixMusicType> {};

// Registered as the state behaviour "TarvixStateAudioPlayer".
class TarvixStateAudioPlayer final : public Core::StateAudioPlayer<TarvixSoundType, TarvixMusicType> {};

// The game's music.
class GeneralAudioFacade final : public TarvixAudioFacadeBase {
 public:
  void PlayMusic() { GetService().PlayMusic(TarvixMusicType::MainTheme); }
};

// Registers the game's audio classes and enumerations (and, through
// Core::RegisterAudioComponents, the shared ones), and the state behaviour
// TarvixStateAudioPlayer for controller files.
void RegisterGameAudioComponents(engine::Registry& registry);

}  // namespace Tarvix
