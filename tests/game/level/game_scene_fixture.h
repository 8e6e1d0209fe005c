#pragma once
// A game scene on disk for one test: a temporary content folder with a scene
// file built from the level files named, composed through the play driver
// with the level stand-ins of level_doubles.h.

#include "app/driver.h"
#include "core/physics/scene_physics.h"
#include "core/runtime/runtime_components.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/scene/scene.h"
#include "engine/ui/registration.h"
#include "game/audio/tarvix_audio.h"
#include "game/level/level_switcher.h"
#include "game/level/registration.h"
#include "tests/core/persistence/temp_data_folder.h"
#include "tests/game/level/level_doubles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvix_test {

// The JSON built below names components by their registered type, so a type added to LevelJson or
// SceneJson must be registered here or in RegisterLevelDoubles.
inline void RegisterGameForTests(engine::Registry& r) {
  engine::RegisterUiComponents(r);
  engine::RegisterAudioComponents(r);
  Tarvix::RegisterGameAudioComponents(r);
  Core::RegisterRuntimeComponents(r);
  Core::RegisterScenePhysicsComponents(r);
  Tarvix::RegisterLevelComponents(r);
  RegisterLevelDoubles(r);
}

// A level tree with the four stand-in services, a character point and enemy points.
inline std::string LevelJson(const std::string& name, const std::string& background = "City", int bullets = 2,
                             std::vector<std::pair<float, float>> enemies = {{2, 1}, {-2, 1}}, bool characterPoint = true,
                             bool obstacles = true) {
  // The text is joined without escaping, so a name or background holding a quote or backslash
  // would break the JSON. Leaving out the character point or the obstacle service gives the
  // invalid levels of the content checks.
  std::string s = "{\"name\": \"" + name + "\", \"components\": [{\"type\": \"LevelService\", \"_firstDelay\": 1.0, "
                  "\"_bulletsForLevel\": " + std::to_string(bullets) + ", \"_backgroundType\": \"" + background + "\"}],"
                  " \"children\": [{\"name\": \"Services\", \"components\": [{\"type\": \"FakeEnemies\"}, " +
                  std::string(obstacles ? "{\"type\": \"FakeObstacles\"}, " : "") +
                  "{\"type\": \"FakeHostages\"}, {\"type\": \"FakeCharacterService\"}]}";
  if (characterPoint) s += ", {\"name\": \"CharacterPoint\", \"components\": [{\"type\": \"CharacterPoint\"}]}";
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    s += ", {\"name\": \"Enemy" + std::to_string(i) + "\", \"transform\": {\"position\": [" +
         std::to_string(enemies[i].first) + ", " + std::to_string(enemies[i].second) +
         "]}, \"components\": [{\"type\": \"EnemyPoint\"}]}";
  }
  return s + "]}";
}

// Holder children: level file names ("levels/a.json"), or "plain" for a child without a level.
inline std::string SceneJson(const std::vector<std::string>& first, const std::vector<std::string>& looping,
                             bool autoContinue = false, const std::string& mapping =
                                 "[{\"Type\": \"City\", \"Sprite\": \"city\"}, {\"Type\": \"Desert\", \"Sprite\": \"desert\"}]") {
  // Level templates are placed inactive. A "plain" child carries no component, which lets a test
  // check that holders skip such children.
  auto holder = [](const std::string& name, const std::vector<std::string>& levels) {
    std::string s = "{\"name\": \"" + name + "\", \"children\": [";
    for (std::size_t i = 0; i < levels.size(); ++i) {
      if (i > 0) s += ", ";
      s += levels[i] == "plain" ? "{\"name\": \"Plain\"}" : "{\"template\": \"" + levels[i] + "\", \"active\": false}";
    }
    return s + "]}";
  };
  // The order of the objects is part of the contract: the content checks expect error paths such
  // as /objects/5/components/1, where 5 is LevelSwitcher and 1 its LevelContainer. An object
  // inserted before it would shift those paths.
  return std::string("{\"name\": \"Tarvix\", \"objects\": [") +
         "{\"name\": \"Services\", \"components\": [{\"type\": \"GameFactory\"}, {\"type\": \"FakeInterLevelUI\", "
         "\"_autoContinue\": " + (autoContinue ? "true" : "false") + "}, {\"type\": \"FakeTutorial\"}, {\"type\": \"FakeRule\"}]},"
         "{\"name\": \"Audio\", \"components\": [{\"type\": \"AudioSource\"}, {\"type\": \"TarvixAudioService\"}]},"
         "{\"name\": \"Input\", \"components\": [{\"type\": \"FakeInput\"}, {\"type\": \"FakePool\"}]},"
         "{\"name\": \"Background\", \"components\": [{\"type\": \"Image\"}, {\"type\": \"BackgroundImageSetter\", "
         "\"_imageMapping\": " + mapping + "}]},"
         "{\"name\": \"Replay\", \"components\": [{\"type\": \"Button\"}]},"
         "{\"name\": \"LevelSwitcher\", \"components\": [{\"type\": \"LevelSwitcher\"}, {\"type\": \"LevelContainer\", "
         "\"_firstLevelsContainer\": \"LevelSwitcher/First\", \"_loopingLevelsContainer\": \"LevelSwitcher/Looping\"}], "
         "\"children\": [" + holder("First", first) + ", " + holder("Looping", looping) + "]},"
         "{\"name\": \"Game\", \"components\": [{\"type\": \"ScenePhysics\"}, {\"type\": \"GameInstaller\", "
         "\"_physics\": \"Game\", \"_levelSwitcher\": \"LevelSwitcher\", \"_replayButton\": \"Replay\", "
         "\"_backgroundImageSetter\": \"Background\", \"_input\": \"Input\", \"_bulletsPool\": \"Input\", "
         "\"_progressionRule\": \"Services\"}]}]}";
}

