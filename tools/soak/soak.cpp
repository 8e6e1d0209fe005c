/*
 * Plays the game without a window by queuing random pointer gestures until enough shots are fired,
 * then judges the run by its log errors, stalls and memory. RunSoak sets the data folder, content
 * root and seeds before it builds the loop and the application, and a scene hook lets the game's
 * signals fill a Watch. Each pass of the main loop compares the Watch with what it has already
 * counted, queues the simulated player's next input and runs one frame. The first failure text
 * ends the play and is kept through the later checks; an empty one means a pass, both for the exit
 * code and for PrintReport.
 */
#include "tools/soak/soak.h"

#include "app/application.h"
#include "core/persistence/records.h"
#include "core/persistence/session_progress_service.h"
#include "core/settings_screen/settings_screen.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/data/loader.h"
#include "engine/inject/context.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/level/level_container.h"
#include "game/level/level_switcher.h"
#include "game/player/player_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <unistd.h>

namespace soak {

namespace {

using engine::platform::Input;
using engine::platform::PointerAction;

// Caps the distinct texts in firstErrors; the error counters go on past it.
constexpr std::size_t kErrorsKept = 10;

// What the scene's signals said since the soak last looked.
struct Watch {
  // Stays null until the hook meets a scene that has a switcher, so RunSoak tests it before the
  // main loop dereferences it.
  Tarvix::LevelSwitcher* switcher = nullptr;
  // Only grows: RunSoak detects a new start by comparing it with seenStarts.
  int started = 0;          // level starts seen
  std::int32_t level = 0;   // one-based number of the level now played
  // Set by a win or a loss and cleared by the next level start. The field won means something only
  // while this is true.
  bool resultPending = false;
  bool won = false;
  bool screenShown = false;
  int shots = 0;
};

// The screen button of the shown end screen (continue after a win, restart after a loss), or null.
engine::Button* EndScreenButton(const engine::Scene& scene, bool won) {
  // The button is found by its object's name, so renaming either object in the content would leave
  // the soak stuck on the end screen until it reports a stall.
  const char* wanted = won ? "ContinueButton" : "RestartButton";
  std::vector<engine::Button*> buttons;
  scene.FindObjectsOfType(buttons, false);
  for (engine::Button* b : buttons) {
    if (b->GetGameObject().Name() == wanted && b->GetGameObject().ActiveInHierarchy()) return b;
  }
  return nullptr;
}

// The close button of a settings screen that a random press on a gear opened, or null.
engine::Button* OpenSettingsCloseButton(const engine::Scene& scene) {
  std::vector<Core::SettingsScreen*> screens;
  scene.FindObjectsOfType(screens, false);
  for (Core::SettingsScreen* screen : screens) {
    if (!screen->GetGameObject().ActiveInHierarchy()) continue;
    for (engine::Button* b : screen->GetGameObject().GetComponentsInChildren<engine::Button>(false)) {
      if (b->GetGameObject().Name() == "CloseButton") return b;
    }
  }
  return nullptr;
}

// Press and release are queued together at one point, so a click needs no gesture phase and leaves
// no finger down.
void Click(engine::Vec2 at) {
  Input::QueuePointer(PointerAction::Down, at);
  Input::QueuePointer(PointerAction::Up, at);
}

// mkdtemp creates the folder and writes the chosen name over the X's, which is why it needs a
// mutable string. On failure the path is empty, and RunSoak turns that into its failure text.
std::filesystem::path MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvix-soak-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

namespace {

// Resident memory of this process in KiB from /proc/self/statm; 0 where unreadable.
std::int64_t ResidentKiB() {
  // The first two fields of statm are total and resident size, counted in pages. With 4096-byte
  // pages, 2500 resident pages give 2500 * 4 = 10000 KiB.
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

SoakReport RunSoak(const SoakOptions& options, std::ostream& progress) {
  SoakReport report;
  const auto wallStart = std::chrono::steady_clock::now();
  const int shots = std::max(1, options.shots);
  // Warm-up takes at most half the run, so that growth after it can show: with 1000 shots a
  // warm-up of 800 becomes 500, and with a single shot it becomes 0.
  const int warmup = std::clamp(options.warmupShots, 0, shots / 2);

  std::filesystem::path dataDir = options.dataDir;
  // Only a folder made here is deleted at the end; one given by the caller is left in place.
  const bool ownDataDir = dataDir.empty();
  if (ownDataDir) dataDir = MakeTempFolder();
  if (dataDir.empty()) {
    report.failure = "cannot make a temporary data folder";
    return report;
  }
  engine::platform::SetDataFolder(dataDir.string());
  if (!options.contentDir.empty()) engine::SetDefaultContentRoot(options.contentDir);
  engine::random::Seed(options.seed);
  // The simulated player draws from its own generator, so its choices take nothing from the
  // engine's random sequence, though both start from the same seed.
  std::mt19937_64 rng(options.seed);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  engine::log::LogCapture log;
  // Counts what was logged since the last call. An error containing one of the allowed texts still
  // adds to errors, but not to unexpectedErrors, which decides the verdict. It runs after each
  // frame of the main loop and once more after the loop and application are gone.
  auto countLog = [&] {
    for (const engine::log::Entry& e : log.Entries()) {
      if (e.level == engine::log::Level::Warning) ++report.warnings;
      if (e.level != engine::log::Level::Error) continue;
      ++report.errors;
      const bool allowed = std::any_of(options.allowedErrors.begin(), options.allowedErrors.end(),
                                       [&](const std::string& a) { return e.text.find(a) != std::string::npos; });
      if (allowed) continue;
      ++report.unexpectedErrors;
      if (options.verbose) progress << "soak: error at frame " << report.frames << ": " << e.text << '\n';
      // Each text is kept once, so one error repeated every frame cannot push out the others.
      if (report.firstErrors.size() < kErrorsKept &&
          std::find(report.firstErrors.begin(), report.firstErrors.end(), e.text) == report.firstErrors.end()) {
        report.firstErrors.push_back(e.text);
      }
    }
    // The capture keeps every line it sees: counted lines go, so the soak's
    // own bookkeeping never grows with the run.
    log.Clear();
  };

  if (!engine::SpriteLibrary::LoadDefaultSheets()) {
    report.failure = "the sprite sheets did not load";
    return report;
  }

  // Declared outside the block because the signal handlers hold a reference to it: it must outlive
  // the loop and the application.
  Watch watch;
  {
    engine::Loop loop;
    engine::NullAudioSettings silent;
    silent.record = false;  // a recording device would keep every play of the run
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>(silent));
    // No window: the platform system only applies the queued pointer events at each frame's start.
    loop.AddSystem(std::make_unique<engine::platform::PlatformSystem>());
    app::Application application(loop);
    // Added before StartScene, so that the handlers are in place for the start of the first level,
    // which is checked after the first frame.
    application.AddSceneHook([&watch](std::string_view, engine::Scene& scene, engine::Context&) {
      auto* switcher = scene.FindObjectOfType<Tarvix::LevelSwitcher>(true);
      if (switcher == nullptr) return;
      watch.switcher = switcher;
      Tarvix::GameSignals& s = switcher->Signals();
      // Clearing the result here keeps the last level's win or loss from being counted for the new
      // one.
      s.LevelStarted.Add([&watch](std::int32_t level) {
        ++watch.started;
        watch.level = level;
        watch.resultPending = false;
        watch.screenShown = false;
      });
      s.LevelWon.Add([&watch] {
        watch.resultPending = true;
        watch.won = true;
      });
      s.LevelLost.Add([&watch](const std::string&) {
        watch.resultPending = true;
        watch.won = false;
      });
      s.Shot.Add([&watch](std::int32_t) { ++watch.shots; });
      s.ScreenShown.Add([&watch](const std::string&) { watch.screenShown = true; });
    });
    // An exception becomes a failure text like any other. Each step below runs only while that
    // text is empty, so the first cause is the one reported.
    try {
      application.Compose();
    } catch (const std::exception& e) {
      report.failure = std::string("composition failed: ") + e.what();
    }
    if (report.failure.empty() && !application.StartScene(app::Application::kGameScene)) {
      report.failure = "the game scene did not start";
    }
    if (report.failure.empty()) {
      loop.RunFrames(1);
      ++report.frames;
      if (watch.switcher == nullptr || watch.started == 0) report.failure = "the game scene started no level";
    }
    Core::SessionProgressService* progressService =
        report.failure.empty() ? application.ProjectContext().TryResolve<Core::SessionProgressService>() : nullptr;
    Tarvix::LevelContainer* container = watch.switcher != nullptr ? watch.switcher->GetLevelContainer() : nullptr;
    if (report.failure.empty() && (progressService == nullptr || container == nullptr)) {
      report.failure = "the game scene has no level container or progress service";
    }
    if (container != nullptr) {
      // Where the end screen's counter wraps back to level 1.
      report.levelCount = static_cast<int>(container->FirstLevelCount() + container->LoopingLevelCount());
    }

    // The player's plan for the frames to come.
    enum class Phase { Idle, Gesture, Gap };
    // Idle may press, Gesture has the pointer down, and Gap counts down the frames after a
    // release. A Gap that has reached 0 falls through to the later branches, which choose the next
    // phase.
    Phase phase = Phase::Idle;
    int dragsLeft = 0, gapLeft = 0;
    engine::Vec2 last{0, 0};
    // What the main loop has already counted. A difference from the Watch is a new event, handled
    // once.
    int seenStarts = 0;
    bool seenResult = false;
    std::int64_t levelFrames = 0, resultFrames = 0;
    bool warmedUp = false;
    bool readingDue = false;
    int shotsReported = 0;  // a reading of the live objects is due after the frame that started level 1
    const float width = static_cast<float>(engine::platform::Device::ScreenWidth());
    const float height = static_cast<float>(engine::platform::Device::ScreenHeight());
    // The upper bounds keep points on the screen. Braces evaluate x before y, so one seed gives
    // the same points everywhere the distribution is the same; function arguments would have no
    // fixed order.
    auto randomPoint = [&] { return engine::Vec2{uniform(0.0f, width - 1), uniform(0.0f, height - 1)}; };
    // A last bound for runs that neither stall nor finish: 1000 shots allow 2,010,000 frames. The
    // cast comes before the multiplication, which would overflow an int from about 1.07 million
    // shots.
    const std::int64_t frameLimit = static_cast<std::int64_t>(shots) * 2000 + 10000;

    while (report.failure.empty() && watch.shots < shots) {
      if (report.frames > frameLimit) {
        report.failure = fmt::format("no end after {} frames", report.frames);
        break;
      }
      // Readings at the first frame after level 1 started, when the old level is gone.
      if (readingDue) {
        readingDue = false;
        const std::size_t live = loop.LiveComponentCount();
        // The first reading at or past the warm-up shot count becomes the baseline, and the later
        // ones only move the end value. A single reading sets both, which counts as no growth.
        if (!warmedUp && watch.shots >= warmup) {
          warmedUp = true;
          report.rssWarmupKiB = ResidentKiB();
          report.liveComponentsWarmup = live;
        }
        if (warmedUp) report.liveComponentsEnd = live;
      }
      if (watch.started != seenStarts) {
        // A level started: a replay when the previous one had no result.
        if (seenStarts > 0 && !seenResult) ++report.replays;
        seenStarts = watch.started;
        seenResult = false;
        levelFrames = 0;
        ++report.levelsStarted;
        // Levels differ in their number of components, so only readings of the same level can be
        // compared. The flag is acted on in the next pass, after one more frame has run.
        if (watch.level == 1) readingDue = true;
      }
      if (watch.resultPending && !seenResult) {
        // resultPending stays true until the next start, so this latch makes each result count
        // once.
        seenResult = true;
        resultFrames = 0;
        (watch.won ? report.levelsWon : report.levelsLost) += 1;
      }

      auto* input = dynamic_cast<Tarvix::PlayerInput*>(watch.switcher->GetPlayerInput());
      if (phase == Phase::Gesture) {
        // A gesture always ends with its release, whatever the game did meanwhile.
        if (dragsLeft > 0) {
          // With dragsLeft at 2 a gesture takes four frames: down, move, move, up. The release is
          // at the last point moved to.
          last = randomPoint();
          Input::QueuePointer(PointerAction::Move, last);
          --dragsLeft;
        } else {
          Input::QueuePointer(PointerAction::Up, last);
          ++report.gestures;
          phase = Phase::Gap;
          gapLeft = pick(0, 30);
        }
      } else if (phase == Phase::Gap && gapLeft > 0) {
        --gapLeft;
      } else if (engine::Button* close = OpenSettingsCloseButton(*application.CurrentScene())) {
        // A press on the gear opened the settings over the game: close them as a player would,
        // once a second while they are still closing.
        if (report.frames % 60 == 0) Click(close->GetGameObject().GetComponent<engine::RectTransform>()->ScreenRect().Center());
        // Time with the settings open during play still counts toward levelFrames below, so a
        // screen that will not close ends as a stall. After a result, frameLimit bounds the wait.
        phase = Phase::Idle;
      } else if (seenResult) {
        // The end screen: once it shows and has opened, the next level of
        // the set goes to the counter and the screen's own button is pressed,
        // again every second until the level starts.
        if (watch.screenShown && resultFrames >= 45 && resultFrames % 60 == 45) {
          if (engine::Button* button = EndScreenButton(*application.CurrentScene(), watch.won)) {
            // watch.level is one-based and the counter holds completed levels, so level 3 of 10
            // stores 3 and level 4 follows, while level 10 stores 0 and level 1 follows. A loss
            // moves on as well, so a hard level cannot hold up the run.
            const int next = report.levelCount > 0 ? watch.level % report.levelCount : 0;
            auto data = progressService->TarvixData();
            data->LevelsCompleted = next;
            progressService->SetTarvixData(data);
            container->Initialize();  // it keeps a copy of the record: give it the new counter
            Click(button->GetGameObject().GetComponent<engine::RectTransform>()->ScreenRect().Center());
          }
        }
        if (++resultFrames > options.stallFrames) {
          report.failure = fmt::format("the end screen of level {} never led to the next level", watch.level);
          ++report.stalls;
          break;
        }
        phase = Phase::Idle;
      } else if (input != nullptr && input->IsEnabled()) {
        // With no drags drawn, the release follows in the next frame: a plain tap.
        last = randomPoint();
        Input::QueuePointer(PointerAction::Down, last);
        dragsLeft = pick(0, 4);
        phase = Phase::Gesture;
      } else {
        phase = Phase::Idle;
      }
      // Counts in every phase, but the && stops it once the result is seen; from there
      // resultFrames takes over.
      if (!seenResult && ++levelFrames > options.stallFrames) {
        report.failure = fmt::format("level {} had no result after {} frames", watch.level, levelFrames);
        ++report.stalls;
        break;
      }

      // Input queued above takes effect in this frame, and the signals it causes are read at the
      // top of the next pass.
      loop.RunFrames(1);
      ++report.frames;
      countLog();
      // Integer division finds the crossing of a thousand: 999 to 1000 changes 0 to 1 and prints.
      // Going from 1998 to 2003 prints one line too, where a test for an exact multiple would miss
      // it.
      if (options.verbose && watch.shots / 1000 != shotsReported / 1000) {
        progress << fmt::format("soak: {} shots, {} gestures, {} won, {} lost, {} frames, {} KiB\n", watch.shots,
                                report.gestures, report.levelsWon, report.levelsLost, report.frames, ResidentKiB());
      }
      shotsReported = watch.shots;
      // Sampled rather than read every frame, as each reading opens a file in /proc. The end
      // reading is merged in below, so a short run has a peak too.
      if (report.frames % 600 == 0) report.rssPeakKiB = std::max(report.rssPeakKiB, ResidentKiB());
    }
    report.shotsFired = watch.shots;
    report.rssEndKiB = ResidentKiB();
    report.rssPeakKiB = std::max(report.rssPeakKiB, report.rssEndKiB);
    // Without a reading after warm-up the end values serve as the baseline too, and both growth
    // checks below compare a value with itself.
    if (!warmedUp) {
      report.rssWarmupKiB = report.rssEndKiB;
      report.liveComponentsWarmup = report.liveComponentsEnd = loop.LiveComponentCount();
    }
    // The main loop can stop in the middle of a gesture, with the pointer still down.
    Input::Reset();
  }
  // Picks up what was logged while the application and the loop were destroyed.
  countLog();
  engine::platform::SetDataFolder({});
  if (ownDataDir) {
    // With the error code, a folder that cannot be removed neither throws nor changes the verdict.
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  if (report.failure.empty() && report.unexpectedErrors > 0) {
    report.failure = fmt::format("{} error line(s) in the log", report.unexpectedErrors);
  }
  // The two tolerances add up: 20 MiB and 10 percent over a baseline of 100000 KiB allow 20480 +
  // 10000 = 30480 KiB. Memory that shrank gives a negative growth and passes.
  const double allowedKiB =
      options.rssToleranceMiB * 1024.0 + static_cast<double>(report.rssWarmupKiB) * options.rssTolerancePercent / 100.0;
  if (report.failure.empty() && report.rssEndKiB - report.rssWarmupKiB > allowedKiB) {
    report.failure = fmt::format("resident memory grew by {} KiB after warm-up (allowed {:.0f} KiB)",
                                 report.rssEndKiB - report.rssWarmupKiB, allowedKiB);
  }
  // No tolerance here: the same level should start with the same number of components, so even one
  // more fails the run.
  if (report.failure.empty() && report.liveComponentsEnd > report.liveComponentsWarmup) {
    report.failure = fmt::format("live components at the start of level 1 grew from {} to {}",
                                 report.liveComponentsWarmup, report.liveComponentsEnd);
  }
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return report;
}

// The error total includes the allowed ones, with the unexpected in brackets; the indented texts
// are unexpected ones only. The verdict comes last.
void PrintReport(const SoakReport& r, std::ostream& out) {
  out << fmt::format("levels in the set: {}\n", r.levelCount);
  out << fmt::format("gestures: {}\nshots fired: {}\n", r.gestures, r.shotsFired);
  out << fmt::format("levels started: {}\nlevels won: {}\nlevels lost: {}\nreplays: {}\nstalls: {}\n",
                     r.levelsStarted, r.levelsWon, r.levelsLost, r.replays, r.stalls);
  out << fmt::format("frames: {}\nwarnings: {}\nerrors: {} ({} unexpected)\n", r.frames, r.warnings, r.errors,
                     r.unexpectedErrors);
  for (const std::string& e : r.firstErrors) out << "  error: " << e << '\n';
  out << fmt::format("resident KiB after warm-up: {}\nresident KiB at the end: {}\nresident KiB peak: {}\n",
                     r.rssWarmupKiB, r.rssEndKiB, r.rssPeakKiB);
  out << fmt::format("live components at level 1, after warm-up: {}\nlive components at level 1, last: {}\n",
                     r.liveComponentsWarmup, r.liveComponentsEnd);
  out << fmt::format("wall seconds: {:.1f}\n", r.wallSeconds);
  out << (r.failure.empty() ? std::string("result: pass\n") : "result: FAIL: " + r.failure + '\n');
}

}  // namespace soak
