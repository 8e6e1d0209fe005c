// The search for winning shots and the report (see level_checker.h).

#include "tools/levels/level_checker.h"

#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/platform/file_access.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace levels {

namespace {

namespace fs = std::filesystem;

constexpr int kPressLead = 4;          // frames from input opening to the first release
constexpr int kNextShotLead = 4;       // frames from a settled level to the next release
constexpr int kNearMisses = 5;         // best single shots refined when none wins
constexpr int kRefineSteps = 8;        // finer directions per sweep step around a near miss
constexpr int kBeam = 3;               // shot sequences carried to the next bullet
constexpr std::size_t kCandidatesKept = 8;
constexpr std::size_t kSequenceWins = 4;  // winning sequences collected before the search stops
constexpr int kReplayTailFrames = 30;  // frames a fresh replay runs past the search's win

bool Cancelled(const CheckOptions& options) {
  return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
}

// One played sequence.
struct Played {
  std::vector<Shot> shots;
  TrialResult result;
  int runLength = 1;  // for a single-shot win: length of its run of winning sweep directions
};

// A winning run of neighbouring directions on a circular sweep, as [first, first + length).
struct Run {
  int first = 0;
  int length = 0;
};

std::vector<Run> WinningRuns(const std::vector<bool>& wins) {
  const int n = static_cast<int>(wins.size());
  std::vector<Run> runs;
  if (n == 0) return runs;
  if (std::all_of(wins.begin(), wins.end(), [](bool w) { return w; })) return {{0, n}};
  // Start after a miss so that a run across the wrap is one run.
  int start = 0;
  while (wins[static_cast<std::size_t>(start)]) ++start;
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    if (!wins[static_cast<std::size_t>(i)]) continue;
    if (!runs.empty() && (runs.back().first + runs.back().length) % n == i) {
      ++runs.back().length;
    } else {
      runs.push_back({i, 1});
    }
  }
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.length > b.length; });
  return runs;
}

float Wrap(float degrees) {
  while (degrees > 180.0f) degrees -= 360.0f;
  while (degrees <= -180.0f) degrees += 360.0f;
  return degrees;
}

class LevelSearch {
 public:
  LevelSearch(TrialBench& bench, const CheckOptions& options, std::ostream& progress)
      : bench_(bench), options_(options), progress_(progress) {}

