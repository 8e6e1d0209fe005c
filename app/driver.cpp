/*
 * Plays the game from a script and reports what happens in it. Script lines become queued pointer
 * and key events at the start of their frame, the input of each frame can be recorded in the same
 * text form, and game signals are printed as one JSON object per line. All of this lives in a
 * State shared by the driver, its frame hook and the signal listeners. The driver runs either on
 * an Application or on a bare loop with a small project context of its own. Call Prepare, then
 * StartScene, then run frames, then FinishRecord, as RunDriver does.
 */
#include "app/driver.h"

#include "core/coins/coins_service.h"
#include "core/persistence/save_cipher_settings.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "core/scenes/scene_director.h"
#include "core/settings/game_settings_service.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/inject/context.h"
#include "engine/platform/device.h"
#include "engine/platform/file_access.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/scene/scene.h"
#include "game/level/level_content_check.h"
#include "game/level/level_switcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace app {

namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there
        // and be escaped as if it were a control character.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

bool ParseNumber(const std::string& word, float& out) {
  std::istringstream in(word);
  in >> out;
  // The whole word must be the number: "12" reads up to the end and passes, while "12px" leaves
  // "px" unread and is refused. Infinite and NaN values are refused too.
  return !in.fail() && in.eof() && std::isfinite(out);
}

}  // namespace

// Reads the script line by line and stops at the first bad one, with its name and line number in
// `error`; `out` then holds the lines before it. A script with no events is valid. Frames must not
// decrease, because QueueScripted walks the result once with a single cursor.
bool ParseInputScript(std::istream& in, std::string_view name, std::vector<ScriptedPointer>& out, std::string& error) {
  out.clear();
  std::string line;
  int lineNumber = 0;
  int lastFrame = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // getline leaves the carriage return of a CRLF file at the end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = std::find_if_not(line.begin(), line.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    if (first == line.end() || *first == '#') continue;
    auto fail = [&](const std::string& what) {
      error = fmt::format("{}:{}: {} (expected FRAME down|drag|up|click X Y, FRAME key NAME or FRAME tap OBJECT)",
                          name, lineNumber, what);
      return false;
    };
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Three fields are the least any form has. A pointer line such as "5 down 10" passes here and
    // is refused by the four-field check further down.
    if (w.size() < 3) return fail(fmt::format("{} fields", w.size()));
    ScriptedPointer p;
    // Digits alone rule out signs and fractions, and at most nine of them keep the value to
    // 999999999, which fits a 32-bit int, so std::stoi cannot throw.
    if (w[0].empty() || !std::all_of(w[0].begin(), w[0].end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        w[0].size() > 9) {
      return fail("bad frame '" + w[0] + "'");
    }
    p.frame = std::stoi(w[0]);
    // An equal frame number is allowed: several events may share a frame and keep their order in
    // the file.
    if (p.frame < lastFrame) return fail(fmt::format("frame {} comes after frame {}", p.frame, lastFrame));
    lastFrame = p.frame;
    if (w[1] == "key" || w[1] == "tap") {
      // The name is the rest of the line: SDL's key names may hold a space ("AC Back").
      std::string rest = w[2];
      // The words are joined again by single spaces, so a run of spaces or tabs inside a name
      // counts as one space.
      for (std::size_t i = 3; i < w.size(); ++i) rest += " " + w[i];
      p.kind = w[1] == "key" ? PointerKind::Key : PointerKind::Tap;
      // A misspelt key is caught here, before the run. A tap's object can't be checked yet, since
      // it is looked up among the scenes when its frame comes.
      if (p.kind == PointerKind::Key && engine::platform::KeyFromName(rest) == engine::platform::Key::Unknown) {
        return fail("unknown key '" + rest + "'");
      }
      p.name = std::move(rest);
      out.push_back(std::move(p));
      continue;
    }
    if (w.size() != 4) return fail(fmt::format("{} fields", w.size()));
    if (w[1] == "down") {
      p.kind = PointerKind::Down;
    } else if (w[1] == "drag") {
      p.kind = PointerKind::Drag;
    } else if (w[1] == "up") {
      p.kind = PointerKind::Up;
    } else if (w[1] == "click") {
      p.kind = PointerKind::Click;
    } else {
      return fail("unknown action '" + w[1] + "'");
    }
    if (!ParseNumber(w[2], p.x)) return fail("bad X '" + w[2] + "'");
    if (!ParseNumber(w[3], p.y)) return fail("bad Y '" + w[3] + "'");
    out.push_back(p);
  }
  return true;
}

