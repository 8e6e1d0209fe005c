#include "game/level/game_installer.h"

#include "core/physics/scene_physics.h"
#include "core/settings/game_settings_service.h"
#include "engine/data/registry.h"
#include "engine/ui/selectable.h"
#include "game/audio/tarvix_audio.h"
#include "game/level/background_image_setter.h"
#include "game/level/level_switcher.h"

#include <string>
#include <vector>

namespace Tarvix {

void GameInstaller::Describe(engine::TypeBuilder<GameInstaller>& t) {
  t.Field("_physics", &GameInstaller::_physics)
      .Field("_levelSwitcher", &GameInstaller::_levelSwitcher)
      .Field("_replayButton", &GameInstaller::_replayButton)
      .Field("_backgroundImageSetter", &GameInstaller::_backgroundImageSetter)
      .Field("_input", &GameInstaller::_input)
      .Field("_bulletsPool", &GameInstaller::_bulletsPool)
      .Field("_progressionRule", &GameInstaller::_progressionRule)
      .Construct(&GameInstaller::Construct);
}

void GameInstaller::Construct(Core::AudioService<TarvixSoundType, TarvixMusicType>& audioService) {
  _audioService = &audioService;
}

void GameInstaller::OnCreate() {
  if (_audioService) {
    _audioService->Initialize();
    // What is heard reaches the scene's signals, so the driver can print it.
    if (_levelSwitcher) {
      _audioService->SoundPlayed.Add(
          [switcher = engine::Ref<LevelSwitcher>(_levelSwitcher)](TarvixSoundType type, bool muted) {
            if (LevelSwitcher* s = switcher.Get()) {
              // The names as strings, made once (immutable, so shared by every
              // loop): a sound raised many times a frame copies none.
              static const std::vector<std::string> names = [] {
                const auto& members = Core::AudioEnumTraits<TarvixSoundType>::kMembers;
                return std::vector<std::string>(members.begin(), members.end());
              }();
              const auto index = static_cast<std::size_t>(type);
              if (index < names.size()) {
                s->Signals().SoundPlayed.Raise(names[index], muted);
              } else {
                s->Signals().SoundPlayed.Raise(std::to_string(index), muted);
              }
            }
          });
    }
  }
  if (_physics) _physics->Initialize();
  if (_bulletsPool) _bulletsPool->Initialize();
  if (_backgroundImageSetter) _backgroundImageSetter->Initialize();
  if (!_levelSwitcher) return;
  _levelSwitcher->ConstructOld(_bulletsPool.Get(), _input.Get(), _backgroundImageSetter.Get(), _replayButton.Get(),
                               _progressionRule.Get());
  _levelSwitcher->Initialize();
  // Every level's character draws the aim guide as the player's option says,
  // and a change on the settings screen reaches the character now playing.
  if (Core::GameSettingsService* settings = _audioService ? _audioService->Settings() : nullptr) {
    _settings = settings;
    const engine::Ref<LevelSwitcher> switcher(_levelSwitcher);
    auto apply = [switcher, settings] {
      if (LevelSwitcher* s = switcher.Get()) {
        if (ICharacter* character = s->GetCharacter()) character->ShowAimGuide(settings->AimGuideIsOn());
      }
    };
    _levelSwitcher->Signals().LevelStarted.Add([apply](std::int32_t) { apply(); });
    _aimGuideListener = settings->OnAimGuideSet.Add([apply](bool) { apply(); });
  }
  _levelSwitcher->StartLevel(false);
  if (_input) {
    _input->Construct(_levelSwitcher->GetCharacter());
    _input->Initialize();
  }
}

void GameInstaller::OnDestroy() {
  // The settings service lives for the run; this scene does not.
  if (_settings != nullptr) _settings->OnAimGuideSet.Remove(_aimGuideListener);
  _settings = nullptr;
}

}  // namespace Tarvix
