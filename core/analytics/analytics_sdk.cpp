#include "core/analytics/analytics_sdk.h"

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_access.h"

#include <nlohmann/json.hpp>

#include <atomic>

namespace Core {
namespace {

std::atomic<std::int32_t> g_status{static_cast<std::int32_t>(DependencyStatus::Available)};

void Append(const nlohmann::json& event) {
  const std::string file = AnalyticsSdk::EventsFile();
  // Invalid UTF-8 in a name is replaced rather than thrown: an event is never
  // worth a crash. The file is the player's data folder's: a FIFO or a link
  // planted there is refused, never waited on or written through.
  const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  std::string why;
  if (!engine::platform::AppendToFile(file, line, &why)) {
    engine::log::Warning("Analytics: cannot append to {} ({}); the event is dropped", file, why);
  }
}

}  // namespace

std::string_view ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

AnalyticsApp& AnalyticsApp::DefaultInstance() {
  static AnalyticsApp app;  // thread-safe initialisation: the check's thread may be first
  return app;
}

namespace AnalyticsSdk {

std::thread CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  const auto status = static_cast<DependencyStatus>(g_status.load());
  return std::thread([status, done = std::move(done)] { done(status); });
}

void SetDependencyStatus(DependencyStatus status) { g_status.store(static_cast<std::int32_t>(status)); }

void LogEvent(std::string_view name) { Append({{"event", name}}); }

void LogEvent(std::string_view name, std::string_view parameter, std::int64_t value) {
  nlohmann::json params = nlohmann::json::object();
  params[std::string(parameter)] = value;
  Append({{"event", name}, {"params", std::move(params)}});
}

std::string EventsFile() { return engine::platform::DataFolder() + "/analytics.jsonl"; }

}  // namespace AnalyticsSdk
}  // namespace Core