// Must be owned by a shared_ptr, as both Driver constructors arrange, because the watchers take
// weak and shared pointers to it from inside. It can outlive its Driver, and a null `events` then
// keeps it silent.
struct Driver::State : std::enable_shared_from_this<State> {
  // Joins the frame: queues the script's events before the platform applies
  // its queue, and records and counts each frame at its end.
  struct FrameHook final : engine::LoopSystem {
    // A plain pointer, since the loop owns the hook; the Driver's destructor sets it to null,
    // which turns both calls into no-ops.
    State* state = nullptr;
    int Order() const override { return -2000; }
    void BeginFrame() override {
      if (state != nullptr) state->QueueScripted();
    }
    void EndFrame() override {
      if (state != nullptr) state->EndFrame();
    }
  };

  engine::Loop* loop = nullptr;
  DriverOptions options;
  std::ostream* events = nullptr;
  FrameHook* hook = nullptr;
  // Counts finished frames, so it is 0 throughout the first frame and a script line for frame 0 is
  // queued there.
  int frame = 0;

  std::vector<ScriptedPointer> script;
  // Index of the first script entry not yet queued.
  std::size_t next = 0;
  engine::platform::OutputFile record;
  bool recordFailed = false;  // logged once, reported again when the run ends

  // Only without an Application: the bare project context and the one scene.
  const engine::Registry* registry = nullptr;
  std::unique_ptr<Core::SaveLoadService> save;
  std::unique_ptr<Core::SessionProgressService> progress;
  std::unique_ptr<Core::CoinsService> coins;
  std::unique_ptr<Core::GameSettingsService> settings;
  engine::Scene* projectScene = nullptr;
  std::unique_ptr<engine::Context> project;
  std::unique_ptr<engine::TemplateLibrary> library;
  engine::Scene* scene = nullptr;
  std::unique_ptr<engine::Context> sceneContext;

  // Takes part in `joined`'s frames (a platform system is added when there is none).
  void Join(engine::Loop& joined, DriverOptions driverOptions, std::ostream& eventStream);

  void WatchCoins(Core::CoinsService& service) {
    // Holds the State weakly, unlike the scene listeners: the coins service does not keep it
    // alive, and a balance change after it is gone does nothing.
    service.OnCoinsCountUpdated.Add([weak = weak_from_this()](std::int32_t balance) {
      if (const std::shared_ptr<State> s = weak.lock()) s->Emit("coins", fmt::format(",\"balance\":{}", balance));
    });
  }
  // Listens to the scene's game signals and announces it; before it composes.
  void WatchScene(std::string_view name, engine::Scene& watched) {
    std::vector<Tarvix::LevelSwitcher*> switchers;
    watched.FindObjectsOfType(switchers, true);
    for (Tarvix::LevelSwitcher* switcher : switchers) Listen(switcher->Signals());
    // Printed before the scene composes, so it comes ahead of a level_started raised during
    // composition, and it appears even when the composition then fails.
    Emit("scene_loaded", ",\"scene\":" + JsonString(name));
  }

  // `fields` is JSON text already built and must begin with a comma. With the balance 5 at frame
  // 12, the coins event prints {"frame":12,"event":"coins","balance":5}.
  void Emit(std::string_view event, const std::string& fields = {}) {
    if (!options.events || events == nullptr) return;
    *events << "{\"frame\":" << frame << ",\"event\":" << JsonString(event) << fields << "}\n";
    // Flushed line by line, so a program reading the stream sees each event as it happens.
    events->flush();
  }

