#pragma once
// GameSignals: what happens in the game scene, announced to whoever watches
// (the headless play driver, tests, analytics). Game code raises them and
// prints nothing; listeners must not destroy level objects from inside.
//
// Who owns what: the scene's LevelSwitcher owns the one GameSignals of the
// scene; level parts reach it through LevelService::Signals(), and the
// driver subscribes once the scene is composed. Main thread only.

#include "engine/core/event.h"

#include <cstdint>
#include <string>

namespace Tarvix {

struct GameSignals {
  engine::Event<std::int32_t> LevelStarted;  // one-based number of the level now played
  engine::Event<> LevelWon;
  // After LevelWon: the one-based level number, the stars earned (1 to 3),
  // the level's par (0: not known) and the shots the win took.
  engine::Event<std::int32_t, std::int32_t, std::int32_t, std::int32_t> StarsEarned;
  // Why the level was lost: "hostage" (one was struck) or "bullets" (the
  // last bullet's grace ran out with enemies alive).
  engine::Event<std::string> LevelLost;
  engine::Event<> AimStarted;                // a press began an aim (no shot yet)
  engine::Event<std::int32_t> Shot;          // bullets left after the shot
  engine::Event<std::string> BulletDied;     // why a flight ended: "budget" or "lifetime"
  engine::Event<std::int32_t> EnemyDied;     // enemies still alive
  // Raised by the real enemies instead of EnemyDied: enemies still alive and
  // the cause ("bullet", "explosion", "impact", "plank"; "" when not known).
  engine::Event<std::int32_t, std::string> EnemyDiedOf;
  engine::Event<> EnemyFell;                 // an enemy lost its footing and fell, alive
  // A hostage was struck and the level lost with it; the kind of strike
  // ("bullet", "explosion", "impact", "plank"; "" when not known).
  engine::Event<std::string> HostageStruck;
  engine::Event<> MonsterShown;              // a struck hostage's monster became visible
  // A plank or box broke: its kind ("wood") and its object's name.
  engine::Event<std::string, std::string> ObstacleBroken;
  // A charge went off: its kind ("barrel", "dynamite", "big_dynamite",
  // "fireworks"), its object's name and its world position (x, y in metres).
  engine::Event<std::string, std::string, float, float> Explosion;
  engine::Event<std::string> ScreenShown;    // the screen's name
  engine::Event<std::int32_t> TutorialShown; // one-based level whose tutorial began
  engine::Event<std::string> ScreenHidden;
  // A sound of the game's catalogue started: its member name ("Shot",
  // "EnemyDeath") and whether sounds are switched off (it plays silently).
  engine::Event<const std::string&, bool> SoundPlayed;  // by reference: a name is not copied per sound
  engine::Event<> Paused;   // the pause screen opened: the game stands still
  engine::Event<> Resumed;  // it has closed: the game goes on
};

}  // namespace Tarvix
