#pragma once
// The level checker: proves each shipped level winnable by playing it
// headless through the real game, and writes the winning input down so the
// suite and a level designer can replay it.
//
// Two pieces, each owning its own composed app:
//
//   TrialBench   one Loop and one Application composed for a level's search
//                (null audio, no renderer), the game scene started once. A
//                trial sets the level counter, restarts the level through
//                the LevelSwitcher, presses and releases the pointer at the
//                screen pixels of its shots, and runs fixed-delta frames
//                until the level is won or lost, or every bullet has ended
//                and the level has gone quiet. Nothing is snapshotted: every
//                trial plays from the level's start, so a shot sequence is
//                replayed from its first shot.
//   Replay       a fresh Loop and Application per call, run by the play
//                driver with an input script exactly as `tarvix --level N
//                --input FILE` runs it. Restarting a level inside a used
//                scene is close to a fresh start but not bit-identical (the
//                physics world has seen earlier bodies), so the checker
//                accepts a solution only once a fresh replay wins with it.
//
// The search per level (CheckLevel): a sweep of aim directions around the
// character's pivot (one shot each; the share that wins is the level's
// ease), refinement in finer steps around the winners and the near misses,
// then, for levels with more than one bullet, sequences built greedily (the
// shot that kills or breaks the most, then the next shot after the level has
// settled), bounded by the level's bullet budget and a trial limit. Winning
// candidates are ranked (fewest bullets, then the middle of the widest run
// of winning directions, which survives small differences best) and
// replayed fresh until one wins with every seed asked for.
//
// Who owns what: a TrialBench owns its Loop and Application; a Replay makes
// its own. Both keep the saves of their thread's games in memory (no save
// file per trial) and set the thread's screen size and seed; the content
// root is the process's and is set before any of them runs. Check gives
// every level a fresh TrialBench of its own and runs the levels on `jobs`
// threads, each thread one game at a time: a level's search never depends on
// another level's, so the table and the solutions are the same for any
// number of jobs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace levels {

// The screen the solutions are written for: the game's default, on which a
// world point (x, y) is the pixel (640 + 60 x, 360 - 60 y) from the top left.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 720;

// One shot: press at `x, y` (screen pixels, origin top left) two frames
// before the release frame, release there. Frames count from the level's
// start (frame 0 is the first frame the level lives in).
struct Shot {
  float x = 0, y = 0;
  int releaseFrame = 0;
  float angle = 0;  // degrees, counter-clockwise from the world's right axis (for reports)
};

// A point in the world, metres.
struct WorldPoint {
  float x = 0, y = 0;
};
// Where one bullet flew, frame by frame, from where it was fired to where it ended.
using Flight = std::vector<WorldPoint>;

struct TrialResult {
  bool won = false;
  bool lost = false;
  bool hostageStruck = false;
  bool allFired = false;  // every shot of the trial was fired by the game
  int kills = 0;          // enemies that died
  int broken = 0;         // obstacles broken or set off
  int fell = 0;           // enemies that lost their footing
  int endFrame = 0;       // the frame the trial stopped after (the settled frame when no result)
  // Progress without a result; a loss and a struck hostage rank lowest.
  int Score() const { return hostageStruck ? -1000 : kills * 100 + broken * 10 + fell; }
};

struct LevelInfo {
  int number = 0;           // one-based, as `--level N`
  std::string name;         // the level template's object name
  std::string file;         // the level's file under the content root ("levels/level01.json"); may be empty
  int bullets = 0;          // the level's bullet budget
  int par = 0;              // the "_par" its file holds (0: none written yet)
  float graceSeconds = 0;   // scaled seconds from the last shot to the loss
  int enabledFrame = 0;     // first frame of the level the input takes a press in
  float pivotX = 0, pivotY = 0;  // world point the character aims around
  std::string mechanic;            // the level's LevelNotes: what it teaches
  std::vector<std::string> needs;  // objects (paths below the level's root) it cannot be won without
  std::vector<std::string> hinders;  // objects in the way: without one the level is easier
};