  void QueueScripted() {
    const float height = static_cast<float>(engine::platform::Device::ScreenHeight());
    using engine::platform::Input;
    using engine::platform::PointerAction;
    // Takes each entry that has come due and moves the cursor past it, so none is queued twice.
    // With entries for frames 0, 3 and 3, the first goes out in frame 0 and the other two together
    // in frame 3.
    for (; next < script.size() && script[next].frame <= frame; ++next) {
      const ScriptedPointer& p = script[next];
      const engine::Vec2 at{p.x, height - p.y};  // the script's origin is top left, the engine's bottom left
      switch (p.kind) {
        case PointerKind::Down:
          Input::QueuePointer(PointerAction::Down, at);
          break;
        case PointerKind::Drag:
          Input::QueuePointer(PointerAction::Move, at);
          break;
        case PointerKind::Up:
          Input::QueuePointer(PointerAction::Up, at);
          break;
        case PointerKind::Click:
          // Press and release are queued in the same frame; a press that lasts needs separate down
          // and up lines.
          Input::QueuePointer(PointerAction::Down, at);
          Input::QueuePointer(PointerAction::Up, at);
          break;
        case PointerKind::Key: {
          const engine::platform::Key key = engine::platform::KeyFromName(p.name);
          Input::QueueKey(key, true);
          Input::QueueKey(key, false);
          break;
        }
        case PointerKind::Tap:
          if (const engine::Selectable* control = FindControl(p.name)) {
            // The rectangle component is there because FindControl returns no control without one.
            // Its centre is already in the engine's coordinates, so the height is not subtracted
            // as it is for script positions.
            const engine::Vec2 centre = control->GetGameObject().GetComponent<engine::RectTransform>()->ScreenRect().Center();
            Input::QueuePointer(PointerAction::Down, centre);
            Input::QueuePointer(PointerAction::Up, centre);
          } else {
            // A tap that finds nothing is a warning and the run goes on, while a bad line in the
            // script stops it in Prepare.
            engine::log::Warning("Input script, frame {}: no active, interactable control named '{}' to tap", frame,
                                 p.name);
          }
          break;
      }
    }
  }

  // The first active, interactable control named `name` with a rectangle,
  // over every scene in load order and each scene in hierarchy order.
  const engine::Selectable* FindControl(const std::string& name) const {
    std::vector<engine::Selectable*> controls;
    for (const auto& scene : loop->Scenes()) {
      // A scene marked for unloading can still be in the loop's list, and a tap must not go to its
      // controls.
      if (scene->IsUnloading()) continue;
      controls.clear();
      scene->FindObjectsOfType(controls);
      for (const engine::Selectable* c : controls) {
        // A control with the right name that fails another test is passed over and the search goes
        // on, so a disabled button does not hide a usable one of the same name in a later scene.
        if (c->GetGameObject().Name() == name && c->IsInteractable() &&
            c->GetGameObject().GetComponent<engine::RectTransform>() != nullptr) {
          return c;
        }
      }
    }
    return nullptr;
  }

