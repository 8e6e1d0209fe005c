/*
 * Turns the shots of a win into stars and keeps the best result per level place or per player
 * level name. Both record classes work alike: Load parses the side file into a fresh map, and
 * Record checks its input, compares it with the held best and writes the whole map back through
 * Format. The checks in Record mirror those in Parse, so a saved record can be read again.
 */
#include "game/level/level_stars.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace Tarvix {

std::string PlayerLevelNameError(std::string_view name) {
  if (name.empty()) return "a level name is not empty";
  if (name.size() > kMaxPlayerLevelNameLength) {
    return "a level name has at most " + std::to_string(kMaxPlayerLevelNameLength) + " characters";
  }
  // ASCII ranges keep the answer independent of the locale. Leaving out the space and '#' also
  // matters to PlayerLevelStars: its lines are split at the first space, and a line starting with
  // '#' is skipped.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  if (!plain || name.front() == '-') {
    return "a level name is made of letters, digits, '-' and '_' and does not start with '-', not '" +
           std::string(name.substr(0, 60)) + "'";
  }
  return "";
}

std::int32_t StarsForWin(std::int32_t par, std::int32_t shots) {
  // With par 3, three shots or fewer give 3 stars, four give 2 and five or more give 1.
  if (par <= 0 || shots <= par) return 3;
  return shots == par + 1 ? 2 : 1;
}

BestStars::BestStars() : file_(kFileName) {}

void BestStars::Load() {
  std::map<std::int32_t, std::int32_t> read;
  file_.Load([&read](std::string_view text) { return Parse(text, read); });
  // Parse may have filled part of the map before it met a bad line, so the map is kept only when
  // the outcome is Loaded.
  best_ = file_.Outcome() == Core::LoadOutcome::Loaded ? std::move(read) : std::map<std::int32_t, std::int32_t>{};
  loaded_ = true;
}

std::int32_t BestStars::Get(std::int32_t place) const {
  const auto it = best_.find(place);
  return it != best_.end() ? it->second : 0;
}

bool BestStars::Record(std::int32_t place, std::int32_t stars) {
  if (place < 1 || place > kMaxPlace || stars < 1 || stars > 3) return false;
  // Without this, a first record would save a map lacking the entries already in the file.
  if (!loaded_) Load();
  // An equal result is no new best and causes no write.
  if (Get(place) >= stars) return false;
  best_[place] = stars;
  file_.Save(Format(best_));  // refused or failed: logged by the file; the best still shows this run
  return true;
}

std::string BestStars::Format(const std::map<std::int32_t, std::int32_t>& best) {
  std::string text = "# best stars: PLACE STARS\n";
  // The map iterates in rising key order, which Parse insists on.
  for (const auto& [place, stars] : best) text += fmt::format("{} {}\n", place, stars);
  return text;
}

std::string BestStars::Parse(std::string_view text, std::map<std::int32_t, std::int32_t>& best) {
  best.clear();
  int lineNumber = 0;
  std::int32_t last = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    std::int32_t place = 0, stars = 0;
    const char* p = line.data();
    const char* e = line.data() + line.size();
    // For "4 2" the first number stops at the space and the second must stop at the line's end, so
    // a second space or trailing text is an error.
    auto [afterPlace, placeError] = std::from_chars(p, e, place);
    if (placeError != std::errc{} || afterPlace == e || *afterPlace != ' ') return fmt::format("line {}: expected PLACE STARS", lineNumber);
    auto [afterStars, starsError] = std::from_chars(afterPlace + 1, e, stars);
    if (starsError != std::errc{} || afterStars != e) return fmt::format("line {}: expected PLACE STARS", lineNumber);
    if (place < 1 || place > kMaxPlace) return fmt::format("line {}: place {} out of 1 to {}", lineNumber, place, kMaxPlace);
    if (stars < 1 || stars > 3) return fmt::format("line {}: {} stars, expected 1 to 3", lineNumber, stars);
    // last starts at 0, below the lowest place. A repeated place fails as well: "4 2" followed by
    // "4 3" is refused.
    if (place <= last) return fmt::format("line {}: place {} after place {}", lineNumber, place, last);
    last = place;
    best[place] = stars;
  }
  return "";
}

PlayerLevelStars::PlayerLevelStars() : file_(kFileName) {}

void PlayerLevelStars::Load() {
  std::map<std::string, std::int32_t, std::less<>> read;
  file_.Load([&read](std::string_view text) { return Parse(text, read); });
  best_ = file_.Outcome() == Core::LoadOutcome::Loaded ? std::move(read) : decltype(read){};
  loaded_ = true;
}

std::int32_t PlayerLevelStars::Get(std::string_view name) const {
  // The map's transparent comparison finds a string_view without building a std::string.
  const auto it = best_.find(name);
  return it != best_.end() ? it->second : 0;
}

bool PlayerLevelStars::Record(std::string_view name, std::int32_t stars) {
  if (!PlayerLevelNameError(name).empty() || stars < 1 || stars > 3) return false;
  if (!loaded_) Load();
  if (Get(name) >= stars) return false;
  best_[std::string(name)] = stars;
  file_.Save(Format(best_));
  return true;
}

std::string PlayerLevelStars::Format(const std::map<std::string, std::int32_t, std::less<>>& best) {
  std::string text = "# best stars of your levels: NAME STARS\n";
  for (const auto& [name, stars] : best) text += fmt::format("{} {}\n", name, stars);
  return text;
}

std::string PlayerLevelStars::Parse(std::string_view text, std::map<std::string, std::int32_t, std::less<>>& best) {
  best.clear();
  int lineNumber = 0;
  std::string last;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return fmt::format("line {}: expected NAME STARS", lineNumber);
    const std::string_view name = line.substr(0, space);
    if (!PlayerLevelNameError(name).empty()) return fmt::format("line {}: not a level name", lineNumber);
    std::int32_t stars = 0;
    const char* e = line.data() + line.size();
    auto [after, error] = std::from_chars(line.data() + space + 1, e, stars);
    if (error != std::errc{} || after != e) return fmt::format("line {}: expected NAME STARS", lineNumber);
    if (stars < 1 || stars > 3) return fmt::format("line {}: {} stars, expected 1 to 3", lineNumber, stars);
    // Names compare by character code, as the map sorts them: "Zoo" comes before "castle" and
    // "level10" before "level2". An empty last marks the first entry, since no accepted name is
    // empty.
    if (!last.empty() && name <= last) return fmt::format("line {}: '{}' after '{}'", lineNumber, name, last);
    last = name;
    best[std::string(name)] = stars;
  }
  return "";
}

}  // namespace Tarvix