class TempContent {
 public:
  // The folder made last supplies the default root, and the destructor clears the root instead of
  // restoring an earlier one. With two instances alive, the outer one must not be relied on for
  // loading after the inner one is gone.
  TempContent() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarvix-content-XXXXXX";
    // mkdtemp replaces the six X characters in place, so the path has to be a writable string and
    // is copied to root_ only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    engine::SetDefaultContentRoot(root_);
  }
  ~TempContent() {
    engine::SetDefaultContentRoot({});
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(root_, ignored);
  }
  void Write(const std::string& path, const std::string& text) const {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

class GameScene {
 public:
  GameScene() { RegisterGameForTests(registry); }
  // The driver was given references to the loop, the registry and the event stream, so it goes
  // first. Resetting the loop here ends it while the stream and both folders still exist.
  ~GameScene() {
    driver.reset();
    loop.reset();
  }

  // Starts the scene (level: one-based, 0 keeps the save); true when it composed.
  void Start(int level = 0) {
    app::DriverOptions options;
    options.startScene = "Tarvix";
    options.level = level;
    options.events = true;
    driver = std::make_unique<app::Driver>(*loop, registry, options, events);
    std::string error;
    // A failed Prepare becomes an exception, so a test stops there instead of playing a scene that
    // was never started.
    if (!driver->Prepare(error)) throw std::runtime_error(error);
    driver->StartScene("Tarvix");
  }

  // Valid only after a successful Start, because the result of FindScene is dereferenced
  // unchecked.
  engine::Scene& Scene() const { return *loop->FindScene("Tarvix"); }
  template <class T>
  T& Find() const {
    T* found = Scene().FindObjectOfType<T>(true);
    if (found == nullptr) throw std::runtime_error("no such component in the scene");
    return *found;
  }
  Tarvix::LevelSwitcher& Switcher() const { return Find<Tarvix::LevelSwitcher>(); }
  // Needs a current level. LevelName checks for one first and answers "(none)" without it.
  Tarvix::LevelService& Level() const { return *Switcher().CurrentLevel(); }
  std::string LevelName() const { return Switcher().CurrentLevel() ? Level().GetGameObject().Name() : "(none)"; }
  // The counter as stored on disk now.
  static int SavedCounter() { return Core::SaveLoadService().GameData->TarvixData->LevelsCompleted; }
  std::vector<std::string> EventLines() const {
    std::vector<std::string> lines;
    // Reads a copy of the text, so the stream keeps its lines and each call returns the full list
    // from the start.
    std::istringstream in(events.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Members are destroyed in reverse order, so the save and content folders outlive the objects
  // declared after them.
  TempDataFolder data;
  TempContent content;
  engine::Registry registry;
  std::unique_ptr<engine::Loop> loop = std::make_unique<engine::Loop>();
  std::ostringstream events;
  std::unique_ptr<app::Driver> driver;
};

}  // namespace tarvix_test
