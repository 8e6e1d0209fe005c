#include "editor/level_verdict.h"

#include "app/application.h"
#include "app/content_check.h"
#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "tools/levels/level_checker.h"

#include <exception>

namespace editor {

LevelVerdictService::LevelVerdictService(VerdictOptions options) : options_(options) {}

LevelVerdictService::~LevelVerdictService() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    pending_.reset();
  }
  cancel_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void LevelVerdictService::Edited(std::string file, std::string text, std::uint64_t revision) {
  if (revision < editedRevision_) return;
  // The worker starts with the first level given: a run of the game that
  // never opens the editor has no thread for it.
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  editedRevision_ = revision;
  if (file == editedFile_ && text == editedText_) return;
  editedFile_ = std::move(file);
  editedText_ = std::move(text);
  settling_ = true;
  settled_ = 0;
  // Whatever runs or waits is for an older text now (under the lock, so a
  // job the worker takes from now on starts uncancelled).
  const std::lock_guard<std::mutex> lock(mutex_);
  pending_.reset();
  cancel_ = true;
}

void LevelVerdictService::Update(float seconds) {
  if (settling_) {
    settled_ += seconds;
    if (settled_ >= kSettleSeconds) {
      settling_ = false;
      sentRevision_ = editedRevision_;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = Job{editedFile_, editedText_, editedRevision_};
      }
      wake_.notify_all();
    }
  }
  std::optional<LevelVerdict> taken;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(done_);
  }
  // A verdict for a text that has been superseded since is of no use.
  if (!taken || taken->revision < sentRevision_) return;
  latest_ = std::move(taken);
  Checked.Raise(*latest_);
}

LevelVerdictService::Status LevelVerdictService::GetStatus() const {
  if (settling_) return Status::Settling;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (pending_ || running_ || (done_ && done_->revision >= sentRevision_)) return Status::Checking;
  return Status::Idle;
}

void LevelVerdictService::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return stop_ || (!pending_ && !running_); });
}

void LevelVerdictService::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
    if (stop_) return;
    Job job = std::move(*pending_);
    pending_.reset();
    running_ = true;
    cancel_ = false;
    lock.unlock();
    LevelVerdict verdict = Judge(job);
    lock.lock();
    running_ = false;
    // A cancelled search found nothing worth showing; the newer text is on its way.
    if (!cancel_) done_ = std::move(verdict);
    wake_.notify_all();
  }
}

LevelVerdict LevelVerdictService::Judge(const Job& job) {
  // The games played here log what a game logs; none of it is the editor's.
  const engine::log::ConsoleSilence quiet;
  LevelVerdict verdict;
  verdict.revision = job.revision;
  try {
    const std::filesystem::path root = engine::DefaultContentRoot();
    engine::Registry registry;
    app::Application::RegisterComponents(registry);
    verdict.errors = app::CheckLevelText(registry, root, job.file, job.text);
    if (!verdict.errors.empty() || cancel_) return verdict;

    levels::CheckOptions options;
    options.sweepStep = options_.sweepStep;
    options.maxTrialsPerLevel = options_.maxTrials;
    options.cancel = &cancel_;
    const levels::LevelReport report = levels::CheckDraft({job.file, job.text}, options);
    verdict.searched = true;
    verdict.winnable = report.winnable;
    verdict.fewestShots = report.winnable ? report.bulletsUsed : 0;
    verdict.budget = report.info.bullets;
    verdict.ease = report.ease;
    verdict.note = report.note;
    verdict.pivotX = report.info.pivotX;
    verdict.pivotY = report.info.pivotY;
    for (const levels::Shot& shot : report.shots) verdict.shots.push_back({shot.angle, shot.releaseFrame});
    for (const levels::Flight& flight : report.flights) {
      std::vector<engine::Vec2>& path = verdict.flights.emplace_back();
      for (const levels::WorldPoint& p : flight) path.push_back({p.x, p.y});
    }
  } catch (const std::exception& e) {
    verdict.errors.push_back(job.file + ": /: " + e.what());
  }
  return verdict;
}

}  // namespace editor