  // Fills the report's figures and returns the winning candidates, best first.
  std::vector<Played> Run(LevelReport& report) {
    info_ = bench_.Inspect(report.info.number);
    report.info = info_;
    const int first = info_.enabledFrame + kPressLead;
    const float step = std::max(0.1f, options_.sweepStep);
    const int n = std::max(1, static_cast<int>(std::lround(360.0f / step)));

    // The sweep: one shot per direction.
    std::vector<Played> sweep;
    std::vector<bool> wins(static_cast<std::size_t>(n), false);
    int offScreen = 0, striking = 0;
    for (int i = 0; i < n; ++i) {
      Played p = PlayOne({}, Wrap(-180.0f + static_cast<float>(i) * 360.0f / static_cast<float>(n)), first);
      if (p.shots.empty()) ++offScreen;
      wins[static_cast<std::size_t>(i)] = p.result.won;
      if (p.result.kills > 0) ++striking;
      sweep.push_back(std::move(p));
    }
    report.ease = static_cast<double>(std::count(wins.begin(), wins.end(), true)) / n;
    report.striking = static_cast<double>(striking) / n;
    if (offScreen == n) {
      report.note = "no aim point of the sweep lands on the game's input surface";
      return {};
    }

    std::vector<Played> candidates;
    for (const levels::Run& run : WinningRuns(wins)) {
      // The middle of the run first, then its neighbours inside the run.
      const int mid = run.first + run.length / 2;
      for (int k : {0, -1, 1}) {
        if (std::abs(k) * 2 >= run.length && k != 0) continue;
        Played p = sweep[static_cast<std::size_t>(((mid + k) % n + n) % n)];
        p.runLength = run.length;
        candidates.push_back(std::move(p));
      }
      if (candidates.size() >= kCandidatesKept) break;
    }
    if (!candidates.empty()) return candidates;

    // Refinement: finer directions around the single shots that came closest.
    std::vector<Played> ranked = Ranked(sweep);
    std::vector<Played> refined;
    int refinedAround = 0;
    for (const Played& near : ranked) {
      if (refinedAround >= kNearMisses || near.result.Score() <= 0 || OutOfTrials()) break;
      ++refinedAround;
      for (int k = -kRefineSteps + 1; k < kRefineSteps; ++k) {
        if (k == 0) continue;
        Played p = PlayOne({}, Wrap(near.shots.back().angle + static_cast<float>(k) * step / kRefineSteps), first);
        if (p.result.won) candidates.push_back(p);
        refined.push_back(std::move(p));
      }
    }
    if (!candidates.empty()) return Trim(candidates);

    // Sequences: the shots that did the most, each followed by a sweep of the next shot.
    for (Played& p : refined) sweep.push_back(std::move(p));
    std::vector<Played> beam = Top(Ranked(sweep), kBeam);
    for (int depth = 2; depth <= info_.bullets && !beam.empty() && !OutOfTrials(); ++depth) {
      std::vector<Played> next;
      for (const Played& prefix : beam) {
        const int release = prefix.result.endFrame + kNextShotLead;
        // A few wins are enough: the fresh replay picks among them.
        for (int i = 0; i < n && !OutOfTrials() && candidates.size() < kSequenceWins; ++i) {
          Played p = PlayOne(prefix.shots, Wrap(-180.0f + static_cast<float>(i) * 360.0f / static_cast<float>(n)),
                             release);
          if (p.shots.empty()) continue;
          if (p.result.won) candidates.push_back(p);
          // Only sequences that did more than their prefix are worth a further bullet.
          if (p.result.Score() > prefix.result.Score()) next.push_back(std::move(p));
        }
      }
      if (!candidates.empty()) return Trim(candidates);
      beam = Top(Ranked(next), kBeam);
    }
    report.note = Cancelled(options_) ? "cancelled"
                  : OutOfTrials()     ? fmt::format("no win in {} trials (the limit)", trials_)
                                      : "no direction or sequence of directions won";
    return {};
  }

  int Trials() const { return trials_; }

 private:
  bool OutOfTrials() const { return trials_ >= options_.maxTrialsPerLevel || Cancelled(options_); }

  // Plays `prefix` then one shot at `angle` released at `release`. An aim
  // point off the input surface plays nothing (empty shots).
  Played PlayOne(const std::vector<Shot>& prefix, float angle, int release) {
    Played p;
    const Shot shot = bench_.Aim(info_, angle, release);
    if (shot.x < 0) return p;
    p.shots = prefix;
    p.shots.push_back(shot);
    p.result = bench_.Play(info_, p.shots);
    ++trials_;
    // A shot the game did not fire (its press was taken by something else) wins nothing.
    if (!p.result.allFired) p.result = TrialResult{};
    if (options_.verbose && p.result.won) {
      progress_ << fmt::format("  level {}: win with {} shot(s), last at {:.2f} degrees\n", info_.number,
                               p.shots.size(), angle);
    }
    return p;
  }

  static std::vector<Played> Ranked(std::vector<Played> played) {
    played.erase(std::remove_if(played.begin(), played.end(),
                                [](const Played& p) { return p.shots.empty() || p.result.lost; }),
                 played.end());
    std::stable_sort(played.begin(), played.end(),
                     [](const Played& a, const Played& b) { return a.result.Score() > b.result.Score(); });
    return played;
  }

