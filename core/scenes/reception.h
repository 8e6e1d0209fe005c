#pragma once
// Reception: the hub scene's one behaviour. When created it wires the five
// minigame buttons to scene loads (the first, `_yarnimButton`, opens the
// Wobrix scene), initialises the hub's audio service and starts its theme;
// when destroyed it removes exactly the listeners it added.
//
// A minigame whose scene the app does not have (the siblings of this hub,
// shown as coming soon on their cards) is not loaded: its button shows
// `_comingSoonToast` with `_comingSoonMessage`, "{0}" replaced by the
// minigame's name ("Wobrix is coming soon"). Without a toast the load is
// asked for as before (and the loader logs that the scene is not found).
//
// Who owns what: the buttons are objects of the hub scene set in the scene
// file (an unset one is skipped with a warning); the loader is the
// project's; the audio service is the hub's own, made with the scene by the
// ReceptionInstaller.

#include "core/scenes/loadable_scene.h"
#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <array>
#include <string>

namespace engine {
class Button;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class SceneLoader;
class Toast;
enum class ReceptionSoundType : std::int32_t;
enum class ReceptionMusicType : std::int32_t;
template <class TSoundType, class TMusicType>
class AudioService;
using ReceptionAudio = AudioService<ReceptionSoundType, ReceptionMusicType>;

class Reception final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<Reception>& t);
  void Construct(SceneLoader& sceneLoader, ReceptionAudio& audioService);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  struct Wire {
    engine::Ref<engine::Button> Reception::*button;
    LoadableScene scene;
  };
  static const std::array<Wire, 5> kWiring;
  void Open(LoadableScene scene);

  // "MiniGamesButtons"
  engine::Ref<engine::Button> _yarnimButton;
  engine::Ref<engine::Button> _tarvixButton;
  engine::Ref<engine::Button> _sivraneButton;
  engine::Ref<engine::Button> _lentaroButton;
  engine::Ref<engine::Button> _hoskelButton;
  engine::Ref<Toast> _comingSoonToast;
  std::string _comingSoonMessage = "{0} is coming soon";
  SceneLoader* _sceneLoader = nullptr;
  ReceptionAudio* _audioService = nullptr;
  std::array<engine::ListenerId, 5> _listeners{};
};

}  // namespace Core
