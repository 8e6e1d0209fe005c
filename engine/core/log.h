#pragma once
// The engine's log: three levels (message, warning, error) over spdlog.
//
// Everything the game reports goes through these functions, so a test can
// install a LogCapture and assert the exact text a player-facing system wrote.
// Formatting uses fmt's compile-time checked format strings; the formatting
// itself runs in log.cpp, so a file that logs includes only fmt's core API
// (a file that formats on its own includes <fmt/format.h> itself).

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Message, Warning, Error };

void Write(Level level, std::string_view text);

inline void Message(std::string_view text) { Write(Level::Message, text); }
inline void Warning(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

// Formats `format` with `args` and writes the text.
void WriteFormatted(Level level, fmt::string_view format, fmt::format_args args);

template <class... Args>
void Message(fmt::format_string<Args...> format, Args&&... args) {
  WriteFormatted(Level::Message, format, fmt::make_format_args(args...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
  WriteFormatted(Level::Warning, format, fmt::make_format_args(args...));
}
template <class... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
  WriteFormatted(Level::Error, format, fmt::make_format_args(args...));
}

// Hides messages below `level` from the console (captures still see them).
// The threshold is its loop's, like the rest of a game's state: set with a
// loop current it holds for what that loop's game writes; set on a thread
// with none current it is the thread's own and the level every loop the
// thread then makes starts with (engine/core/loop.h).
void SetConsoleLevel(Level level);

// While one lives, what its thread writes stays off the console (captures
// still see it): the games a background check plays on a worker thread log
// what a game logs, none of which is the user's news. Nests.
class ConsoleSilence {
 public:
  ConsoleSilence();
  ~ConsoleSilence();
  ConsoleSilence(const ConsoleSilence&) = delete;
  ConsoleSilence& operator=(const ConsoleSilence&) = delete;
};

struct Entry {
  Level level;
  std::string text;
  bool operator==(const Entry&) const = default;
};

// Records every entry written while it lives. Captures nest: each one sees
// what its own thread wrote during its lifetime.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Entry>& Entries() const { return entries_; }
  bool Contains(Level level, std::string_view text) const;
  // Entries of one level, in the order written.
  std::vector<std::string> Texts(Level level) const;
  void Clear() { entries_.clear(); }

 private:
  friend void Write(Level, std::string_view);
  std::vector<Entry> entries_;
  LogCapture* outer_;
};

}  // namespace engine::log