  // The best `count` with a positive score and distinct outcomes, so the
  // beam does not spend itself on neighbours of one direction.
  static std::vector<Played> Top(const std::vector<Played>& ranked, int count) {
    std::vector<Played> out;
    for (const Played& p : ranked) {
      if (static_cast<int>(out.size()) >= count || p.result.Score() <= 0) break;
      const bool same = std::any_of(out.begin(), out.end(), [&](const Played& o) {
        return o.result.kills == p.result.kills && o.result.broken == p.result.broken &&
               std::abs(Wrap(o.shots.back().angle - p.shots.back().angle)) < 6.0f;
      });
      if (!same) out.push_back(p);
    }
    return out;
  }

  static std::vector<Played> Trim(std::vector<Played> candidates) {
    if (candidates.size() > kCandidatesKept) candidates.resize(kCandidatesKept);
    return candidates;
  }

  TrialBench& bench_;
  const CheckOptions& options_;
  std::ostream& progress_;
  LevelInfo info_;
  int trials_ = 0;
};

fs::path MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "tarvix-levels-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Frames a fresh replay needs: to the search's win plus a little (the
// driver's frame 0 is the level's frame 0).
int ReplayFrames(const Played& p) { return p.result.endFrame + kReplayTailFrames; }

}  // namespace

std::string SolutionFileName(int number) { return fmt::format("level{:02}.input", number); }

bool HinderReport::Hinders() const {
  if (!found || fewestWithout == 0 || killsAlone) return false;
  return fewestWith == 0 || easeWithout > easeWith || fewestWithout < fewestWith || strikingWithout > strikingWith;
}

bool LevelReport::NeedsShown() const {
  return std::all_of(needs.begin(), needs.end(), [](const NeedReport& n) { return n.found && n.needed; }) &&
         std::all_of(hinders.begin(), hinders.end(), [](const HinderReport& h) { return h.Hinders(); });
}

bool CheckReport::AllNeedsShown() const {
  return std::all_of(levels.begin(), levels.end(), [](const LevelReport& l) { return l.NeedsShown(); });
}

bool CheckReport::AllWinnable() const {
  return failure.empty() && !levels.empty() &&
         std::all_of(levels.begin(), levels.end(), [](const LevelReport& l) { return l.winnable; });
}

