#pragma once
// The analytics SDK as the game sees it. The real SDK is not on this platform,
// so this is a stand-in of our own with the operations the analytics service
// relies on:
//   - a dependency check with a status, run asynchronously: the completion is
//     called on a worker thread, as the real SDK's task system does;
//   - the SDK's default application instance;
//   - logging an event with no parameter or with one 64-bit integer
//     parameter: each event is appended as one JSON line to
//     <data folder>/analytics.jsonl, e.g.
//     {"event":"level_completed","params":{"Tarvix":12}}
//
// Threads: CheckAndFixDependenciesAsync is the only call that involves
// another thread; the configured status is atomic, as tests may set it while
// an earlier check still runs.
// Everything else (events, the file) is main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace Core {

// What the dependency check reports. Available is the only good outcome.
enum class DependencyStatus : std::int32_t {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavailableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdateRequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7,
};

std::string_view ToString(DependencyStatus status);

// The SDK's default application instance: there is one per process.
class AnalyticsApp {
 public:
  static AnalyticsApp& DefaultInstance();
  AnalyticsApp(const AnalyticsApp&) = delete;
  AnalyticsApp& operator=(const AnalyticsApp&) = delete;

 private:
  AnalyticsApp() = default;
};

namespace AnalyticsSdk {

// Starts the check on a new thread and returns it; `done` runs on that thread
// with the status. The caller joins the thread.
std::thread CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);

// The stand-in's control: what later checks report (Available by default).
void SetDependencyStatus(DependencyStatus status);

// Appends {"event":name} or {"event":name,"params":{parameter:value}} as one
// line to EventsFile(). A file that cannot be written is logged as a warning
// and the event is dropped; the game goes on.
void LogEvent(std::string_view name);
void LogEvent(std::string_view name, std::string_view parameter, std::int64_t value);

// <data folder>/analytics.jsonl
std::string EventsFile();

}  // namespace AnalyticsSdk
}  // namespace Core
