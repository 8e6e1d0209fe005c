// tarvix: the game's executable.

#include "app/application.h"
#include "app/content_check.h"
#include "app/driver.h"
#include "app/editor_mode.h"
#include "app/options.h"
#include "app/player_levels.h"
#include "editor/editor_session.h"
#include "editor/share_actions.h"
#include "editor/side_panels.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/physics_debug_view.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// --log-input: each press and release with the world point it lands on,
// which is how a scripted click checks that input reaches the game.
struct PointerLog final : engine::LoopSystem {
  void PointerEvents() override {
    using engine::platform::PointerAction;
    for (const engine::platform::PointerEvent& e : engine::platform::Input::PointerEvents()) {
      if (e.action == PointerAction::Move) continue;
      const engine::Camera* camera = engine::Camera::Main();
      const engine::Vec3 world =
          camera != nullptr ? camera->ScreenToWorldPoint({e.position.x, e.position.y, 0}) : engine::Vec3{};
      engine::log::Message("Pointer {} at screen ({:.0f}, {:.0f}) world ({:.3f}, {:.3f})",
                           e.action == PointerAction::Down ? "down" : "up", e.position.x, e.position.y, world.x,
                           world.y);
    }
  }
};

// --check-content: every error of every content file, one per line on stderr.
int CheckContent() {
  const std::filesystem::path root = engine::DefaultContentRoot();
  // Templates name the project's layers: without its settings every layer
  // name would be unknown, so a bad project.json stops the check here.
  try {
    app::Application::LoadProjectSettings(root);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  engine::Registry registry;
  app::Application::RegisterComponents(registry);
  std::vector<std::string> errors = engine::CheckContent(registry, root);
  {
    engine::Loop loop;
    engine::TemplateLibrary library(registry, loop);
    // The project context is a scene file of its own, outside scenes/.
    try {
      engine::LoadScene(library, app::Application::kProjectContextFile);
    } catch (const engine::ContentError& e) {
      errors.push_back(e.what());
    }
    // The game scene's rules that only show at play time otherwise.
    const std::string game = std::string("scenes/") + app::Application::kGameScene + ".json";
    std::optional<engine::LoadedScene> loaded;
    if (std::filesystem::is_regular_file(root / game)) {
      try {
        loaded.emplace(engine::LoadScene(library, game));
      } catch (const engine::ContentError&) {
        // Reported above with the other scene files.
      }
    }
    app::CheckGameContent(library, loaded ? &loaded->GetScene() : nullptr, game, errors);
    for (const auto& scene : loop.Scenes()) loop.UnloadScene(*scene);
    loop.FlushDestroys();
  }
  for (const std::string& error : errors) std::cerr << error << '\n';
  std::cerr << root.generic_string() << ": " << errors.size()
            << (errors.size() == 1 ? " error\n" : " errors\n");
  return errors.empty() ? 0 : 1;
}

void ApplyDeviceOptions(const app::Options& options) {
  namespace platform = engine::platform;
  if (!options.screen.empty()) {
    engine::Vec2i size;
    if (platform::ParseScreenSize(options.screen, size)) platform::Device::SetScreenSize(size.x, size.y);
  }
  if (!options.safeArea.empty()) {
    platform::ScreenRect area;
    if (platform::ParseSafeArea(options.safeArea, area)) platform::Device::SimulateSafeArea(area);
  }
  if (!options.platform.empty()) {
    platform::RuntimePlatform p;
    if (platform::ParsePlatform(options.platform, p)) platform::Device::SimulatePlatform(p);
  }
}

}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  if (const int exit = app::ParseOptions(argc, argv, options); exit >= 0) return exit;

  if (!options.dataDir.empty()) engine::platform::SetDataFolder(options.dataDir);
  if (!options.contentDir.empty()) engine::SetDefaultContentRoot(options.contentDir);
  if (options.checkContent) return CheckContent();
  if (!options.importLevel.empty()) return app::ImportLevelCommand(options.importLevel, std::cout, std::cerr);
  if (options.exportLevel.size() == 2) {
    return app::ExportLevelCommand(options.exportLevel[0], options.exportLevel[1], std::cout, std::cerr);
  }
  engine::random::Seed(options.seed ? *options.seed
                                    : static_cast<std::uint64_t>(
                                          std::chrono::steady_clock::now().time_since_epoch().count()));
  ApplyDeviceOptions(options);
  if (!engine::SpriteLibrary::LoadDefaultSheets()) return 1;

  engine::Loop loop;
  std::unique_ptr<engine::platform::Window> window;
  auto& render = loop.System<engine::RenderSystem>();
  try {
    if (options.headless) {
      // Headless frames are drawn only when someone will look at them.
      if (!options.screenshot.empty()) {
        render.SetBackend(engine::CreateHeadlessRenderer(engine::platform::Device::ScreenWidth(),
                                                         engine::platform::Device::ScreenHeight()));
      }
    } else {
      engine::platform::WindowSettings settings;
      settings.width = engine::platform::Device::ScreenWidth();
      settings.height = engine::platform::Device::ScreenHeight();
      window = std::make_unique<engine::platform::Window>(settings);
      engine::WindowRendererSettings rs;
      rs.software = options.softwareRender;
      render.SetBackend(engine::CreateWindowRenderer(*window, rs));
    }
  } catch (const std::exception& e) {
    engine::log::Error("{}", e.what());
    return 1;
  }
  loop.AddSystem(std::make_unique<engine::platform::PlatformSystem>(window.get()));
  // The physics debug view: hidden until its key (P) is pressed.
  loop.System<engine::PhysicsDebugView>();
  // Sound: the speakers in a window run (a device that cannot open leaves a
  // silent one and the game runs on); headless, the null device, which keeps
  // time with the frames and records no plays. --audio-wav writes what is
  // mixed to a file in either (a window run without speakers mixes on the
  // null device for it); a file that cannot be written ends the run.
  auto& audio = loop.System<engine::AudioSystem>();
  {
    std::string audioError;
    engine::NullAudioSettings silent;
    silent.record = false;
    silent.wavPath = options.audioWav;
    bool opened = false;
    if (options.headless) {
      opened = audio.Open(std::make_unique<engine::NullAudioDevice>(silent), audioError);
    } else {
      engine::SdlAudioDevice::Settings speakers;
      speakers.wavPath = options.audioWav;
      opened = audio.Open(std::make_unique<engine::SdlAudioDevice>(speakers), audioError);
      if (!opened && !options.audioWav.empty()) {
        opened = audio.Open(std::make_unique<engine::NullAudioDevice>(silent), audioError);
      }
    }
    if (!opened && !options.audioWav.empty()) {
      std::cerr << "tarvix: cannot record the sound: " << audioError << '\n';
      return 1;
    }
  }
  if (options.logInput) loop.AddSystem(std::make_unique<PointerLog>());

  // The app: the project settings and context, then the first scene behind
  // the loading view, run by the play driver (which only watches and
  // replays unless --level, --input, --record or --events ask for more).
  app::Application application(loop);
  // The level editor's inspector, level panel and verdict, for --edit and F2 in the game.
  editor::InstallSidePanels(loop.System<editor::EditorSession>(), application.GetRegistry(),
                            application.Library().ContentRoot());
  editor::InstallShareActions(loop.System<editor::EditorSession>());
  app::DriverOptions play;
  play.startScene = options.startScene;
  play.level = options.level;
  if (options.edit) {
    // The editor opens on the level; the player's counter stays as saved.
    std::string error;
    if (!app::OpenEditor(application, options.level, options.newLevel, error)) {
      std::cerr << "tarvix: cannot edit: " << error << '\n';
      return 2;
    }
    play.level = 0;
    if (play.startScene.empty()) play.startScene = "Editor";
  }
  play.inputFile = options.inputFile;
  play.recordFile = options.recordFile;
  play.events = options.events;
  play.playLevel = options.playLevel;
  if (const int exit = app::RunDriver(application, play, options.headless, options.frames, std::cout, std::cerr);
      exit != 0) {
    return exit;
  }
  if (std::string audioError; !audio.FinishCapture(audioError)) {
    std::cerr << "tarvix: cannot record the sound: " << audioError << '\n';
    return 1;
  }
  if (!options.screenshot.empty()) {
    if (render.Backend() == nullptr || !render.Backend()->SaveScreenshot(options.screenshot)) return 1;
    engine::log::Message("Screenshot written to {}", options.screenshot);
  }
  return 0;
}
