/*
 * Restarts the level being played from its file, on a direct call or on F5. The key handler drops
 * the frames and scenes where the key means nothing, and the free function finds the switcher that
 * does the reading.
 */
#include "app/level_reload.h"

#include "app/application.h"
#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/scene/scene.h"
#include "game/level/level_switcher.h"

namespace app {

bool ReloadCurrentLevel(Application& application) {
  engine::Scene* scene = application.CurrentScene();
  // A missing scene and a scene without a switcher both give null, so one check covers them.
  auto* switcher = scene != nullptr ? scene->FindObjectOfType<Tarvix::LevelSwitcher>(true) : nullptr;
  if (switcher == nullptr) {
    engine::log::Warning("Level not reloaded: the current scene plays no levels");
    return false;
  }
  return switcher->ReloadCurrentLevel(application.Library());
}

void LevelReloadKey::PointerEvents() {
  if (application_ == nullptr || !engine::platform::Input::GetKeyDown(engine::platform::Key::F5)) return;
  // In the level editor F5 plays the level being edited (app/editor_mode.h).
  engine::Scene* scene = application_->CurrentScene();
  if (scene != nullptr && scene->Name() == "Editor") return;
  ReloadCurrentLevel(*application_);
}

}  // namespace app
