#pragma once
// The soak: the whole app, composed in this process exactly as the game
// starts it (Application, project context, the Tarvix scene behind the
// loading view), played headless by a random player for thousands of shots
// across every shipped level, to find what only shows after a long session:
// crashes, sanitizer reports, error-level log lines and memory that grows.
//
// The random player. While the level's input is enabled it presses at a
// uniform random screen point, drags through a few more, releases (the game
// fires if it can: the press may land on the replay button, the budget may
// be spent) and waits a random number of frames. When the level is won or
// lost it waits for the end screen and presses the screen's own button
// (continue, or restart), having first set the level counter to the next
// level of the set, so every level is played in turn and the set loops:
// first levels, then looping levels, then the first level again.
//
// The run ends when the game has fired `shots` shots. What it counts:
// gestures (presses released) and the shots the game fired, levels
// started, won and lost, replays (a level that started again without a
// result, such as a press on the replay button), stalls (a level with no
// result for `stallFrames`, or an end screen that never let go), every
// warning and error line of the engine's log, and the resident memory of the
// process (/proc/self/statm) once the warm-up is over and at the end.
//
// Verdict: a run fails on any error-level line whose text contains none of
// `allowedErrors` (content that provokes an error on purpose names it
// there), on a stall, on a scene that did not start, or when resident memory
// at the end exceeds the warm-up figure by more than the tolerance
// (`rssToleranceMiB` + `rssTolerancePercent` of the warm-up figure; under
// AddressSanitizer keep the quarantine small, as tests/reliability/soak.sh
// does, or the freed memory it holds back looks like growth).
//
// Who owns what: RunSoak owns its Loop, the Application and the log capture
// for the length of the run; it sets the process-wide data folder, content
// root, screen size and random seed and leaves them set. Main thread only.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace soak {

struct SoakOptions {
  int shots = 10000;                  // shots the game fires before the run ends, > 0
  std::uint64_t seed = 1;             // the player's and the engine's random source
  std::filesystem::path dataDir;      // saves; empty: a fresh temporary folder, removed at the end
  std::filesystem::path contentDir;   // empty: the default content root
  int warmupShots = 500;              // shots before the first memory reading (clamped to shots / 2)
  double rssToleranceMiB = 16.0;      // allowed growth after warm-up, absolute part
  double rssTolerancePercent = 5.0;   // and relative part, of the warm-up figure
  int stallFrames = 60 * 120;         // frames a level or an end screen may take before it is a stall
  std::vector<std::string> allowedErrors;  // substrings of error lines the content provokes on purpose
  bool verbose = false;               // a progress line every 1,000 shots and each error as seen
};

struct SoakReport {
  int gestures = 0;         // presses released
  int shotsFired = 0;       // shots the game fired (its Shot signal)
  int levelsStarted = 0;
  int levelsWon = 0;
  int levelsLost = 0;
  int replays = 0;          // a level started again without a result
  int stalls = 0;
  int warnings = 0;
  int errors = 0;           // every error line
  int unexpectedErrors = 0; // those not allowed
  std::vector<std::string> firstErrors;  // the first few distinct unexpected error texts
  std::int64_t frames = 0;
  std::int64_t rssWarmupKiB = 0;
  std::int64_t rssEndKiB = 0;
  std::int64_t rssPeakKiB = 0;
  std::size_t liveComponentsWarmup = 0;  // live components when the warm-up reading was taken
  std::size_t liveComponentsEnd = 0;
  double wallSeconds = 0;
  int levelCount = 0;       // levels in the set (first + looping)
  std::string failure;      // empty when the run passed; else why it failed
};

// Plays the soak. Never throws: a composition or scene failure is the
// report's `failure`.
SoakReport RunSoak(const SoakOptions& options, std::ostream& progress);

// The summary the program prints, one "key: value" line each.
void PrintReport(const SoakReport& report, std::ostream& out);

}  // namespace soak
