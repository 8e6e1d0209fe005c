/*
 * Reads the scene's two level holders into a LevelSet and converts between a file and its place.
 * The places run through first and on into looping without a gap, and PlaceOf searches by way of
 * FileAt, so the two cannot disagree on the numbering.
 */
#include "editor/level_set.h"

#include "editor/level_form.h"
#include "engine/platform/file_access.h"

namespace editor {

// With 10 first levels, place 10 is first[9] and place 11 is looping[0].
std::string LevelSet::FileAt(int place) const {
  if (place < 1 || place > Count()) return {};
  const auto index = static_cast<std::size_t>(place - 1);
  return index < first.size() ? first[index] : looping[index - first.size()];
}

// A file listed twice gives its lowest place.
int LevelSet::PlaceOf(const std::string& file) const {
  for (int place = 1; place <= Count(); ++place) {
    if (FileAt(place) == file) return place;
  }
  return 0;
}

bool ReadLevelSet(const std::filesystem::path& contentRoot, LevelSet& set, std::string& error) {
  // Cleared before anything can fail; after a false return the set may be empty or partly filled.
  set = {};
  const std::filesystem::path path = contentRoot / kGameSceneFile;
  const engine::platform::FileRead read = engine::platform::ReadFile(path.string(), 16u << 20);
  if (!read.Ok()) {
    error = path.generic_string() + ": " + read.reason;
    return false;
  }
  Json scene;
  if (!ReadLevelForm(std::string(read.Text()), scene, error)) {
    error = path.generic_string() + ": " + error;
    return false;
  }
  bool found = false;
  try {
    for (const Json& object : scene.at("objects")) {
      if (!object.is_object() || object.value("name", "") != "LevelSwitcher") continue;
      for (const Json& holder : object.value("children", Json::array())) {
        const std::string name = holder.value("name", "");
        if (name != "First" && name != "Looping") continue;
        found = true;
        auto& files = name == "First" ? set.first : set.looping;
        for (const Json& level : holder.value("children", Json::array())) {
          // An entry without a template still takes a slot as an empty string, so the places after
          // it do not shift.
          files.push_back(level.is_object() ? level.value("template", "") : std::string());
        }
      }
    }
  } catch (const Json::exception& e) {
    error = path.generic_string() + ": " + e.what();
    return false;
  }
  if (!found) {
    error = path.generic_string() + ": no LevelSwitcher with First and Looping level holders";
    return false;
  }
  return true;
}

}  // namespace editor
