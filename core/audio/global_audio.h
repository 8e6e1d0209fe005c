#pragma once
// The global audio scope: the sounds every scene shares (win and lose stings,
// the splash sound), played by GlobalAudioService, which sits on the
// project-wide audio object and lives for the whole run.
//
// Its installer hands it the settings service with ProvideSettings (not
// through injection) and initialises it once when it wakes. The global scope
// has no music: GlobalMusicType has no values, so the service registers no
// music entries. GlobalMusic is a sound entry over GlobalMusicType that no
// service collects; one found under the service's entries is reported at
// Initialize as a warning, since it can never play.

#include "core/audio/audio_enum.h"
#include "core/audio/audio_facade.h"
#include "core/audio/audio_service.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Core {

enum class GlobalSoundType : std::int32_t { LevelWin = 0, LevelLose = 1, SplashScreen = 2 };
enum class GlobalMusicType : std::int32_t {};

template <>
struct AudioEnumTraits<GlobalSoundType> {
  static constexpr std::string_view kName = "GlobalSoundType";
  static constexpr std::array<const char*, 3> kMembers = {"LevelWin", "LevelLose", "SplashScreen"};
};
template <>
struct AudioEnumTraits<GlobalMusicType> {
  static constexpr std::string_view kName = "GlobalMusicType";
  static constexpr std::array<const char*, 0> kMembers = {};
};

class GlobalAudioService final : public AudioService<GlobalSoundType, GlobalMusicType> {
 public:
  // Fields only: the settings service comes through ProvideSettings.
  static void Describe(engine::TypeBuilder<GlobalAudioService>& t) { DescribeFields(t); }

  void ProvideSettings(GameSettingsService& settingsService) { _settingsService = &settingsService; }
  void Initialize() override;
};

class GlobalSound final : public Sound<GlobalSoundType> {};
class GlobalMusic final : public Sound<GlobalMusicType> {};

using GlobalAudioFacadeBase = AudioFacadeBase<GlobalSoundType, GlobalMusicType>;

// The win and lose stings of the inter-level screens.
class InterLevelAudioFacade final : public GlobalAudioFacadeBase {
 public:
  void PlayWin() { GetService().PlaySound(GlobalSoundType::LevelWin, 0); }
  void PlayLose() { GetService().PlaySound(GlobalSoundType::LevelLose, 0); }
};

// The splash screen's intro sound.
class IntroAudioFacade final : public GlobalAudioFacadeBase {
 public:
  void PlayIntro() { GetService().PlaySound(GlobalSoundType::SplashScreen, 0); }
};

}  // namespace Core