  void EndFrame() {
    if (record.IsOpen()) {
      const float height = static_cast<float>(engine::platform::Device::ScreenHeight());
      using engine::platform::PointerAction;
      // Records the events the platform reports for the frame, so scripted and real input are both
      // written. A click or a tap therefore comes out as a down and an up at its position. The
      // height is subtracted again to return to the script's top-left origin: on a screen 1080
      // high, 980 is written as 100.
      for (const engine::platform::PointerEvent& e : engine::platform::Input::PointerEvents()) {
        const char* verb = e.action == PointerAction::Down ? "down" : e.action == PointerAction::Up ? "up" : "drag";
        record.Write(fmt::format("{} {} {:g} {:g}\n", frame, verb, e.position.x, height - e.position.y));
      }
      using engine::platform::Key;
      // Only the press is written, since a key line in a script stands for press and release
      // together. Keys follow the frame's pointer events, so the order between the two kinds is
      // not kept.
      for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::Count); ++k) {
        if (engine::platform::Input::GetKeyDown(static_cast<Key>(k))) {
          record.Write(fmt::format("{} key {}\n", frame, engine::platform::KeyName(static_cast<Key>(k))));
        }
      }
      if (!record.Error().empty() && !recordFailed) {
        recordFailed = true;
        engine::log::Error("The input is no longer recorded: {}", record.Error());
      }
    }
    // Counted up last, so that whatever was printed or recorded during the frame carries the same
    // number.
    ++frame;
  }

  // Each listener holds `self`: the scene may outlive the driver, whose
  // state then stays, silent, until the scene's signals go.
  void Listen(Tarvix::GameSignals& s) {
    // Each lambda captures `this` to call Emit and `self` purely to keep the State alive for as
    // long as the signal holds the listener.
    std::shared_ptr<State> self = shared_from_this();
    s.LevelStarted.Add([this, self](std::int32_t level) { Emit("level_started", fmt::format(",\"level\":{}", level)); });
    s.LevelWon.Add([this, self] { Emit("level_won"); });
    s.LevelLost.Add([this, self](const std::string& reason) {
      Emit("level_lost", fmt::format(",\"reason\":\"{}\"", reason));
    });
    s.StarsEarned.Add([this, self](std::int32_t level, std::int32_t stars, std::int32_t par, std::int32_t shots) {
      Emit("stars", fmt::format(",\"level\":{},\"stars\":{},\"par\":{},\"shots\":{}", level, stars, par, shots));
    });
    s.Shot.Add([this, self](std::int32_t left) { Emit("shot", fmt::format(",\"bullets_left\":{}", left)); });
    // bullet_died {"reason": "budget" or "lifetime"}: a flight ended and the bullet is back in the pool.
    s.BulletDied.Add([this, self](std::string reason) { Emit("bullet_died", ",\"reason\":" + JsonString(reason)); });
    s.EnemyDied.Add([this, self](std::int32_t alive) { Emit("enemy_died", fmt::format(",\"alive\":{}", alive)); });
    // Prints under the same event name as EnemyDied, so a reader must treat "cause" as optional.
    s.EnemyDiedOf.Add([this, self](std::int32_t alive, std::string cause) {
      Emit("enemy_died", fmt::format(",\"alive\":{}", alive) + (cause.empty() ? "" : ",\"cause\":" + JsonString(cause)));
    });
    s.EnemyFell.Add([this, self] { Emit("enemy_fell"); });
    s.HostageStruck.Add([this, self](std::string cause) {
      Emit("hostage_struck", cause.empty() ? std::string() : ",\"cause\":" + JsonString(cause));
    });
    s.MonsterShown.Add([this, self] { Emit("monster_shown"); });
    s.ObstacleBroken.Add([this, self](std::string kind, std::string name) {
      Emit("obstacle_broken", ",\"kind\":" + JsonString(kind) + ",\"name\":" + JsonString(name));
    });
    s.Explosion.Add([this, self](std::string kind, std::string name, float x, float y) {
      Emit("explosion", ",\"kind\":" + JsonString(kind) + ",\"name\":" + JsonString(name) +
                            fmt::format(",\"x\":{:.3f},\"y\":{:.3f}", x, y));
    });
    s.ScreenShown.Add([this, self](std::string name) { Emit("screen_shown", ",\"screen\":" + JsonString(name)); });
    s.ScreenHidden.Add([this, self](std::string name) { Emit("screen_hidden", ",\"screen\":" + JsonString(name)); });
    s.TutorialShown.Add([this, self](std::int32_t level) { Emit("tutorial_shown", fmt::format(",\"level\":{}", level)); });
    s.SoundPlayed.Add([this, self](const std::string& name, bool muted) {
      if (!options.events) return;  // nothing printed: no line built for the many sounds of a frame
      Emit("sound", ",\"name\":" + JsonString(name) + (muted ? ",\"muted\":true" : ""));
    });
    s.Paused.Add([this, self] { Emit("paused"); });
    s.Resumed.Add([this, self] { Emit("resumed"); });
  }
};

void Driver::State::Join(engine::Loop& joined, DriverOptions driverOptions, std::ostream& eventStream) {
  loop = &joined;
  options = std::move(driverOptions);
  events = &eventStream;
  if (joined.FindSystem<engine::platform::PlatformSystem>() == nullptr) {
    joined.AddSystem(std::make_unique<engine::platform::PlatformSystem>());
  }
  // The address is kept before the move hands the hook to the loop, because the Driver's
  // destructor needs it to detach the hook.
  auto frameHook = std::make_unique<FrameHook>();
  frameHook->state = this;
  hook = frameHook.get();
  joined.AddSystem(std::move(frameHook));
}

Driver::Driver(Application& application, DriverOptions options, std::ostream& events)
    : application_(&application), state_(std::make_shared<State>()) {
  state_->Join(application.GetLoop(), std::move(options), events);
  // Every scene, watched from before its installers bind: the first level
  // starts inside the composition.
  application.AddSceneHook(
      [weak = std::weak_ptr<State>(state_)](std::string_view name, engine::Scene& scene, engine::Context&) {
        // Both tests are needed: the State may be gone, or may live on through a scene's listeners
        // after the driver has ended, in which case `events` is null. The hook itself stays with
        // the Application.
        if (const std::shared_ptr<State> s = weak.lock(); s && s->events != nullptr) s->WatchScene(name, scene);
      });
}

Driver::Driver(engine::Loop& loop, const engine::Registry& registry, DriverOptions options, std::ostream& events)
    : state_(std::make_shared<State>()) {
  state_->registry = &registry;
  state_->Join(loop, std::move(options), events);
}

