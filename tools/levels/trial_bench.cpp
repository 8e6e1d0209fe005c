// The trial bench and the fresh replay (see level_checker.h).

#include "tools/levels/level_checker.h"

#include "app/application.h"
#include "app/driver.h"
#include "core/persistence/records.h"
#include "core/persistence/session_progress_service.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/data/loader.h"
#include "engine/inject/context.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "game/aiming/character_views.h"
#include "game/bullets/bullet.h"
#include "game/bullets/bullets_pool.h"
#include "game/level/level_container.h"
#include "game/level/level_notes.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "game/obstacles/obstacles.h"
#include "game/player/character.h"
#include "game/player/character_service.h"
#include "game/player/player_input.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace levels {

namespace {

namespace fs = std::filesystem;
using engine::platform::Input;
using engine::platform::PointerAction;

// A dynamic body faster than this (m/s) keeps a trial going: something is
// still rolling, falling or swinging toward the enemies.
constexpr float kRestingSpeed = 0.6f;
// Frames a quiet level with bodies still moving is watched before the trial ends.
constexpr int kMovingFrames = 150;
// Frames the level gets to open its input before a level counts as broken.
constexpr int kEnableFrameLimit = 240;
// Radii (m) tried for a press point, largest first: far from the pivot a
// pixel is a small angle, but the point must stay on the screen.
constexpr float kAimRadii[] = {4.0f, 3.0f, 2.2f, 1.6f, 1.2f, 0.8f};
constexpr float kScreenMargin = 4.0f;  // pixels kept from the screen's edges

// Two decimals, as the script keeps them, read back the way the driver reads them.
float ScriptPixel(float value) {
  const std::string text = fmt::format("{:.2f}", value);
  float out = value;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

// What the game's loop made next on this thread starts from: its saves kept
// in memory (fresh), the solutions' screen and the seed.
void ApplyThreadSettings(std::uint64_t seed) {
  engine::platform::KeepDataFolderInMemory(true);
  engine::platform::Device::SetScreenSize(kScreenWidth, kScreenHeight);
  engine::random::Seed(seed);
  Input::Reset();
}

void ClearThreadSettings() {
  Input::Reset();
  engine::platform::KeepDataFolderInMemory(false);
}

void OpenSilentAudio(engine::Loop& loop) {
  engine::NullAudioSettings silent;
  silent.record = false;  // a recording device would keep every play of the run
  loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>(silent));
}

}  // namespace

struct TrialBench::State {
  BenchOptions options;
  std::unique_ptr<engine::Loop> loop;
  std::unique_ptr<app::Application> application;
  engine::log::LogCapture log;  // keeps the console quiet; cleared every trial
  Tarvix::LevelSwitcher* switcher = nullptr;
  Tarvix::LevelContainer* container = nullptr;
  Core::SessionProgressService* progress = nullptr;

  // What the game said during the current trial, with the frame of the last news.
  int frame = 0;
  int started = 0;
  bool won = false, lost = false, hostage = false;
  int shots = 0, bulletsDied = 0, kills = 0, broken = 0, fell = 0;
  int lastNews = 0;
  std::int64_t framesRun = 0;
  std::int64_t trials = 0;

  void News() { lastNews = frame; }

  void Watch(Tarvix::GameSignals& s) {
    s.LevelStarted.Add([this](std::int32_t) { ++started; });
    s.LevelWon.Add([this] { won = true; });
    s.LevelLost.Add([this](const std::string&) { lost = true; });
    s.Shot.Add([this](std::int32_t) {
      ++shots;
      News();
    });
    s.BulletDied.Add([this](const std::string&) {
      ++bulletsDied;
      News();
    });
    s.EnemyDied.Add([this](std::int32_t) {
      ++kills;
      News();
    });
    s.EnemyDiedOf.Add([this](std::int32_t, const std::string&) {
      ++kills;
      News();
    });
    s.EnemyFell.Add([this] {
      ++fell;
      News();
    });
    s.HostageStruck.Add([this](const std::string&) { hostage = true; });
  }

  Tarvix::IPlayerInput* PlayerInput() const { return switcher->GetPlayerInput(); }

