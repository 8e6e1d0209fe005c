#pragma once
// The live verdict on the level being edited: whether it can be won, in how
// few shots, how easily, and the content errors it has, worked out in the
// background while the designer goes on editing.
//
// Flow. The editor tells the service of every change (Edited: the level's
// text, its file and the document's revision) and advances it each frame
// with the frame's delta (Update). A change waits kSettleSeconds of those
// frames; a further change starts the wait again, so a drag checks once,
// after the hand stops. The settled text goes to the worker thread, which
//   1. judges it by --check-content's rules (app::CheckLevelText): with an
//      error, the verdict is those errors and no search runs;
//   2. otherwise plays it headless through the real game as the level
//      checker does (levels::CheckDraft: the sweep, the refinement, the
//      shot sequences and fresh replays), each game on a Loop of its own on
//      that thread.
// A newer revision supersedes an older one: a search under way is cancelled
// as soon as the level changes again, and a verdict that arrives for a
// revision older than the newest one sent is dropped. The verdict is taken
// in Update, on the editor's thread, and announced there (Checked).
//
// Deterministic: every check starts fresh games with the checker's seeds,
// so the same text always gets the same verdict, whatever else ran before.
//
// Who owns what: the service owns its worker thread (started by the first
// Edited) and the texts it was given; the worker owns the games it plays and everything in them, and
// touches nothing of the editor's loop. The destructor cancels the work
// under way and joins the thread. All members are called on one thread (the
// editor's); only the service's private hand-over is shared with the worker.

#include "engine/core/event.h"
#include "engine/core/math.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace editor {

// Seconds of the editor's frames a change settles before it is checked.
inline constexpr float kSettleSeconds = 0.5f;

// One aimed shot of the best input found: released along `angle` (degrees,
// counter-clockwise from the world's right axis) from the character's aim
// pivot, `releaseFrame` frames after the level starts.
struct VerdictShot {
  float angle = 0;
  int releaseFrame = 0;
};

struct LevelVerdict {
  std::uint64_t revision = 0;
  // --check-content's messages for the level ("file: /json/path: what");
  // when there are any, the level was not played.
  std::vector<std::string> errors;
  bool searched = false;  // the level was played (no content error)
  bool winnable = false;
  int fewestShots = 0;  // the shots of the best win found (the par a check would write); 0 when none
  int budget = 0;       // the level's bullet budget
  double ease = 0;      // share of the sweep's single shots that win, 0 to 1
  std::string note;     // why no win was found, when none was
  // The best win found: the character's aim pivot (world metres) and its shots.
  float pivotX = 0, pivotY = 0;
  std::vector<VerdictShot> shots;
  // Where the bullets of that win flew (world metres, frame by frame), in firing order.
  std::vector<std::vector<engine::Vec2>> flights;

  bool Clean() const { return errors.empty(); }
  int Par() const { return winnable ? fewestShots : 0; }
};

// The content root is the process's (engine::DefaultContentRoot), set
// before the service starts.
struct VerdictOptions {
  float sweepStep = 2.0f;            // degrees between the sweep's directions
  int maxTrials = 3000;              // trials per check before the search gives up
};

class LevelVerdictService {
 public:
  enum class Status {
    Idle,      // nothing changed since the last verdict (or nothing was ever given)
    Settling,  // a change waits for the level to stay still
    Checking,  // the worker is judging the newest revision
  };

  explicit LevelVerdictService(VerdictOptions options = {});
  ~LevelVerdictService();
  LevelVerdictService(const LevelVerdictService&) = delete;
  LevelVerdictService& operator=(const LevelVerdictService&) = delete;

  // The level is now `text` at `revision` (the document's Revision();
  // revisions only grow). `file` is its content path ("levels/level07.json";
  // for a level not in the set, the path it will be saved under). A text
  // equal to the last one given changes nothing. Cancels a check under way.
  void Edited(std::string file, std::string text, std::uint64_t revision);
  // Advances the settle wait by `seconds` (the editor's frame delta), hands
  // a settled change to the worker, and takes a finished verdict.
  void Update(float seconds);

  Status GetStatus() const;
  // The newest verdict taken, if any. It may be for an older revision than
  // the level's while a newer one settles or is checked.
  const std::optional<LevelVerdict>& Latest() const { return latest_; }
  // The revision of the last change given.
  std::uint64_t EditedRevision() const { return editedRevision_; }

  // Raised in Update with each verdict taken.
  engine::Event<const LevelVerdict&> Checked;

  // Blocks until the worker has nothing left to do (tests and shutdown;
  // never in a frame): a verdict it finished is taken by the next Update.
  void WaitUntilIdle();

 private:
  struct Job {
    std::string file;
    std::string text;
    std::uint64_t revision = 0;
  };
  void Work();
  LevelVerdict Judge(const Job& job);

  VerdictOptions options_;
  std::optional<LevelVerdict> latest_;
  std::uint64_t editedRevision_ = 0;
  std::uint64_t sentRevision_ = 0;
  std::string editedFile_, editedText_;
  bool settling_ = false;
  float settled_ = 0;

  // Shared with the worker, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> pending_;          // the newest settled change, not started yet
  std::optional<LevelVerdict> done_;    // finished, not taken yet
  bool running_ = false;                // the worker is judging a job
  bool stop_ = false;
  std::atomic<bool> cancel_{false};     // the job under way is superseded
  std::thread worker_;
};

}  // namespace editor
