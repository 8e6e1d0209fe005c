#pragma once
// The level designer's reload: F5 in the running game reads the current
// level's file again and restarts the level from it (see
// Tarvix::LevelSwitcher::ReloadCurrentLevel); a file with an error is logged
// and the old level plays on. Scenes without a level switcher ignore the key.
//
// Who owns what: the Application adds the LevelReloadKey to its loop and
// releases it before it goes (the loop outlives the Application); the key
// owns nothing. It acts in the pointer-events phase, where the replay button
// restarts a level too. Main thread only.

#include "engine/core/loop.h"

namespace app {

class Application;

// Reloads the current scene's level from its file. False (logged) when
// there is no level to reload or the file has an error.
bool ReloadCurrentLevel(Application& application);

class LevelReloadKey final : public engine::LoopSystem {
 public:
  explicit LevelReloadKey(Application& application) : application_(&application) {}
  void PointerEvents() override;
  // The Application is going: the key does nothing from now on.
  void Release() { application_ = nullptr; }

 private:
  Application* application_;
};

}  // namespace app