  // The level at `number` from its start, as the replay button starts it,
  // with a counter set as `--level` sets it.
  void StartAt(int number) {
    // A hand-over to the end screens may be pending from the last trial's result.
    switcher->StopAllRoutines();
    auto data = progress->TarvixData();
    data->LevelsCompleted = number - 1;
    progress->SetTarvixData(data);
    container->Initialize();  // it keeps a copy of the record: give it the new counter
    frame = 0;
    won = lost = hostage = false;
    shots = bulletsDied = kills = broken = fell = 0;
    lastNews = 0;
    started = 0;
    switcher->StartLevel(false);
    loop->FlushDestroys();
    if (started != 1 || switcher->CurrentLevel() == nullptr) {
      throw std::runtime_error(fmt::format("level {} did not start", number));
    }
    if (auto* obstacles = switcher->CurrentLevel()->GetGameObject().GetComponentInChildren<Tarvix::ObstacleService>()) {
      obstacles->ObstacleBroken.Add([this](const std::string&) {
        ++broken;
        News();
      });
    }
    log.Clear();
  }

  void RunFrame() {
    loop->RunFrames(1);
    ++frame;
    ++framesRun;
  }

  bool AnythingFast() const {
    std::vector<engine::Rigidbody2D*> bodies;
    switcher->CurrentLevel()->GetGameObject().GetComponentsInChildren(bodies);
    for (const engine::Rigidbody2D* body : bodies) {
      if (body->BodyType() != engine::RigidbodyType2D::Dynamic) continue;
      const engine::Vec2 v = body->LinearVelocity();
      if (v.x * v.x + v.y * v.y > kRestingSpeed * kRestingSpeed) return true;
    }
    return false;
  }
};

TrialBench::TrialBench(const BenchOptions& options) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  if (!options.contentDir.empty()) engine::SetDefaultContentRoot(options.contentDir);
  ApplyThreadSettings(options.seed);
  if (!engine::SpriteLibrary::LoadDefaultSheets()) throw std::runtime_error("the sprite sheets did not load");
  s.loop = std::make_unique<engine::Loop>();
  OpenSilentAudio(*s.loop);
  // No window: the platform system only hands the queued pointer events to the UI.
  s.loop->AddSystem(std::make_unique<engine::platform::PlatformSystem>());
  s.application = std::make_unique<app::Application>(*s.loop);
  s.application->AddSceneHook([&s](std::string_view, engine::Scene& scene, engine::Context&) {
    if (auto* switcher = scene.FindObjectOfType<Tarvix::LevelSwitcher>(true)) {
      s.switcher = switcher;
      s.Watch(switcher->Signals());
    }
  });
  s.application->Compose();
  // A bad text throws its ContentError here, naming the file it stands for.
  for (const TemplateText& t : options.templates) s.application->Library().LoadText(t.path, t.text);
  if (!s.application->StartScene(app::Application::kGameScene)) throw std::runtime_error("no game scene");
  s.RunFrame();
  if (s.switcher == nullptr || s.application->CurrentScene() == nullptr) {
    const auto errors = s.log.Texts(engine::log::Level::Error);
    throw std::runtime_error("the game scene did not start" + (errors.empty() ? "" : ": " + errors.front()));
  }
  s.container = s.switcher->GetLevelContainer();
  s.progress = s.application->ProjectContext().TryResolve<Core::SessionProgressService>();
  if (s.container == nullptr || s.progress == nullptr || s.PlayerInput() == nullptr) {
    throw std::runtime_error("the game scene has no level container, progress service or player input");
  }
}

TrialBench::~TrialBench() {
  State& s = *state_;
  s.application.reset();
  s.loop.reset();
  ClearThreadSettings();
}

int TrialBench::LevelCount() const {
  const auto* c = state_->container;
  return static_cast<int>(c->FirstLevelCount() + c->LoopingLevelCount());
}

std::string TrialBench::LevelFile(int number) const {
  const Tarvix::LevelService* level = state_->container->GetLevel(number - 1);
  return level != nullptr ? state_->application->Library().SourceOf(level->GetGameObject()) : std::string();
}

std::int64_t TrialBench::FramesRun() const { return state_->framesRun; }
std::int64_t TrialBench::Trials() const { return state_->trials; }

