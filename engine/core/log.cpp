/*
 * Sends each text first to the captures alive on the writing thread, then to the console. Captures
 * form a linked list through outer_ with the innermost at its head. The silence count is also per
 * thread, while the console threshold belongs to the current loop.
 */
#include "engine/core/log.h"

#include "engine/core/loop.h"

#include <fmt/format.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine::log {
namespace {

// Captures take what their own thread logs (each loop's thread its own).
thread_local LogCapture* g_innermost = nullptr;
// ConsoleSilence objects alive on this thread.
thread_local int g_silenced = 0;

// The static initializer runs once even if threads race here; registering the same logger name
// with spdlog twice would throw.
spdlog::logger& Console() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_mt("tarvix");
    l->set_pattern("[%l] %v");
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

// The console's threshold, a piece of loop state.
struct ConsoleThreshold {
  Level level = Level::Message;
};

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::Message: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::err;
}

}  // namespace

void Write(Level level, std::string_view text) {
  for (LogCapture* c = g_innermost; c != nullptr; c = c->outer_) {
    c->entries_.push_back({level, std::string(text)});
  }
  // The comparison relies on Level being declared in rising severity: a Warning threshold drops
  // Message and passes Error. Passing the text as an argument to "{}" keeps braces in it from
  // being parsed as a format.
  if (g_silenced == 0 && level >= CurrentLoopLocal<ConsoleThreshold>().level) Console().log(ToSpd(level), "{}", text);
}

void WriteFormatted(Level level, fmt::string_view format, fmt::format_args args) {
  Write(level, fmt::vformat(format, args));
}

void SetConsoleLevel(Level level) { CurrentLoopLocal<ConsoleThreshold>().level = level; }

ConsoleSilence::ConsoleSilence() { ++g_silenced; }
ConsoleSilence::~ConsoleSilence() { --g_silenced; }

LogCapture::LogCapture() : outer_(g_innermost) { g_innermost = this; }

LogCapture::~LogCapture() {
  // Captures are stack objects in tests; unlink this one wherever it sits.
  for (LogCapture** p = &g_innermost; *p != nullptr; p = &(*p)->outer_) {
    // Here p addresses the link itself, so the head and an inner outer_ are rewritten alike: if B
    // is nested in A and A goes first, B's outer_ takes A's.
    if (*p == this) {
      *p = outer_;
      break;
    }
  }
}

// Matches the whole text, not a substring.
bool LogCapture::Contains(Level level, std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.level == level && e.text == text; });
}

std::vector<std::string> LogCapture::Texts(Level level) const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) {
    if (e.level == level) out.push_back(e.text);
  }
  return out;
}

}  // namespace engine::log
