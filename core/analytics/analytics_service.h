#pragma once
// Analytics: AnalyticsService starts the analytics SDK once the application
// context is composed (it is that context's start-up initialisable, bound by
// the AnalyticsInstaller); its AnalyticsBackend wraps the SDK's start-up and
// offers the two event operations.
//
// Who owns what: the container owns the AnalyticsService; the service owns its
// backend; the backend owns the worker thread of the dependency check and
// joins it when destroyed. The check's outcome lives in a small shared record
// that the worker thread, the backend and the frame's reporter all hold, so
// none of them outlives what it touches.
//
// Threads, race-free by construction: the check's completion runs on the SDK's
// worker thread and does only what the SDK allows there. It stores the
// application instance (an atomic pointer, read by App()) or, when the SDK
// reports its dependencies missing, stores the status (atomic) for the main
// thread. The log is main-thread only, so the error "Could not resolve all
// analytics dependencies: <status>" is written by the main thread, at the start
// of the first frame after the check ended (a LoopSystem polls the record), or
// by WaitForDependencyCheck. Nothing else of the game runs on that thread.
//
// Which code reports events is open: no part of the game calls LevelComplete
// or RegisterSimpleEvent yet (level completions are not reported).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace Core {

class AnalyticsApp;

class AnalyticsBackend {
 public:
  AnalyticsBackend();
  ~AnalyticsBackend();  // joins the check's thread
  AnalyticsBackend(const AnalyticsBackend&) = delete;
  AnalyticsBackend& operator=(const AnalyticsBackend&) = delete;

  // Starts the SDK's dependency check (asynchronous). Once; a second call is
  // ignored with a warning.
  void Initialize();
  // Logs "level_completed" with one parameter named `minigameName` whose value
  // is `levelNumber` as a 64-bit integer.
  void LevelComplete(std::string_view minigameName, std::int64_t levelNumber);
  // Logs an event named `eventName` without parameters.
  void RegisterSimpleEvent(std::string_view eventName);

  // The SDK's default application instance once the check reported its
  // dependencies available; null before and after a failed check.
  AnalyticsApp* App() const;
  // The check's completion has run (on its thread); its outcome is reported
  // at the start of the next frame.
  bool DependencyCheckEnded() const;
  // Waits for the check's thread and reports its outcome now (tests, shutdown).
  void WaitForDependencyCheck();

  struct CheckRecord;  // shared with the worker thread and the frame's reporter

 private:
  static constexpr std::string_view _levelCompletedEventName = "level_completed";
  std::shared_ptr<CheckRecord> _check;
  std::thread _worker;
};

}  // namespace Core

namespace engine {
class Registry;
}

namespace Analytics {

class AnalyticsService {
 public:
  // Creates the backend, stores it and runs its Initialize. The container
  // calls it once after composing its context.
  void Initialize();
  // Null until Initialize.
  Core::AnalyticsBackend* Backend() const { return _backend.get(); }

 private:
  std::unique_ptr<Core::AnalyticsBackend> _backend;
};

// Names AnalyticsService as what the project's AnalyticsInstaller binds (and
// runs as the context's start-up initialisable).
void UseAnalyticsService();

}  // namespace Analytics