LevelInfo TrialBench::Inspect(int number) {
  State& s = *state_;
  LevelInfo info;
  info.number = number;
  const Tarvix::LevelService* original = s.container->GetLevel(number - 1);
  if (original == nullptr) throw std::runtime_error(fmt::format("the set has no level {}", number));
  info.name = original->GetGameObject().Name();
  info.file = s.application->Library().SourceOf(original->GetGameObject());
  info.bullets = original->BulletsForLevel();
  info.par = original->Par();
  info.graceSeconds = original->FirstDelay();
  if (const auto* notes = original->GetGameObject().GetComponent<Tarvix::LevelNotes>()) {
    info.mechanic = notes->Mechanic();
    info.needs = notes->Needs();
    info.hinders = notes->Hinders();
  }
  s.StartAt(number);
  Tarvix::IPlayerInput* input = s.PlayerInput();
  while (!input->IsEnabled() && s.frame < kEnableFrameLimit) s.RunFrame();
  if (!input->IsEnabled()) throw std::runtime_error(fmt::format("level {} never takes input", number));
  // The frame just run was the first with input open: a press queued for it
  // reaches the game.
  info.enabledFrame = s.frame - 1 < 0 ? 0 : s.frame - 1;
  const auto* service = s.switcher->CurrentLevel()->GetGameObject().GetComponentInChildren<Tarvix::CharacterService>();
  const Tarvix::Character* character = service != nullptr ? service->GetCharacter() : nullptr;
  const Tarvix::CharacterOneHandView* view = character != nullptr ? character->Aimable() : nullptr;
  if (view == nullptr) throw std::runtime_error(fmt::format("level {} has no character that aims", number));
  const engine::Vec3 pivot = view->Pivot()->GetTransform().Position();
  info.pivotX = pivot.x;
  info.pivotY = pivot.y;
  return info;
}

bool TrialBench::SetPartActive(int number, const std::string& path, bool active) {
  const Tarvix::LevelService* original = state_->container->GetLevel(number - 1);
  engine::GameObject* part = original != nullptr ? original->GetGameObject().FindChild(path) : nullptr;
  if (part == nullptr) return false;
  part->SetActive(active);
  return true;
}

Shot TrialBench::Aim(const LevelInfo& level, float angleDegrees, int releaseFrame) {
  State& s = *state_;
  Shot shot;
  shot.angle = angleDegrees;
  shot.releaseFrame = releaseFrame;
  shot.x = shot.y = -1;
  const engine::Camera* camera = engine::Camera::Main();
  Tarvix::IPlayerInput* input = s.PlayerInput();
  if (camera == nullptr || input == nullptr) return shot;
  const float a = angleDegrees * engine::kDegToRad;
  for (const float radius : kAimRadii) {
    const engine::Vec3 world{level.pivotX + radius * std::cos(a), level.pivotY + radius * std::sin(a), 0};
    const engine::Vec3 screen = camera->WorldToScreenPoint(world);  // origin bottom left
    const float x = ScriptPixel(screen.x);
    const float y = ScriptPixel(static_cast<float>(kScreenHeight) - screen.y);
    if (x < kScreenMargin || y < kScreenMargin || x > kScreenWidth - kScreenMargin ||
        y > kScreenHeight - kScreenMargin) {
      continue;
    }
    // A press there must reach the input, and its release there must fire.
    if (!input->FiresAt({x, static_cast<float>(kScreenHeight) - y})) continue;
    shot.x = x;
    shot.y = y;
    return shot;
  }
  return shot;
}

