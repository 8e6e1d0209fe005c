#pragma once
// The headless play driver: starts a scene by name, replays or records
// pointer input, and reports what happens in the game as JSON lines, so that
// tests, the level checker and anyone debugging a level can play without a
// screen.
//
// Input script (--input, written by --record), one event per line:
//   FRAME down X Y | FRAME drag X Y | FRAME up X Y | FRAME click X Y
// FRAME counts from 0 (the first frame run); X and Y are screen pixels of
// the simulated screen, origin top left. "click" is a press and a release in
// the same frame (for UI). Blank lines and lines starting with '#' are
// skipped. Events of one frame are delivered in file order; frames must not
// go backwards.
//
// Events (--events), one JSON object per line, each with "frame" and
// "event": scene_loaded {"scene"}, level_started {"level", one-based},
// level_won, level_lost, shot {"bullets_left"}, enemy_died {"alive"},
// hostage_struck, coins {"balance"}, screen_shown / screen_hidden {"screen"}.
// The driver listens to the game's signals (game/level/game_signals.h) and
// to the coin service; game code never prints.
//
// Who owns what: the driver owns the project context and its services (the
// save service over the data folder, session progress, coins) and the
// game scene's context; the Loop owns the scenes. Destroy the driver before
// the loop. Main thread only.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Context;
class Loop;
class Registry;
}  // namespace engine

namespace app {

struct DriverOptions {
  std::string startScene;     // scene file name under scenes/ without ".json" ("Tarvix")
  int level = 0;              // one-based level to start on (the saved counter becomes level - 1); 0: as saved
  std::string inputFile;      // pointer script to replay
  std::string recordFile;     // where to write the pointer events seen
  bool events = false;        // print the game's events as JSON lines
};

enum class PointerKind { Down, Drag, Up, Click };

struct ScriptedPointer {
  int frame = 0;
  PointerKind kind = PointerKind::Down;
  float x = 0, y = 0;  // screen pixels, origin top left
  bool operator==(const ScriptedPointer&) const = default;
};

// Reads a script. On a malformed line returns false with "NAME:LINE: what" in `error`.
bool ParseInputScript(std::istream& in, std::string_view name, std::vector<ScriptedPointer>& out, std::string& error);

class Driver {
 public:
  // Extra bindings a build of the game needs (services of later modules,
  // test doubles): run while the project context and each scene context compose.
  using Bindings = std::function<void(engine::Context&)>;

  Driver(engine::Loop& loop, const engine::Registry& registry, DriverOptions options, std::ostream& events);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void SetProjectBindings(Bindings bindings) { projectBindings_ = std::move(bindings); }
  void SetSceneBindings(Bindings bindings) { sceneBindings_ = std::move(bindings); }

  // Reads the input script, opens the record file, and writes the level
  // counter; then composes the project context. False with `error` set when
  // the script is malformed or a file cannot be opened (exit 2).
  bool Prepare(std::string& error);
  // Loads scenes/NAME.json, checks it, composes its context and activates
  // it. Throws engine::ContentError (bad content) or engine::InjectError.
  void StartScene(std::string_view name);

  // Frames run so far (the frame about to run is this number).
  int Frame() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  Bindings projectBindings_;
  Bindings sceneBindings_;
};

// What `tarvix --start-scene` runs: prepares, starts the scene and runs
// `frames` frames headless (or on the real clock when not headless, until
// quit or `frames`). Returns the exit code: 0, 1 on bad content or a scene
// that cannot be composed, 2 on a bad input script.
int RunDriver(engine::Loop& loop, const engine::Registry& registry, const DriverOptions& options, bool headless,
              int frames, std::ostream& events, std::ostream& errors, const Driver::Bindings& projectBindings = {},
              const Driver::Bindings& sceneBindings = {});

}  // namespace app
