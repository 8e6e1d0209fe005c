/*
 * Turns a click on the object's Button into a scene load. OnCreate subscribes and keeps the
 * listener id, OnPressed hands _asset to the injected loader, and OnDestroy unsubscribes with that
 * id.
 */
#include "core/scenes/load_scene_button.h"

#include "core/scenes/scene_loader.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/selectable.h"

namespace Core::UI {

void LoadSceneButton::Describe(engine::TypeBuilder<LoadSceneButton>& t) {
  t.Field("_asset", &LoadSceneButton::_asset).Construct(&LoadSceneButton::Construct);
}

void LoadSceneButton::OnCreate() {
  _button = GetGameObject().GetComponent<engine::Button>();
  if (!_button) {
    engine::log::Error("LoadSceneButton on '{}' has no Button on its object", GetGameObject().Path());
    return;
  }
  _listener = _button->onClick.Add([this] { OnPressed(); });
}

void LoadSceneButton::OnDestroy() {
  // The listener captures this, so it must not outlast the component. The reference is empty if no
  // Button was found.
  if (_button) _button->onClick.Remove(_listener);
}

void LoadSceneButton::OnPressed() {
  if (_loader == nullptr) {
    engine::log::Error("LoadSceneButton on '{}' was never injected with the SceneLoader", GetGameObject().Path());
    return;
  }
  _loader->Load(_asset);
}

}  // namespace Core::UI