// The loop must still be alive, since the hook it owns is written to here. The result of closing
// the record is dropped, so a caller who wants to know of a failed recording calls FinishRecord
// first.
Driver::~Driver() {
  State& s = *state_;
  // The loop keeps the frame hook and the scenes keep their listeners: both
  // do nothing from now on.
  s.hook->state = nullptr;
  s.events = nullptr;
  s.record.Close();
  if (application_ != nullptr) return;
  // Without an Application: a scene context goes before its scene, the
  // scene before the template library, the services last.
  s.sceneContext.reset();
  if (s.scene != nullptr) s.loop->UnloadScene(*s.scene);
  if (s.projectScene != nullptr) s.loop->UnloadScene(*s.projectScene);
  // Destroys are carried out before the contexts and services go, so the scenes' destroy hooks can
  // still reach them.
  s.loop->FlushDestroys();
  s.project.reset();
  s.library.reset();
  s.settings.reset();
  s.coins.reset();
  s.progress.reset();
  s.save.reset();
}

int Driver::Frame() const { return state_->frame; }

bool Driver::FinishRecord(std::string& error) {
  State& s = *state_;
  if (s.record.Close()) return true;
  error = "cannot record the input: " + s.record.Error();
  return false;
}

// Returns false with `error` filled when the script or the recording cannot be used, and throws
// when the composition fails. Both files are dealt with first, so a bad path ends the run before
// any progress is saved or any content is loaded.
bool Driver::Prepare(std::string& error, const Application::Bindings& projectBindings) {
  State& s = *state_;
  if (!s.options.inputFile.empty()) {
    // Read whole and bounded: a directory, a FIFO or /dev/zero is refused
    // before a byte is read, and a script is never larger than this.
    const engine::platform::FileRead read =
        engine::platform::ReadFile(s.options.inputFile, kMaxInputScriptBytes, engine::platform::Links::Follow);
    if (!read.Ok()) {
      error = s.options.inputFile + ": cannot read the input script: " + read.reason;
      return false;
    }
    std::istringstream in{std::string(read.Text())};
    if (!ParseInputScript(in, s.options.inputFile, s.script, error)) return false;
  }
  if (!s.options.recordFile.empty()) {
    // The first line starts with '#', which the parser skips, so a recording can be given back as
    // a script unchanged.
    if (!s.record.Open(s.options.recordFile) ||
        !s.record.Write(fmt::format("# FRAME down|drag|up X Y (screen pixels from the top left of a {}x{} screen) "
                                    "or FRAME key NAME\n",
                                    engine::platform::Device::ScreenWidth(), engine::platform::Device::ScreenHeight()))) {
      error = "cannot record the input: " + s.record.Error();
      return false;
    }
  }
  // The counter goes to disk before the project's progress service reads it.
  if (s.options.level > 0) {
    // Under the game's own key: another would take its saves for damaged ones.
    Core::SaveLoadService save(Core::LoadGameSaveCipherSettings());
    // The save holds completed levels, one less than the level asked for: 7 stores 6. A level of 0
    // skips this block and leaves the saved progress alone.
    save.GameData->TarvixData->LevelsCompleted = s.options.level - 1;
    save.SaveProgress();
  }
  if (application_ == nullptr) {
    if (projectBindings) projectBindings_ = projectBindings;
    PrepareBare();
    return true;
  }
  application_->Compose(projectBindings);
  // A project without a coins service simply gives no coins events. Changes made during the
  // composition come before this listener and are not printed.
  if (auto* coins = application_->ProjectContext().TryResolve<Core::CoinsService>()) s.WatchCoins(*coins);
  return true;
}

// Each service takes a reference to one built before it, settings and coins to the progress and
// the progress to the save, so the order here is fixed and the destructor goes through it
// backwards.
void Driver::PrepareBare() {
  State& s = *state_;
  s.save = std::make_unique<Core::SaveLoadService>(Core::LoadGameSaveCipherSettings());
  s.progress = std::make_unique<Core::SessionProgressService>(*s.save);
  s.coins = std::make_unique<Core::CoinsService>(*s.progress);
  s.coins->Initialize();
  s.settings = std::make_unique<Core::GameSettingsService>(*s.progress);
  s.settings->Initialize();
  s.WatchCoins(*s.coins);
  s.projectScene = &s.loop->CreateScene("Project");
  s.project = std::make_unique<engine::Context>(*s.registry, *s.projectScene);
  s.project->BindFromInstance(*s.save);
  s.project->BindFromInstance(*s.progress);
  s.project->BindFromInstance(*s.coins);
  s.project->BindFromInstance(*s.settings);
  if (projectBindings_) projectBindings_(*s.project);
  s.project->Compose();
}