namespace {

// One level's check: its report, its winning candidates, and a failure that
// stops the whole check (the game could not be composed).
struct LevelOutcome {
  LevelReport report;
  std::vector<Played> candidates;
  std::int64_t trials = 0;
  std::string failure;
  std::string progress;
};

// The fewest shots among a search's winning candidates; 0 when it found none.
int FewestShots(const std::vector<Played>& candidates) {
  int fewest = 0;
  for (const Played& p : candidates) {
    const int shots = static_cast<int>(p.shots.size());
    if (fewest == 0 || shots < fewest) fewest = shots;
  }
  return fewest;
}

// Searches one level on a bench of its own and replays its candidates fresh.
// A fresh bench per level makes what a level finds independent of the levels
// checked before it, so any number of jobs gives the same results.
LevelOutcome CheckOneLevel(int number, const CheckOptions& options, const fs::path& scratch,
                           const std::vector<TemplateText>& templates = {}) {
  LevelOutcome out;
  std::ostringstream progress;
  LevelReport& level = out.report;
  level.info.number = number;
  try {
    BenchOptions bench;
    bench.templates = templates;
    TrialBench trials(bench);
    LevelSearch search(trials, options, progress);
    try {
      out.candidates = search.Run(level);
    } catch (const std::exception& e) {
      level.note = e.what();
    }
    if (options.checkNeeds) {
      // The level searched again with the object at `path` taken out, the
      // search's report and wins handed to `use`; false when the level has
      // no such object.
      const auto searchWithout = [&](const std::string& path, const auto& use) {
        if (!trials.SetPartActive(number, path, false)) return false;
        LevelReport without;
        without.info.number = number;
        LevelSearch search(trials, options, progress);
        try {
          const std::vector<Played> wins = search.Run(without);
          use(without, wins);
        } catch (const std::exception& e) {
          level.note = fmt::format("without {}: {}", path, e.what());
        }
        trials.SetPartActive(number, path, true);
        return true;
      };
      for (const std::string& path : level.info.needs) {
        NeedReport need;
        need.path = path;
        need.found = searchWithout(path, [&](const LevelReport&, const std::vector<Played>& wins) {
          need.needed = wins.empty();
        });
        level.needs.push_back(need);
      }
      for (const std::string& path : level.info.hinders) {
        HinderReport hinder;
        hinder.path = path;
        hinder.easeWith = level.ease;
        hinder.fewestWith = FewestShots(out.candidates);
        hinder.strikingWith = level.striking;
        hinder.found = searchWithout(path, [&](const LevelReport& without, const std::vector<Played>& wins) {
          hinder.fewestWithout = FewestShots(wins);
          hinder.easeWithout = without.ease;
          hinder.strikingWithout = without.striking;
          const TrialResult idle = trials.Play(without.info, {});
          hinder.killsAlone = idle.won || idle.kills > 0;
        });
        level.hinders.push_back(hinder);
      }
    }
    level.trials = search.Trials();
    level.frames = trials.FramesRun();
    out.trials = trials.Trials();
    if (options.verbose) {
      progress << fmt::format("level {} ({}): {} trials, {} candidate(s)\n", number, level.info.name, level.trials,
                              out.candidates.size());
    }
  } catch (const std::exception& e) {
    out.failure = e.what();
    out.progress = progress.str();
    return out;
  }

  // Each candidate replayed fresh, as the game's executable plays it, with every seed.
  for (const Played& p : out.candidates) {
    if (Cancelled(options)) break;
    const std::string script = FormatScript(level.info, p.shots);
    bool all = !options.verifySeeds.empty();
    for (const std::uint64_t seed : options.verifySeeds) {
      const ReplayResult r = Replay({}, scratch / fmt::format("replay{:02}", number), number, script, seed,
                                    ReplayFrames(p), templates);
      if (!r.won) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    level.winnable = true;
    level.bulletsUsed = static_cast<int>(p.shots.size());
    level.solution = script;
    level.shots = p.shots;
    break;
  }
  if (Cancelled(options)) {
    level.winnable = false;
    level.note = "cancelled";
  } else if (!level.winnable && !out.candidates.empty()) {
    level.note = fmt::format("{} winning input(s) found, none won a fresh replay", out.candidates.size());
  }
  out.progress = progress.str();
  return out;
}

}  // namespace

LevelReport CheckDraft(const DraftLevel& draft, const CheckOptions& options) {
  LevelReport report;
  const fs::path temp = MakeTempFolder();
  if (temp.empty()) {
    report.note = "cannot make a temporary folder";
    return report;
  }
  if (!options.contentDir.empty()) engine::SetDefaultContentRoot(options.contentDir);
  try {
    // Which place of the set the draft plays in: its own when it is a level
    // of the set, else the last one.
    int number = 0;
    std::string file;
    {
      const TrialBench set(BenchOptions{});
      const int count = set.LevelCount();
      for (int n = 1; n <= count && number == 0; ++n) {
        if (!draft.file.empty() && set.LevelFile(n) == draft.file) number = n;
      }
      if (number == 0) number = count;
      file = set.LevelFile(number);
    }
    if (number < 1 || file.empty()) throw std::runtime_error("the game scene has no level made from a file");
    const std::vector<TemplateText> texts{TemplateText{file, draft.text}};
    LevelOutcome outcome = CheckOneLevel(number, options, temp, texts);
    report = std::move(outcome.report);
    if (!outcome.failure.empty()) report.note = outcome.failure;
    if (report.winnable && !Cancelled(options)) {
      // The win once more, on a bench of its own, to see where its bullets flew.
      BenchOptions bench;
      bench.templates = texts;
      TrialBench flights(bench);
      flights.Play(flights.Inspect(number), report.shots, &report.flights);
    }
  } catch (const std::exception& e) {
    report.winnable = false;
    report.note = e.what();
  }
  std::error_code ec;
  fs::remove_all(temp, ec);
  return report;
}

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

CheckReport Check(const CheckOptions& options, std::ostream& progress) {
  CheckReport report;
  const auto wallStart = std::chrono::steady_clock::now();
  const fs::path temp = MakeTempFolder();
  if (temp.empty()) {
    report.failure = "cannot make a temporary folder";
    return report;
  }
  // Set once, before any worker starts: every job reads the same content.
  if (!options.contentDir.empty()) engine::SetDefaultContentRoot(options.contentDir);
  engine::log::SetConsoleLevel(engine::log::Level::Error);
  int levelCount = 0;
  std::vector<int> numbers;
  try {
    levelCount = TrialBench(BenchOptions{}).LevelCount();
    std::vector<int> asked = options.levels;
    if (options.onlyLevel != 0) asked.push_back(options.onlyLevel);
    for (const int number : asked) {
      if (number > levelCount || number < 1) {
        throw std::runtime_error(fmt::format("there is no level {}: the set has {}", number, levelCount));
      }
    }
    for (int number = 1; number <= levelCount; ++number) {
      if (asked.empty() || std::find(asked.begin(), asked.end(), number) != asked.end()) numbers.push_back(number);
    }
  } catch (const std::exception& e) {
    report.failure = e.what();
  }

  // The levels on `jobs` threads, each a game of its own; results land in
  // level order whatever order the jobs finish in.
  std::vector<LevelOutcome> outcomes(numbers.size());
  std::atomic<std::size_t> next{0};
  std::mutex progressMutex;
  auto work = [&] {
    // Each thread's own threshold, which the games it makes start with.
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    for (std::size_t i = next++; i < numbers.size(); i = next++) {
      outcomes[i] = CheckOneLevel(numbers[i], options, temp);
      const std::lock_guard<std::mutex> lock(progressMutex);
      progress << outcomes[i].progress;
    }
  };
  const int jobs = std::clamp(options.jobs > 0 ? options.jobs : DefaultJobs(), 1, std::max<int>(1, static_cast<int>(numbers.size())));
  std::vector<std::thread> workers;
  for (int j = 1; j < jobs; ++j) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  engine::log::SetConsoleLevel(engine::log::Level::Message);

  for (LevelOutcome& o : outcomes) {
    if (!o.failure.empty() && report.failure.empty()) report.failure = o.failure;
    report.frames += o.report.frames;
    report.trials += o.trials;
    report.levels.push_back(std::move(o.report));
  }

  if (!options.solutionsDir.empty() && report.failure.empty()) {
    std::error_code ec;
    fs::create_directories(options.solutionsDir, ec);
    for (const LevelReport& level : report.levels) {
      const fs::path file = options.solutionsDir / SolutionFileName(level.info.number);
      if (level.winnable) {
        // Replaced whole or not at all, every write checked: a solution cut
        // short by a full disk would fail its replay test for no reason.
        std::string error;
        if (!engine::platform::WriteFileAtomically(file.string(), level.solution, &error)) {
          report.failure = file.string() + ": " + error;
          break;
        }
        // The atomic write makes a private file (saves are); a solution is
        // content that every user of the checkout replays.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read, ec);
        if (ec) {
          report.failure = file.string() + ": cannot make it readable: " + ec.message();
          break;
        }
        // The level's par: the fewest shots found, for the stars of a win.
        const fs::path root = options.contentDir.empty() ? engine::DefaultContentRoot() : options.contentDir;
        std::string parError;
        if (level.info.file.empty()) {
          progress << "level " << level.info.number << ": par not written: the level has no file of its own\n";
        } else if (!WriteLevelPar(root / level.info.file, level.bulletsUsed, parError)) {
          progress << "level " << level.info.number << ": par not written: " << parError << "\n";
        }
      } else {
        fs::remove(file, ec);  // a stale solution must not pass the replay test for a level that lost its win
      }
    }
    // Solutions of levels the set no longer has.
    if (options.onlyLevel == 0 && options.levels.empty() && fs::is_directory(options.solutionsDir)) {
      const std::regex name(R"(level(\d+)\.input)");
      for (const auto& entry : fs::directory_iterator(options.solutionsDir)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, m, name) && std::stoi(m[1].str()) > levelCount) fs::remove(entry.path(), ec);
      }
    }
  }
  std::error_code ec;
  fs::remove_all(temp, ec);
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return report;
}

