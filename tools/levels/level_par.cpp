// Writing a level's par into its file: a small text edit of the
// LevelService's component object, so that the rest of a hand-written file
// (its layout, its comments of field order) stays as its author left it.

#include "tools/levels/level_checker.h"

#include "engine/platform/file_access.h"

#include <fmt/format.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <system_error>

namespace levels {

namespace {

// The index of the brace that closes the object opening at `open`, or npos.
std::size_t MatchingBrace(const std::string& text, std::size_t open) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

bool WriteLevelPar(const std::filesystem::path& path, int par, std::string& error) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path.string() + ": cannot be read";
      return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  std::smatch type;
  if (!std::regex_search(text, type, std::regex(R"re("type"\s*:\s*"LevelService")re"))) {
    error = path.string() + ": no LevelService component";
    return false;
  }
  const std::size_t at = static_cast<std::size_t>(type.position(0));
  const std::size_t open = text.rfind('{', at);
  const std::size_t close = open == std::string::npos ? std::string::npos : MatchingBrace(text, open);
  if (close == std::string::npos) {
    error = path.string() + ": the LevelService component is not a closed object";
    return false;
  }
  std::string component = text.substr(open, close + 1 - open);
  const std::regex existing(R"re("_par"\s*:\s*-?\d+)re");
  if (std::regex_search(component, existing)) {
    component = std::regex_replace(component, existing, fmt::format("\"_par\": {}", par),
                                   std::regex_constants::format_first_only);
  } else {
    // After the last field, on a line of its own when the fields stand one a line.
    const std::size_t last = component.find_last_not_of(" \t\r\n", component.size() - 2);
    const std::size_t lineStart = component.rfind('\n', last);
    std::string separator = ", ";
    if (lineStart != std::string::npos) {
      const std::size_t indentEnd = component.find_first_not_of(" \t", lineStart + 1);
      separator = ",\n" + component.substr(lineStart + 1, indentEnd - lineStart - 1);
    }
    component.insert(last + 1, fmt::format("{}\"_par\": {}", separator, par));
  }
  text.replace(open, close + 1 - open, component);
  // The atomic write makes a private file (as saves are); a level file keeps
  // the permissions it had, as content every user of the checkout reads.
  std::error_code ec;
  const std::filesystem::perms perms = std::filesystem::status(path, ec).permissions();
  if (!engine::platform::WriteFileAtomically(path.string(), text, &error)) {
    error = path.string() + ": " + error;
    return false;
  }
  if (!ec) std::filesystem::permissions(path, perms, ec);
  if (ec) {
    error = path.string() + ": cannot keep its permissions: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace levels