// A template file's text used in place of the file (a level being edited
// that is not saved yet): `path` is the file's content path
// ("levels/level07.json"), `text` its JSON.
struct TemplateText {
  std::string path;
  std::string text;
};

struct BenchOptions {
  std::filesystem::path contentDir;  // empty: the default content root
  // Loaded before the game scene, so the scene's levels nest these texts
  // instead of the files of the same paths.
  std::vector<TemplateText> templates;
  std::uint64_t seed = 1;
  int quietFrames = 30;     // frames with no bullet, no event and no fast body that end a trial
  int maxFramesAfterLastShot = 480;
};

class TrialBench {
 public:
  // Composes the app and starts the game scene. Throws std::runtime_error
  // naming what failed (bad content, no game scene, no level).
  explicit TrialBench(const BenchOptions& options);
  ~TrialBench();
  TrialBench(const TrialBench&) = delete;
  TrialBench& operator=(const TrialBench&) = delete;

  int LevelCount() const;
  // The file level `number` (one-based) was made from; empty when it was
  // not made from a file of its own.
  std::string LevelFile(int number) const;
  // Starts the level once to learn its character's pivot and when input opens.
  LevelInfo Inspect(int number);
  // Takes the object at `path` below the root of level `number`'s template
  // out of the level (inactive in the template, so the next start has no
  // copy of it), or puts it back. False when the level has no such object.
  bool SetPartActive(int number, const std::string& path, bool active);
  // The press point for a direction: on a circle around the pivot, inside
  // the screen and on the game's input surface (the radius shrinks until it
  // is). Rounded to what the input script keeps.
  Shot Aim(const LevelInfo& level, float angleDegrees, int releaseFrame);
  // Plays the level from its start with these shots; with `flights`, also
  // the path of every bullet fired, in firing order.
  TrialResult Play(const LevelInfo& level, const std::vector<Shot>& shots, std::vector<Flight>* flights = nullptr);
  std::int64_t FramesRun() const;
  std::int64_t Trials() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The driver's input script for these shots (header comment included).
std::string FormatScript(const LevelInfo& level, const std::vector<Shot>& shots);

struct ReplayResult {
  bool won = false;
  bool lost = false;
  int exitCode = 0;
  std::string events;  // the driver's JSON lines
  std::string errors;
};

// Plays `script` on level `number` in a fresh app, as the `tarvix`
// executable does headless with `--level N --input FILE --events --seed S`,
// for `frames` frames, its saves in memory. `dataDir` holds the script file
// while it plays and is removed after.
// `templates` answer for their files in that app, as in BenchOptions.
ReplayResult Replay(const std::filesystem::path& contentDir, const std::filesystem::path& dataDir, int number,
                    const std::string& script, std::uint64_t seed, int frames,
                    const std::vector<TemplateText>& templates = {});

struct CheckOptions {
  std::filesystem::path contentDir;    // empty: the default content root
  std::filesystem::path solutionsDir;  // where levelNN.input go; empty: not written
  int onlyLevel = 0;                   // 0: every level of the set
  std::vector<int> levels;             // when not empty: only these (and onlyLevel, if set)
  float sweepStep = 2.0f;              // degrees between the sweep's directions
  int maxTrialsPerLevel = 3000;
  std::vector<std::uint64_t> verifySeeds{1, 2};
  bool verbose = false;
  // Also search each level once per object its notes say it needs, with that
  // object taken out: a win found then means the level does not need it.
  // The same for each object its notes say hinders: without it the level
  // must be easier (a higher ease, or fewer shots).
  bool checkNeeds = false;
  int jobs = 0;  // threads the levels are checked on; 0: one per core
  // When set, a search stops at its next trial once this turns true, and
  // its level reports no win ("cancelled"); owned by the caller.
  const std::atomic<bool>* cancel = nullptr;
};

// One per core (at least one).
int DefaultJobs();

// One object a level says it needs, searched for a win without it.
struct NeedReport {
  std::string path;
  bool found = true;    // the level has the object
  bool needed = false;  // no win was found without it
};

// One object a level says stands in the way, searched without it. The
// figures are the search's own (before the fresh replays), with and without
// the object, so that the two are found the same way.
struct HinderReport {
  std::string path;
  bool found = true;     // the level has the object
  double easeWith = 0, easeWithout = 0;
  int fewestWith = 0, fewestWithout = 0;  // fewest shots of a win found; 0: no win found
  // The sweep's share of single shots that kill an enemy: what shows an
  // object in the way on a level that no one shot wins.
  double strikingWith = 0, strikingWithout = 0;
  // Without the object an enemy dies (or the level is won) with no shot
  // fired: the object holds an enemy up rather than standing in the way,
  // and the figures without it say nothing about aim.
  bool killsAlone = false;
  // The level is still winnable without the object, kills no one without
  // a shot, and without it more
  // single shots win, or a win takes fewer shots, or there is a win where
  // the search found none, or more single shots kill.
  bool Hinders() const;
};

struct LevelReport {
  LevelInfo info;
  bool winnable = false;
  int bulletsUsed = 0;      // fewest bullets of the winning input found
  double ease = 0;          // share of the sweep's single shots that win
  double striking = 0;      // share of the sweep's single shots that kill at least one enemy
  int trials = 0;
  std::int64_t frames = 0;   // frames the search ran on this level
  std::string solution;     // the input script that won a fresh replay
  std::vector<Shot> shots;  // the shots of that script, first to last
  std::vector<Flight> flights;  // CheckDraft: where the bullets of those shots flew
  std::string note;         // why a level is not winnable, or what was odd
  std::vector<NeedReport> needs;  // with CheckOptions::checkNeeds
  std::vector<HinderReport> hinders;  // with CheckOptions::checkNeeds
  // Every object it says it needs is there and needed, and every object it
  // says hinders is there and does.
  bool NeedsShown() const;
};

struct CheckReport {
  std::vector<LevelReport> levels;
  std::int64_t frames = 0;
  std::int64_t trials = 0;
  double wallSeconds = 0;
  std::string failure;  // composition or content failure; empty otherwise
  bool AllWinnable() const;
  bool AllNeedsShown() const;
};

// Checks the levels, writes their solutions (and removes solutions of
// levels the set no longer has when every level is checked).
CheckReport Check(const CheckOptions& options, std::ostream& progress);

// The table the program prints.
void PrintReport(const CheckReport& report, std::ostream& out);
// The same levels as a Markdown table (number, name, mechanic, budget,
// fewest, par, ease), for the README.
void PrintMarkdown(const CheckReport& report, std::ostream& out);

// A level as it is being edited: its text, checked as one level of the set
// without writing anything. `file` is its content path; when it is a level
// of the set the text takes that level's place, otherwise the last level's
// (a looping one: no tutorial covers the screen). The search and the fresh
// replays are those of Check, on the calling thread; `options.cancel` ends
// them early. A failure to compose the game or a level that does not start
// is the report's note. A win's shots are played once more on a fresh bench
// to record the bullets' flights (LevelReport::flights), for drawing.
struct DraftLevel {
  std::string file;
  std::string text;
};
LevelReport CheckDraft(const DraftLevel& draft, const CheckOptions& options);

// Writes `par` as the "_par" of the LevelService on the root of the level
// file at `path` (an existing "_par" is replaced, else it is added after the
// service's last field) and writes the file back in the repository's level
// form (editor/level_form.h), keys in the order they were; a file already
// holding that par in that form is not touched. The file is replaced whole or
// not at all (engine::platform::WriteFileAtomically). False with `error` set
// when the file cannot be read or parsed, has no LevelService component or
// cannot be written.
bool WriteLevelPar(const std::filesystem::path& path, int par, std::string& error);

// The solution file's name for a level: "level07.input".
std::string SolutionFileName(int number);

}  // namespace levels
