#pragma once
// GameSession: the shipped game, composed as `tarvix --headless --start-scene
// Tarvix --level N` composes it, inside a benchmark program, so a benchmark
// can step its frames and reach into its scene.
//
// Who owns what: the session owns its Loop, the Application (contexts,
// registry, template library) and the play driver that wrote the level
// counter; the Loop owns the scenes. Its data folder is a fresh temporary
// one, removed with the session. The stress content (StressContentRoot) is
// the shipped content seen through a folder of links whose game scene plays
// bench/content/levels/stress.json first (BenchContentRoot: any level of
// bench/content/levels). One session at a time (the engine's
// content root, data folder and screen are process-wide). Main thread only.

#include "app/application.h"
#include "app/driver.h"
#include "core/scenes/scene_director.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/data/loader.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "game/bullets/bullet.h"
#include "game/bullets/bullets_pool.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bench {

namespace fs = std::filesystem;

// The shipped content: $TARVIX_CONTENT when set (as for the game itself; a
// copy of the content an older build reads), else the checked-in content/.
inline fs::path ShippedContent() {
  const char* set = std::getenv("TARVIX_CONTENT");
  return set != nullptr && *set != '\0' ? fs::path(set) : fs::path(TARVIX_CONTENT_DIR);
}

// A folder of links to the shipped content whose game scene's first level is
// bench/content/levels/`level` (stress.json, shelves_40.json...). Made once
// per process and level, removed at its exit.
inline fs::path BenchContentRoot(const std::string& level) {
  struct Folder {
    fs::path path;
    ~Folder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static std::map<std::string, std::unique_ptr<Folder>> folders;
  if (auto it = folders.find(level); it != folders.end()) return it->second->path;
  const fs::path shipped = ShippedContent();
  const fs::path out = fs::temp_directory_path() /
                       ("tarvix-bench-content-" + std::to_string(::getpid()) + "-" + fs::path(level).stem().string());
  fs::remove_all(out);
  auto folder = std::make_unique<Folder>(Folder{out});
  fs::create_directories(out);
  for (const auto& entry : fs::directory_iterator(shipped)) {
    const std::string name = entry.path().filename().string();
    if (name == "levels" || name == "scenes") continue;
    fs::create_directory_symlink(entry.path(), out / name);
  }
  fs::create_directories(out / "levels");
  for (const auto& entry : fs::directory_iterator(shipped / "levels")) {
    fs::create_symlink(entry.path(), out / "levels" / entry.path().filename());
  }
  fs::create_symlink(fs::path(TARVIX_SOURCE_DIR) / "bench/content/levels" / level, out / "levels" / level);
  fs::create_directories(out / "scenes");
  for (const auto& entry : fs::directory_iterator(shipped / "scenes")) {
    if (entry.path().filename() != "Tarvix.json") {
      fs::create_symlink(entry.path(), out / "scenes" / entry.path().filename());
    }
  }
  std::ifstream in(shipped / "scenes/Tarvix.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  bool replaced = false;
  for (auto& object : scene["objects"]) {
    if (object.value("name", "") != "LevelSwitcher") continue;
    for (auto& holder : object["children"]) {
      if (holder.value("name", "") == "First") {
        holder["children"] = nlohmann::json::array({{{"template", "levels/" + level}, {"active", false}}});
        replaced = true;
      }
    }
  }
  if (!replaced) throw std::runtime_error("the game scene has no LevelSwitcher/First holder");
  std::ofstream(out / "scenes/Tarvix.json") << scene.dump(1);
  folders.emplace(level, std::move(folder));
  return out;
}

inline fs::path StressContentRoot() { return BenchContentRoot("stress.json"); }

struct SessionOptions {
  int level = 1;                         // one-based level to start on
  fs::path content = ShippedContent();
  std::string scene = "Tarvix";
  int renderWidth = 0, renderHeight = 0;  // > 0: a headless image is drawn every frame
  std::uint64_t seed = 1;
  fs::path input;                        // a pointer script to replay (--input), frame 0 the first frame run
};

class GameSession {
 public:
  explicit GameSession(const SessionOptions& options = {}) {
    data_ = fs::temp_directory_path() / ("tarvix-bench-data-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(sessionNumber_++));
    fs::remove_all(data_);
    engine::SetDefaultContentRoot(options.content);
    engine::platform::SetDataFolder(data_.string());
    engine::random::Seed(options.seed);
    if (!engine::SpriteLibrary::LoadDefaultSheets()) throw std::runtime_error("sprite sheets do not load");
    loop_ = std::make_unique<engine::Loop>();
    if (options.renderWidth > 0) {
      engine::platform::Device::SetScreenSize(options.renderWidth, options.renderHeight);
      loop_->System<engine::RenderSystem>().SetBackend(
          engine::CreateHeadlessRenderer(options.renderWidth, options.renderHeight));
    } else {
      engine::platform::Device::SetScreenSize(1280, 720);
      loop_->System<engine::RenderSystem>();
    }
    engine::NullAudioSettings silent;
    silent.record = false;
    loop_->System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>(silent));
    application_ = std::make_unique<app::Application>(*loop_);
    app::DriverOptions play;
    play.startScene = options.scene;
    play.level = options.level;
    play.inputFile = options.input.string();
    driver_ = std::make_unique<app::Driver>(*application_, play, quiet_);
    std::string error;
    if (!driver_->Prepare(error)) throw std::runtime_error(error);
    if (!driver_->StartScene(options.scene)) throw std::runtime_error("scene " + options.scene + " does not load");
  }
  ~GameSession() {
    driver_.reset();
    application_.reset();
    loop_.reset();
    engine::SetDefaultContentRoot(ShippedContent());
    engine::platform::SetDataFolder({});
    std::error_code ignored;
    fs::remove_all(data_, ignored);
  }
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  engine::Loop& GetLoop() { return *loop_; }
  app::Application& App() { return *application_; }
  engine::PhysicsWorld& World() { return loop_->System<engine::PhysicsWorld>(); }
  engine::Scene* Scene() const { return application_->CurrentScene(); }
  Tarvix::LevelSwitcher* Switcher() const {
    return Scene() != nullptr ? Scene()->FindObjectOfType<Tarvix::LevelSwitcher>() : nullptr;
  }
  Tarvix::BulletsPool* Pool() const {
    return Scene() != nullptr ? Scene()->FindObjectOfType<Tarvix::BulletsPool>() : nullptr;
  }
  Tarvix::LevelService* Level() const { return Switcher() != nullptr ? Switcher()->CurrentLevel() : nullptr; }

  void RunFrame() { loop_->RunFrame(1.0 / 60.0); }
  // Runs frames until the level has started and its character stands
  // (the level's first delay), plus `settle` frames. Throws after 20 s of game time.
  void RunUntilPlaying(int settle = 30) {
    for (int frame = 0; frame < 1200; ++frame) {
      RunFrame();
      if (Switcher() != nullptr && Level() != nullptr && Switcher()->GetCharacter() != nullptr) {
        for (int i = 0; i < settle; ++i) RunFrame();
        return;
      }
    }
    throw std::runtime_error("the level never started");
  }

  // Screen pixels (origin top left, as --input scripts give them) to the engine's.
  static engine::Vec2 Screen(float x, float y) {
    return {x, static_cast<float>(engine::platform::Device::ScreenHeight()) - y};
  }
  engine::EventSystem& Events() { return loop_->System<engine::EventSystem>(); }

 private:
  inline static int sessionNumber_ = 0;
  fs::path data_;
  std::ostringstream quiet_;
  std::unique_ptr<engine::Loop> loop_;
  std::unique_ptr<app::Application> application_;
  std::unique_ptr<app::Driver> driver_;
};

}  // namespace bench