// With an Application the scene is only requested and opens in the next frame. Without one it is
// loaded and composed inside this call, and problems come as exceptions, never as false.
bool Driver::StartScene(std::string_view name) {
  if (application_ != nullptr) return application_->StartScene(name);
  StartBareScene(name);
  return true;
}

void Driver::StartBareScene(std::string_view name) {
  State& s = *state_;
  const std::string file = "scenes/" + std::string(name) + ".json";
  if (!Core::SceneDirector::IsPlainSceneName(name)) {
    throw engine::ContentError(file, "", "a scene is named by its file name under scenes/, without a path");
  }
  if (s.project == nullptr) throw std::logic_error("Driver::StartScene before Prepare");
  // Made at the first scene and kept, so later scenes use the same library.
  if (s.library == nullptr) s.library = std::make_unique<engine::TemplateLibrary>(*s.registry, *s.loop);
  engine::LoadedScene loaded = engine::LoadScene(*s.library, file);
  engine::Scene& scene = loaded.GetScene();
  try {
    Tarvix::CheckGameScene(scene, file, s.library->ContentRoot());
    s.sceneContext = std::make_unique<engine::Context>(*s.registry, scene, s.project.get());
    BindGameSceneObjects(scene, *s.sceneContext);
    if (sceneBindings_) sceneBindings_(*s.sceneContext);
    s.scene = &scene;
    // Watched before composing, as the first level can start inside the composition and its signal
    // would otherwise be missed.
    s.WatchScene(name, scene);
    s.loop->SetActiveScene(scene);
    s.sceneContext->Compose(&loaded);
  } catch (...) {
    // The context goes before the scene it was built on, and s.scene is cleared so that the
    // destructor does not unload the same scene again.
    s.sceneContext.reset();
    s.scene = nullptr;
    s.loop->UnloadScene(scene);
    s.loop->FlushDestroys();
    throw;
  }
}

// Returns the exit code: 0 for a finished run, 2 when Prepare refuses the script or the recording,
// and 1 for a failed composition, first scene or recording.
int RunDriver(Application& application, const DriverOptions& options, bool headless, int frames,
              std::ostream& events, std::ostream& errors, const Application::Bindings& projectBindings) {
  Driver driver(application, options, events);
  std::string error;
  try {
    if (!driver.Prepare(error, projectBindings)) {
      errors << "tarvix: " << error << '\n';
      return 2;
    }
  } catch (const std::exception& e) {
    errors << "tarvix: " << e.what() << '\n';
    return 1;
  }
  if (!options.playLevel.empty()) application.GetLoop().System<Tarvix::GuestLevelRequest>().name = options.playLevel;
  // A start scene given by name wins; otherwise a level to play leads straight to the game scene,
  // and with neither the run begins at the splash.
  const std::string first = !options.startScene.empty() ? options.startScene
                            : options.playLevel.empty() ? std::string(Application::kFirstScene)
                                                        : std::string(Application::kGameScene);
  if (!driver.StartScene(first)) return 1;  // the loader logged "Scene not found: NAME"
  // The first scene is carried out at the start of the first frame; one that
  // cannot be composed (logged with its reason) ends the run.
  auto firstSceneFailed = [&] { return driver.Frame() >= 1 && application.CurrentScene() == nullptr; };
  engine::Loop& loop = application.GetLoop();
  if (headless) {
    // A negative count means one frame here but no limit in the windowed run. With 0 no frame
    // runs, so the requested scene never opens and the run still counts as finished.
    const int total = frames < 0 ? 1 : frames;
    // The first frame runs alone so that a failed scene ends the run at once; a total of 10 is run
    // as 1 and then 9.
    if (total > 0) loop.RunFrames(1);
    if (firstSceneFailed()) return 1;
    if (total > 1) loop.RunFrames(total - 1);
  } else {
    bool failed = false;
    loop.RunRealtime([&] {
      failed = firstSceneFailed();
      // True keeps the loop going. `failed` lives outside the lambda because the loop also stops
      // at the frame limit, which is no failure.
      return !failed && (frames < 0 || driver.Frame() < frames);
    });
    if (failed) return 1;
  }
  if (!driver.FinishRecord(error)) {
    errors << "tarvix: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace app