TrialResult TrialBench::Play(const LevelInfo& level, const std::vector<Shot>& shots, std::vector<Flight>* flights) {
  State& s = *state_;
  ++s.trials;
  s.StartAt(level.number);
  const Tarvix::BulletsPool* pool =
      flights != nullptr ? s.application->CurrentScene()->FindObjectOfType<Tarvix::BulletsPool>() : nullptr;
  std::map<const Tarvix::Bullet*, std::size_t> flying;  // a bullet in flight and its path's index
  const auto record = [&] {
    if (pool == nullptr) return;
    for (const engine::Ref<Tarvix::Bullet>& ref : pool->AllBullets()) {
      const Tarvix::Bullet* bullet = ref.Get();
      if (bullet == nullptr) continue;
      const auto it = flying.find(bullet);
      if (!bullet->GetGameObject().ActiveInHierarchy()) {
        if (it != flying.end()) flying.erase(it);
        continue;
      }
      const std::size_t index = it != flying.end() ? it->second : flights->size();
      if (it == flying.end()) {
        flights->emplace_back();
        flying.emplace(bullet, index);
      }
      const engine::Vec3 at = bullet->GetGameObject().GetTransform().Position();
      (*flights)[index].push_back({at.x, at.y});
    }
  };
  TrialResult result;
  const int lastRelease = shots.empty() ? 0 : shots.back().releaseFrame;
  const auto height = static_cast<float>(kScreenHeight);
  bool held = false;
  engine::Vec2 heldAt{0, 0};
  while (true) {
    for (const Shot& shot : shots) {
      const engine::Vec2 at{shot.x, height - shot.y};
      if (s.frame == shot.releaseFrame - 2) {
        Input::QueuePointer(PointerAction::Down, at);
        held = true;
        heldAt = at;
      } else if (s.frame == shot.releaseFrame) {
        Input::QueuePointer(PointerAction::Up, at);
        held = false;
      }
    }
    s.RunFrame();
    record();
    if (s.won || s.lost) break;
    const int f = s.frame - 1;  // the frame just run
    if (f >= lastRelease) {
      const bool bulletsGone = s.bulletsDied >= s.shots;
      // Bodies still moving keep the trial going a while (a stone rolling
      // toward an enemy), but not for ever (a weight that swings on its rope).
      const int quiet = f - s.lastNews;
      if (bulletsGone && quiet >= s.options.quietFrames &&
          (quiet >= s.options.quietFrames + kMovingFrames || !s.AnythingFast())) {
        break;
      }
      if (f - lastRelease >= s.options.maxFramesAfterLastShot) break;
    }
  }
  if (held) {
    // The level ended under a held finger: let go, so the next trial's press is a fresh one.
    Input::QueuePointer(PointerAction::Up, heldAt);
    s.RunFrame();
  }
  result.won = s.won;
  result.lost = s.lost;
  result.hostageStruck = s.hostage;
  result.allFired = s.shots >= static_cast<int>(shots.size());
  result.kills = s.kills;
  result.broken = s.broken;
  result.fell = s.fell;
  result.endFrame = s.frame - 1;
  return result;
}

std::string FormatScript(const LevelInfo& level, const std::vector<Shot>& shots) {
  std::string out = fmt::format(
      "# {} (level {}): {} of {} bullet(s), found by tarvix-levels check.\n"
      "# FRAME down|drag|up X Y, screen pixels from the top left of a {}x{} screen; frame 0 starts the level.\n",
      level.name, level.number, shots.size(), level.bullets, kScreenWidth, kScreenHeight);
  for (const Shot& shot : shots) {
    out += fmt::format("# aim {:.2f} degrees\n", shot.angle);
    out += fmt::format("{} down {:.2f} {:.2f}\n", shot.releaseFrame - 2, shot.x, shot.y);
    out += fmt::format("{} up {:.2f} {:.2f}\n", shot.releaseFrame, shot.x, shot.y);
  }
  return out;
}

ReplayResult Replay(const fs::path& contentDir, const fs::path& dataDir, int number, const std::string& script,
                    std::uint64_t seed, int frames, const std::vector<TemplateText>& templates) {
  ReplayResult result;
  std::error_code ec;
  fs::remove_all(dataDir, ec);
  fs::create_directories(dataDir);
  const fs::path scriptFile = dataDir / "replay.input";
  std::ofstream(scriptFile) << script;
  if (!contentDir.empty()) engine::SetDefaultContentRoot(contentDir);
  ApplyThreadSettings(seed);
  if (!engine::SpriteLibrary::LoadDefaultSheets()) {
    result.exitCode = 1;
    result.errors = "the sprite sheets did not load";
    return result;
  }
  std::ostringstream events, errors;
  {
    // A fresh data folder has no save yet: its warning is expected here.
    engine::log::LogCapture quiet;
    engine::Loop loop;
    OpenSilentAudio(loop);
    app::Application application(loop);
    app::DriverOptions options;
    options.startScene = app::Application::kGameScene;
    options.level = number;
    options.inputFile = scriptFile.string();
    options.events = true;
    // The project's layers are known by the time the bindings run, and no
    // level has been read yet.
    const app::Application::Bindings loadTexts = [&](engine::Context&) {
      for (const TemplateText& t : templates) application.Library().LoadText(t.path, t.text);
    };
    result.exitCode = app::RunDriver(application, options, true, frames, events, errors,
                                     templates.empty() ? app::Application::Bindings{} : loadTexts);
  }
  ClearThreadSettings();
  fs::remove_all(dataDir, ec);
  result.events = events.str();
  result.errors = errors.str();
  result.won = result.events.find("\"event\":\"level_won\"") != std::string::npos;
  result.lost = result.events.find("\"event\":\"level_lost\"") != std::string::npos;
  return result;
}

}  // namespace levels
