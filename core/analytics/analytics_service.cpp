/*
 * Starts the dependency check on a worker thread and brings its outcome back to the main thread,
 * where it may be logged. The service creates the backend, the backend creates a shared record,
 * the worker fills it, and a loop system or WaitForDependencyCheck reports it. The done flag
 * orders the hand-over: the worker sets it last, and the reader tests it before reading the
 * status.
 */
#include "core/analytics/analytics_service.h"

#include "core/analytics/analytics_sdk.h"
#include "core/install/project_installers.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace Core {

struct AnalyticsBackend::CheckRecord {
  // Written by the worker thread, read by the main thread.
  std::atomic<AnalyticsApp*> app{nullptr};
  std::atomic<bool> done{false};
  std::atomic<std::int32_t> status{static_cast<std::int32_t>(DependencyStatus::Available)};
  // Main thread only.
  bool reported = false;

  // Main thread: writes the failure to the log once, after the check ended.
  void Report() {
    // The acquire load pairs with the worker's release store to done, so the relaxed read of
    // status below sees the final value. The reported flag keeps the frame's reporter and
    // WaitForDependencyCheck from logging the same failure twice.
    if (reported || !done.load(std::memory_order_acquire)) return;
    reported = true;
    const auto s = static_cast<DependencyStatus>(status.load(std::memory_order_relaxed));
    if (s != DependencyStatus::Available) {
      engine::log::Error("Could not resolve all analytics dependencies: {}", ToString(s));
    }
  }
};

namespace {

// Reports finished checks at the start of each frame, on the main thread.
class AnalyticsCheckReporter final : public engine::LoopSystem {
 public:
  void Watch(std::shared_ptr<AnalyticsBackend::CheckRecord> record) { pending_.push_back(std::move(record)); }
  void BeginFrame() override {
    for (const auto& record : pending_) record->Report();
    // Records whose check is still running stay in the list and are polled again next frame.
    std::erase_if(pending_, [](const auto& record) { return record->reported; });
  }

 private:
  std::vector<std::shared_ptr<AnalyticsBackend::CheckRecord>> pending_;
};

}  // namespace

AnalyticsBackend::AnalyticsBackend() = default;

AnalyticsBackend::~AnalyticsBackend() {
  // Destroying a std::thread that is still joinable ends the process, so the destructor may block
  // here until the check finishes.
  if (_worker.joinable()) _worker.join();
}

void AnalyticsBackend::Initialize() {
  // _check is never reset, so a second start is refused even after the first check ended.
  // Assigning a new thread to a joinable _worker would terminate the process.
  if (_check) {
    engine::log::Warning("AnalyticsBackend: already initialised; the second start is ignored");
    return;
  }
  _check = std::make_shared<CheckRecord>();
  // With no current loop nothing polls the record, and a failure is logged only through
  // WaitForDependencyCheck.
  if (engine::Loop* loop = engine::Loop::Current()) loop->System<AnalyticsCheckReporter>().Watch(_check);
  // The completion runs on the SDK's thread: it only stores, never logs.
  _worker = AnalyticsSdk::CheckAndFixDependenciesAsync([record = _check](DependencyStatus status) {
    if (status == DependencyStatus::Available) {
      // Stored before done, so once DependencyCheckEnded returns true after a successful check,
      // App is not null.
      record->app.store(&AnalyticsApp::DefaultInstance(), std::memory_order_release);
    }
    record->status.store(static_cast<std::int32_t>(status), std::memory_order_relaxed);
    record->done.store(true, std::memory_order_release);
  });
}

void AnalyticsBackend::LevelComplete(std::string_view minigameName, std::int64_t levelNumber) {
  AnalyticsSdk::LogEvent(_levelCompletedEventName, minigameName, levelNumber);
}

void AnalyticsBackend::RegisterSimpleEvent(std::string_view eventName) { AnalyticsSdk::LogEvent(eventName); }

AnalyticsApp* AnalyticsBackend::App() const {
  return _check ? _check->app.load(std::memory_order_acquire) : nullptr;
}

bool AnalyticsBackend::DependencyCheckEnded() const {
  return _check && _check->done.load(std::memory_order_acquire);
}

void AnalyticsBackend::WaitForDependencyCheck() {
  // Joining first guarantees that done is set, so Report does not return early. A repeated call
  // skips the join and logs nothing more.
  if (_worker.joinable()) _worker.join();
  if (_check) _check->Report();
}

}  // namespace Core

namespace Analytics {

void AnalyticsService::Initialize() {
  _backend = std::make_unique<Core::AnalyticsBackend>();
  _backend->Initialize();
}

void UseAnalyticsService() { Core::AnalyticsInstaller::UseService<AnalyticsService>(); }

}  // namespace Analytics