void PrintReport(const CheckReport& r, std::ostream& out) {
  if (!r.failure.empty()) {
    out << "tarvix-levels: " << r.failure << '\n';
  }
  out << fmt::format("{:<6} {:<10} {:>7} {:<9} {:>12} {:>6} {:>7} {:>8}  {}\n", "level", "name", "budget",
                     "winnable", "fewest shots", "ease", "trials", "frames", "note");
  for (const LevelReport& l : r.levels) {
    std::string note = l.note;
    for (const NeedReport& n : l.needs) {
      const char* verdict = !n.found ? "is not in the level" : n.needed ? "needed" : "NOT needed (won without it)";
      note += fmt::format("{}{} {}", note.empty() ? "" : "; ", n.path, verdict);
    }
    for (const HinderReport& h : l.hinders) {
      const auto fewest = [](int shots) { return shots > 0 ? std::to_string(shots) : std::string("-"); };
      const std::string verdict =
          !h.found       ? "is not in the level"
          : h.killsAlone ? "does NOT hinder: without it an enemy dies with no shot (it holds the enemy up)"
                         : fmt::format("{} (ease {:.1f}% -> {:.1f}%, fewest {} -> {}, killing shots {:.1f}% -> "
                                       "{:.1f}% without it)",
                                       h.Hinders() ? "hinders" : "does NOT hinder", h.easeWith * 100.0,
                                       h.easeWithout * 100.0, fewest(h.fewestWith), fewest(h.fewestWithout),
                                       h.strikingWith * 100.0, h.strikingWithout * 100.0);
      note += fmt::format("{}{} {}", note.empty() ? "" : "; ", h.path, verdict);
    }
    out << fmt::format("{:<6} {:<10} {:>7} {:<9} {:>12} {:>5.1f}% {:>7} {:>8}  {}\n", l.info.number, l.info.name,
                       l.info.bullets, l.winnable ? "yes" : "NO", l.winnable ? std::to_string(l.bulletsUsed) : "-",
                       l.ease * 100.0, l.trials, l.frames, note);
  }
  out << fmt::format("{} level(s), {} trial(s), {} frame(s)\n", r.levels.size(), r.trials, r.frames);
  out << (r.AllWinnable() ? "result: every level is winnable\n" : "result: NOT every level is winnable\n");
  if (std::any_of(r.levels.begin(), r.levels.end(),
                  [](const LevelReport& l) { return !l.needs.empty() || !l.hinders.empty(); })) {
    out << (r.AllNeedsShown() ? "result: every level needs, and is hindered by, what its notes name\n"
                              : "result: NOT every level needs, or is hindered by, what its notes name\n");
  }
}

void PrintMarkdown(const CheckReport& r, std::ostream& out) {
  if (!r.failure.empty()) out << "tarvix-levels: " << r.failure << "\n\n";
  out << "| Level | Name | Mechanic | Budget | Fewest | Par | Ease |\n";
  out << "|------:|------|----------|-------:|-------:|----:|-----:|\n";
  for (const LevelReport& l : r.levels) {
    std::string mechanic = l.info.mechanic.empty() ? "-" : l.info.mechanic;
    // A bar would end the cell.
    for (std::size_t at = mechanic.find('|'); at != std::string::npos; at = mechanic.find('|', at + 2)) {
      mechanic.replace(at, 1, "\\|");
    }
    out << fmt::format("| {} | {} | {} | {} | {} | {} | {:.1f}% |\n", l.info.number, l.info.name, mechanic,
                       l.info.bullets, l.winnable ? std::to_string(l.bulletsUsed) : "not winnable",
                       l.info.par > 0 ? std::to_string(l.info.par) : "-", l.ease * 100.0);
  }
}

}  // namespace levels
