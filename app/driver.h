#pragma once
// The headless play driver: starts a scene by name, replays or records
// pointer input, and reports what happens in the game as JSON lines, so that
// tests, the level checker and anyone debugging a level can play without a
// screen.
//
// Input script (--input, written by --record), one event per line:
//   FRAME down X Y | FRAME drag X Y | FRAME up X Y | FRAME click X Y
//   FRAME key NAME | FRAME tap OBJECT
// FRAME counts from 0 (the first frame run); X and Y are screen pixels of
// the simulated screen, origin top left. "click" is a press and a release in
// the same frame (for UI). "key" presses and releases a key in that frame;
// NAME is its SDL name (Escape, Space, F5, A...; case does not matter).
// "tap" clicks the centre of the first active, interactable control (a
// button, toggle or slider, in scene and hierarchy order) whose object is
// named OBJECT, as that control stands at the start of the frame; the click
// is routed like any other, so whatever covers the control takes it. A tap
// that finds no such control is logged as a warning and does nothing.
// Blank lines and lines starting with '#' are skipped. Events of one frame
// are delivered in file order; frames must not go backwards.
//
// Events (--events), one JSON object per line, each with "frame" and
// "event": scene_loaded {"scene"}, level_started {"level", one-based},
// level_won, stars {"level", "stars" 1 to 3, "par" (0: not known), "shots"},
// level_lost, shot {"bullets_left"}, enemy_died {"alive", and
// "cause" when known: bullet, explosion, impact, plank}, enemy_fell,
// hostage_struck {"cause" when known}, monster_shown, bullet_died {"reason":
// budget or lifetime}, obstacle_broken {"kind": wood, "name"}, explosion
// {"kind": barrel, dynamite, big_dynamite or fireworks, "name", "x", "y" in
// world metres}, coins {"balance"}, screen_shown / screen_hidden {"screen"},
// tutorial_shown {"level"}, sound {"name": the catalogue member, and
// "muted": true when sounds are switched off}, paused and resumed (the pause
// screen opened; it has closed).
// The driver listens to the game's signals (game/level/game_signals.h) and
// to the coin service; game code never prints.
//
// The driver does not compose anything itself: the Application composes the
// project context and opens scenes through the SceneLoader, exactly as in
// normal play. The driver writes the level counter before the composition,
// watches every scene from before its first creation hook (so the first
// level's start is seen), queues the script's pointer events at the start of
// each frame and records the frame's events at its end.
//
// Who owns what: the Application owns the contexts, the Loop the scenes; the
// driver owns only its script, its record file and its listeners, which go
// quiet when it is destroyed. Destroy the driver before the Application.
// Main thread only.

#include "app/application.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct DriverOptions {
  std::string startScene;     // scene file name under scenes/ without ".json" ("Tarvix"); empty: the splash
  int level = 0;              // one-based level to start on (the saved counter becomes level - 1); 0: as saved
  std::string inputFile;      // pointer script to replay
  std::string recordFile;     // where to write the pointer events seen
  bool events = false;        // print the game's events as JSON lines
  std::string playLevel;      // a level the player made (data folder levels/NAME.json) to play; the
                              // game scene is then the first scene unless startScene names another
};

enum class PointerKind { Down, Drag, Up, Click, Key, Tap };

struct ScriptedPointer {
  int frame = 0;
  PointerKind kind = PointerKind::Down;
  float x = 0, y = 0;  // screen pixels, origin top left
  std::string name;    // Key: the key's name as written; Tap: the object's name
  bool operator==(const ScriptedPointer&) const = default;
};

// Reads a script. On a malformed line returns false with "NAME:LINE: what" in `error`.
bool ParseInputScript(std::istream& in, std::string_view name, std::vector<ScriptedPointer>& out, std::string& error);

class Driver {
 public:
  using Bindings = Application::Bindings;

  // Joins `application`'s loop (a platform system is added when there is none).
  Driver(Application& application, DriverOptions options, std::ostream& events);
  // Without an Application, for tests whose scenes stand on test doubles:
  // the driver composes a bare project context of its own (save, progress,
  // coins and settings services, plus the project bindings) and starts
  // scenes at once, throwing engine::ContentError or engine::InjectError.
  // Only until those tests compose through the Application too.
  Driver(engine::Loop& loop, const engine::Registry& registry, DriverOptions options, std::ostream& events);
  void SetProjectBindings(Bindings bindings) { projectBindings_ = std::move(bindings); }
  void SetSceneBindings(Bindings bindings) { sceneBindings_ = std::move(bindings); }
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Reads the input script, opens the record file and writes the level
  // counter; then composes the app with `projectBindings`. False with `error`
  // set when the script is malformed or a file cannot be opened (exit 2).
  // Throws what Application::Compose throws (exit 1).
  // (Without an Application, the bindings set by SetProjectBindings are used.)
  bool Prepare(std::string& error, const Bindings& projectBindings = {});
  // Opens the scene through the SceneLoader; it is carried out at the start
  // of the next frame. False when no scene answers to the name (logged).
  // (Without an Application the scene is composed at once, and bad content
  // throws after the scene is unloaded.)
  bool StartScene(std::string_view name);

  // Frames run so far (the frame about to run is this number).
  int Frame() const;
  // Closes the --record file; false with "cannot record the input: PATH:
  // reason" when any write to it failed (a full disk shows only there).
  bool FinishRecord(std::string& error);

 private:
  struct State;
  void PrepareBare();
  void StartBareScene(std::string_view name);

  Application* application_ = nullptr;
  std::shared_ptr<State> state_;
  Bindings projectBindings_;
  Bindings sceneBindings_;
};

// The largest --input script read: a few bytes an event, so far more than
// any recorded session holds.
inline constexpr std::size_t kMaxInputScriptBytes = 16u << 20;

// What `tarvix` runs: prepares, starts `options.startScene` (the splash when
// empty) and runs `frames` frames headless (-1: one), or on the real clock
// until quit or `frames`. Returns the exit code: 0; 1 on bad project
// settings or content, or a first scene that is missing or cannot be
// composed, or a --record file whose writes failed; 2 on a bad input script
// or a file that cannot be opened.
int RunDriver(Application& application, const DriverOptions& options, bool headless, int frames,
              std::ostream& events, std::ostream& errors, const Application::Bindings& projectBindings = {});

}  // namespace app
