/*
 * Connects the hub's buttons to scene loads through one table, kWiring. OnCreate and OnDestroy
 * walk it by the same index, so _listeners[i] belongs to row i. A click runs Open, which shows the
 * toast or calls the loader. Construct has to run before OnCreate, which throws without the audio
 * service.
 */
#include "core/scenes/reception.h"

#include "core/audio/reception_audio.h"
#include "core/scenes/scene_loader.h"
#include "core/scenes/toast.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/ui/selectable.h"

namespace Core {

// Pointers to members let one loop serve all the buttons; the row count must match the size of
// _listeners.
const std::array<Reception::Wire, 5> Reception::kWiring = {{
    {&Reception::_yarnimButton, LoadableScene::Wobrix},
    {&Reception::_tarvixButton, LoadableScene::Tarvix},
    {&Reception::_sivraneButton, LoadableScene::Sivrane},
    {&Reception::_lentaroButton, LoadableScene::Lentaro},
    {&Reception::_hoskelButton, LoadableScene::Hoskel},
}};

void Reception::Describe(engine::TypeBuilder<Reception>& t) {
  t.Field("_yarnimButton", &Reception::_yarnimButton)
      .Field("_tarvixButton", &Reception::_tarvixButton)
      .Field("_sivraneButton", &Reception::_sivraneButton)
      .Field("_lentaroButton", &Reception::_lentaroButton)
      .Field("_hoskelButton", &Reception::_hoskelButton)
      .Field("_comingSoonToast", &Reception::_comingSoonToast)
      .Field("_comingSoonMessage", &Reception::_comingSoonMessage)
      .Construct(&Reception::Construct);
}

void Reception::Construct(SceneLoader& sceneLoader, ReceptionAudio& audioService) {
  _sceneLoader = &sceneLoader;
  _audioService = &audioService;
}

void Reception::OnCreate() {
  for (std::size_t i = 0; i < kWiring.size(); ++i) {
    engine::Button* button = (this->*kWiring[i].button).Get();
    if (button == nullptr) {
      engine::log::Warning("Reception on '{}': the {} button is not set", GetGameObject().Path(),
                           LoadableSceneName(kWiring[i].scene));
      continue;
    }
    // Copied to a local so that the lambda holds its own value, independent of the loop index.
    const LoadableScene scene = kWiring[i].scene;
    _listeners[i] = button->onClick.Add([this, scene] { Open(scene); });
  }
  if (_audioService == nullptr) throw std::logic_error("Reception was never injected with its audio service");
  // Initialised before the first PlayMusic call on the service.
  _audioService->Initialize();
  _audioService->PlayMusic(ReceptionMusicType::MainTheme);
}

void Reception::Open(LoadableScene scene) {
  Toast* toast = _comingSoonToast.Get();
  // CanLoad is asked only when a toast is set; without one, the request goes straight to Load.
  if (toast != nullptr && !_sceneLoader->CanLoad(scene)) {
    std::string message = _comingSoonMessage;
    const std::string name(LoadableSceneName(scene));
    // Replaces the first "{0}" only, 3 being its length; a message without it is shown unchanged.
    if (const auto at = message.find("{0}"); at != std::string::npos) message.replace(at, 3, name);
    toast->Show(message);
    return;
  }
  _sceneLoader->Load(scene);
}

void Reception::OnDestroy() {
  for (std::size_t i = 0; i < kWiring.size(); ++i) {
    // A button that was unset, or is already gone, gives null and is skipped.
    if (engine::Button* button = (this->*kWiring[i].button).Get()) button->onClick.Remove(_listeners[i]);
  }
}

}  // namespace Core
