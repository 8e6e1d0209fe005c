/*
 * Keeps the player's levels as JSON files in one folder and decides whether a level's text may
 * enter the game. Import and load both go through CheckPlayerLevel, which runs the cheap tests
 * first (name, size, nesting), then walks the parsed JSON for what a file from outside may name,
 * and only then has the template library build it. Import writes to the store after that check,
 * and only when the name is free; export copies the stored text out. Failures come back as
 * messages, except that LoadPlayerLevel throws them. The store caches nothing, so a file changed
 * on disk is seen at the next read.
 */
#include "game/sharing/player_levels.h"

#include "engine/data/loader.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_access.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "game/level/level_service.h"
#include "game/sharing/level_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace Tarvix {

namespace {

using Json = nlohmann::json;

// Part of a library key, not of a path on disk: ReloadText is handed the text itself. Nested
// templates must start with "prefabs/", so none that passes OutsideFileCheck can name a player
// level.
constexpr std::string_view kKeyFolder = "player-levels/";

std::string Pointer(const std::string& parent, const std::string& key) { return engine::JsonPointerTo(parent, key); }

// The deepest nesting of arrays and objects in `text`, counted without
// parsing it, so that a file built to exhaust a parser's stack is refused
// before any parser sees it.
int NestingDepth(std::string_view text) {
  // For {"a":["[["]} the '{' makes 1 and the '[' makes 2; the brackets inside the string are
  // skipped, so the answer is 2. Closing brackets are not matched to their kind, as malformed text
  // is the parser's to refuse.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      // A backslash shields just the one character after it, so an escaped quote does not end the
      // string and brackets behind it stay uncounted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Compares whole path components, not characters: "/game/content-old/a.json" is not inside
// "/game/content", though a plain prefix test would say so. Links and ".." are not resolved here,
// so both paths must come in canonical form.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// The rules of a file from outside, on its JSON before the loader builds it.
class OutsideFileCheck {
 public:
  // The root is resolved once, since Template compares it with paths whose links are already
  // followed; an unresolved root reached through a link would make the game's own templates look
  // outside. `errors` is held by reference and must outlive the check.
  OutsideFileCheck(std::string shownAs, std::filesystem::path contentRoot, std::vector<std::string>& errors)
      : shownAs_(std::move(shownAs)), contentRoot_(std::move(contentRoot)), errors_(errors) {
    std::error_code ec;
    canonicalRoot_ = std::filesystem::weakly_canonical(contentRoot_, ec);
    if (ec) canonicalRoot_ = contentRoot_.lexically_normal();
  }

  // Walks a node, its components and its child nodes, carrying the JSON pointer along for
  // messages. The recursion goes as deep as the JSON does, so the nesting bound in
  // CheckPlayerLevel has to come first.
  void Node(const Json& node, const std::string& pointer) {
    if (!node.is_object()) return;  // the loader names what was expected
    if (auto it = node.find("template"); it != node.end()) Template(*it, Pointer(pointer, "template"));
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
      for (std::size_t i = 0; i < it->size(); ++i) Component((*it)[i], Pointer(pointer, "components") + "/" + std::to_string(i));
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array()) {
      for (std::size_t i = 0; i < it->size(); ++i) Node((*it)[i], Pointer(pointer, "children") + "/" + std::to_string(i));
    }
  }

 private:
  // Records the error and lets the walk go on, so one pass can report several. The root node's
  // pointer is the empty string, shown as "/".
  void Fail(const std::string& pointer, const std::string& detail) {
    errors_.push_back(shownAs_ + ": " + (pointer.empty() ? "/" : pointer) + ": " + detail);
  }

  // A type off the list ends the look at this component with that single error, while its siblings
  // are still checked. A listed one goes on to have the templates named in its fields checked.
  void Component(const Json& component, const std::string& pointer) {
    if (!component.is_object()) return;
    const auto type = component.find("type");
    if (type != component.end() && type->is_string()) {
      const std::string& name = type->get_ref<const std::string&>();
      const auto& allowed = LevelComponentTypes();
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        Fail(Pointer(pointer, "type"), "a component levels are built from, not '" + Short(name) + "'");
        return;
      }
      if (name == "SpriteRenderer") Sprite(component, pointer);
    }
    // Field values that name other template files: {"template": ...} anywhere inside.
    References(component, pointer);
  }

  // Fields may hold objects and arrays of any shape, so the search is by key rather than by
  // component type: {"waves":[{"template":"prefabs/a.json"}]} is found at "/waves/0/template"
  // below the component.
  void References(const Json& value, const std::string& pointer) {
    if (value.is_object()) {
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "template") {
          Template(it.value(), Pointer(pointer, it.key()));
        } else {
          References(it.value(), Pointer(pointer, it.key()));
        }
      }
    } else if (value.is_array()) {
      for (std::size_t i = 0; i < value.size(); ++i) References(value[i], pointer + "/" + std::to_string(i));
    }
  }

  void Template(const Json& value, const std::string& pointer) {
    if (!value.is_string()) return;  // the loader names what was expected
    const std::string& raw = value.get_ref<const std::string&>();
    const std::filesystem::path path(raw);
    bool climbs = false;
    // Compared as a whole part, so "prefabs/../a.json" climbs but "prefabs/a..b.json" does not.
    for (const auto& part : path) climbs = climbs || part == "..";
    // These tests on the text come before the path is joined to the content root, because joining
    // an absolute path would drop the root altogether. A backslash separates folders on some
    // systems, and a zero byte would end the name early in calls that take C strings.
    if (raw.empty() || path.is_absolute() || raw.front() == '/' || raw.find('\\') != std::string::npos ||
        raw.find('\0') != std::string::npos || climbs || !raw.starts_with("prefabs/") || !raw.ends_with(".json")) {
      Fail(pointer, "one of the game's templates (\"prefabs/NAME.json\"), not '" + Short(raw) + "'");
      return;
    }
    // A link under prefabs/ may lead anywhere: follow it and look where it lands.
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, so a missing template is not
    // reported here as leading out of the folder.
    const std::filesystem::path real = std::filesystem::weakly_canonical(contentRoot_ / path, ec);
    if (ec || !Inside(real, canonicalRoot_)) {
      Fail(pointer, "a template inside the content folder, but '" + Short(raw) + "' leads out of it");
    }
  }

  void Sprite(const Json& component, const std::string& pointer) {
    const auto sprite = component.find("sprite");
    if (sprite == component.end() || !sprite->is_string()) return;
    const std::string& name = sprite->get_ref<const std::string&>();
    // Sheets are loaded on first need; with an empty library each sprite name would be refused.
    if (engine::SpriteLibrary::Names().empty()) engine::SpriteLibrary::LoadDefaultSheets();
    if (engine::SpriteLibrary::Find(name) == nullptr) {
      Fail(Pointer(pointer, "sprite"), "a sprite of the game's sprite sheets, not '" + Short(name) + "'");
    }
  }

  // Keeps a long value from the file out of the message: 60 characters stay as they are, 61 or
  // more become the first 57 and "...", 60 again.
  static std::string Short(const std::string& text) { return text.size() > 60 ? text.substr(0, 57) + "..." : text; }

  std::string shownAs_;
  std::filesystem::path contentRoot_;
  std::filesystem::path canonicalRoot_;
  std::vector<std::string>& errors_;
};

}  // namespace

// The list is exact and case-sensitive, and OutsideFileCheck refuses a component type missing from
// it. Adding a name lets files from outside build that component, so weigh what its fields can do
// first.
const std::vector<std::string>& LevelComponentTypes() {
  static const std::vector<std::string> types = {
      // The level's own services and points.
      "LevelService", "LevelNotes", "CharacterService", "CharacterPoint", "HittableAudioFacade", "ObstacleService",
      "HostageService", "HostagePoint", "EnemiesService", "EnemyPoint", "MovingPoint",
      // Walls, shelves and what a designer draws them with.
      "BoxCollider2D", "CircleCollider2D", "CapsuleCollider2D", "PolygonCollider2D", "Rigidbody2D", "HingeJoint2D",
      "SpriteRenderer", "LineRenderer"};
  return types;
}

PlayerLevelStore::PlayerLevelStore() : PlayerLevelStore(engine::platform::DataFolder()) {}

PlayerLevelStore::PlayerLevelStore(const std::string& dataFolder)
    : folder_(dataFolder + "/" + kPlayerLevelsFolder) {}

// Joins text without checking it: with the data folder "/data", "castle" gives
// "/data/levels/castle.json". Read and Write check the name before they come here; other callers
// must do so too.
std::string PlayerLevelStore::PathOf(std::string_view name) const { return folder_ + "/" + std::string(name) + ".json"; }

bool PlayerLevelStore::FolderIsSafe(std::string& error) const {
  if (engine::platform::DataFolderInMemory()) return true;
  struct stat info {};
  // lstat looks at the entry itself, so a link in the folder's place is refused even when it leads
  // to a folder.
  if (::lstat(folder_.c_str(), &info) != 0) {
    // A folder not made yet is no error: Write makes it, and Read then finds no file.
    if (errno == ENOENT) return true;
    error = folder_ + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = folder_ + ": " + engine::platform::FileKindName(info.st_mode) + ", not a folder";
    return false;
  }
  return true;
}

// An unusable or missing folder gives an empty list, not an error. The limit counts accepted names
// in the order the folder yields them; sorting comes after.
std::vector<std::string> PlayerLevelStore::List() const {
  std::vector<std::string> names;
  std::string error;
  if (!FolderIsSafe(error)) return names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder_, ec);
       !ec && it != std::filesystem::directory_iterator() && names.size() < kMaxListedPlayerLevels; it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    // is_regular_file follows links, so is_symlink is asked as well to pass over a link to a
    // regular file.
    if (path.extension() != ".json" || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string stem = path.stem().string();
    if (PlayerLevelNameError(stem).empty()) names.push_back(stem);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Answers by List's rules, so a link or a file past the listing limit counts as not there.
bool PlayerLevelStore::Contains(std::string_view name) const {
  if (!PlayerLevelNameError(name).empty()) return false;
  const auto names = List();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// `text` is assigned only on success; on failure it keeps what the caller had in it.
bool PlayerLevelStore::Read(std::string_view name, std::string& text, std::string& error) const {
  if (std::string why = PlayerLevelNameError(name); !why.empty()) {
    error = why;
    return false;
  }
  if (!FolderIsSafe(error)) return false;
  const engine::platform::FileRead read = engine::platform::ReadFile(PathOf(name), kMaxPlayerLevelBytes);
  if (read.Missing()) {
    error = std::string(name) + ": no such level in " + folder_;
    return false;
  }
  if (!read.Ok()) {
    error = PathOf(name) + ": " + read.reason;
    return false;
  }
  text.assign(read.Text());
  return true;
}

bool PlayerLevelStore::Write(std::string_view name, std::string_view text, std::string& error) const {
  if (std::string why = PlayerLevelNameError(name); !why.empty()) {
    error = why;
    return false;
  }
  if (text.size() > kMaxPlayerLevelBytes) {
    error = std::string(name) + ": a level of at most " + std::to_string(kMaxPlayerLevelBytes / 1024) + " KiB";
    return false;
  }
  // The folder is looked at before it is made, because create_directories is content with a link
  // that leads to a folder.
  if (!FolderIsSafe(error) || !MakeDataFolder(folder_, error)) return false;
  std::string why;
  if (!engine::platform::WriteFileAtomically(PathOf(name), text, &why)) {
    error = PathOf(name) + ": " + why;
    return false;
  }
  return true;
}

// Makes missing parents too; a folder already there leaves `ec` clear and counts as success.
bool MakeDataFolder(const std::string& folder, std::string& error) {
  if (engine::platform::DataFolderInMemory()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder + ": cannot make the folder: " + ec.message();
    return false;
  }
  return true;
}

std::string PlayerLevelKey(std::string_view name) { return std::string(kKeyFolder) + std::string(name) + ".json"; }

// The name, size, nesting and parse tests each stop at their first error, since the later steps
// rely on them. The two rule checks after them may add several errors each.
std::vector<std::string> CheckPlayerLevel(engine::TemplateLibrary& library, std::string_view name,
                                          std::string_view text, std::string_view shownAs) {
  std::vector<std::string> errors;
  const std::string shown(shownAs);
  if (std::string why = PlayerLevelNameError(name); !why.empty()) {
    errors.push_back(shown + ": /: " + why);
    return errors;
  }
  if (text.size() > kMaxPlayerLevelBytes) {
    errors.push_back(shown + ": /: a level of at most " + std::to_string(kMaxPlayerLevelBytes / 1024) + " KiB, not " +
                     std::to_string(text.size() / 1024) + " KiB");
    return errors;
  }
  if (NestingDepth(text) > kMaxPlayerLevelDepth) {
    errors.push_back(shown + ": /: arrays and objects nested at most " + std::to_string(kMaxPlayerLevelDepth) +
                     " deep");
    return errors;
  }
  // With exceptions turned off, malformed text yields a discarded value, reported below like a
  // root that is not an object.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    errors.push_back(shown + ": /: a level: one JSON object");
    return errors;
  }
  OutsideFileCheck(shown, library.ContentRoot(), errors).Node(json, "");
  if (!errors.empty()) return errors;  // nothing the file names outside is ever loaded

  // Then the rules of every level, with the file named as the player knows it.
  const std::string key = PlayerLevelKey(name);
  const std::string prefix = key + ": ";
  std::vector<std::string> found;
  try {
    // ReloadText builds the template before the level rules are applied, so a level that fails
    // those rules has still been loaded under its key. Callers go by the returned errors, not by
    // what the library holds.
    CheckLevelRules(library.ReloadText(key, text), key, found);
  } catch (const engine::ContentError& e) {
    // Taken as it stands; other exceptions carry no file name, so they get the key's prefix and
    // are renamed below alike.
    found.push_back(e.what());
  } catch (const std::exception& e) {
    found.push_back(prefix + "/: " + e.what());
  }
  for (std::string& error : found) {
    // Swaps the library key for the player's file name: for a file shown as "castle.json",
    // "player-levels/castle.json: /children/0: x" becomes "castle.json: /children/0: x". Messages
    // that start otherwise, such as those about a nested template, keep their own file name.
    errors.push_back(error.starts_with(prefix) ? shown + ": " + error.substr(prefix.size()) : std::move(error));
  }
  return errors;
}

// The base class is initialised before the members, so front() is copied while `errors` is still
// whole and the move comes after.
PlayerLevelError::PlayerLevelError(std::vector<std::string> errors)
    : std::runtime_error(errors.empty() ? std::string("a bad level") : errors.front()), errors_(std::move(errors)) {}

LevelService& LoadPlayerLevel(engine::TemplateLibrary& library, std::string_view name, std::string_view text,
                              std::string_view shownAs) {
  std::vector<std::string> errors = CheckPlayerLevel(library, name, text, shownAs);
  if (!errors.empty()) throw PlayerLevelError(std::move(errors));
  // Counts on the check just above having loaded the template under this same key and on the level
  // having a LevelService. The reference points into `library`, so it is good only while that load
  // stays there.
  return *library.Find(PlayerLevelKey(name))->GetComponent<LevelService>();
}

ImportedLevel ImportPlayerLevel(engine::TemplateLibrary& library, const PlayerLevelStore& store,
                                const std::string& path) {
  ImportedLevel result;
  const std::filesystem::path file(path);
  // "castle.json" and "castle" both give "castle". Another extension stays in the name, so
  // "castle.txt" is refused for its dot.
  result.name = file.extension() == ".json" ? file.stem().string() : file.filename().string();
  if (std::string why = PlayerLevelNameError(result.name); !why.empty()) {
    result.errors.push_back(path + ": the file's name names the level: " + why);
    return result;
  }
  // The player named this file: a link to it is followed, but it is still
  // read only if it is a regular file within the bound.
  const engine::platform::FileRead read =
      engine::platform::ReadFile(path, kMaxPlayerLevelBytes, engine::platform::Links::Follow);
  if (read.fault == engine::platform::FileFault::TooLarge) {
    result.errors.push_back(path + ": a level of at most " + std::to_string(kMaxPlayerLevelBytes / 1024) + " KiB");
    return result;
  }
  if (!read.Ok()) {
    result.errors.push_back(path + ": " + (read.Missing() ? std::string("no such file") : read.reason));
    return result;
  }
  const std::string_view text = read.Text();
  result.errors = CheckPlayerLevel(library, result.name, text, path);
  if (!result.errors.empty()) return result;
  // Looked up only after the level has passed, so a bad file is reported for its own errors before
  // any clash of names.
  const engine::platform::FileRead existing =
      engine::platform::ReadFile(store.PathOf(result.name), kMaxPlayerLevelBytes + 1);
  if (existing.Ok()) {
    // Equal bytes fall through to an empty error list: importing the same file twice succeeds and
    // writes nothing.
    if (existing.Text() != text) {
      result.errors.push_back(path + ": your levels already hold a level named '" + result.name +
                              "'; give the file another name to import it beside that one");
    }
    return result;
  }
  std::string error;
  if (!existing.Missing()) {
    // There but unreadable: never written over.
    result.errors.push_back(store.PathOf(result.name) + ": " + existing.reason + "; it is left as it is");
  } else if (!store.Write(result.name, text, error)) {
    result.errors.push_back(error);
  }
  return result;
}

// Copies the stored bytes under Read's name and size rules, without running CheckPlayerLevel; the
// check is made when the file is imported.
bool ExportPlayerLevel(const PlayerLevelStore& store, std::string_view name, const std::string& path,
                       std::string& error) {
  std::string text;
  if (!store.Read(name, text, error)) return false;
  std::string why;
  if (!engine::platform::WriteFileAtomically(path, text, &why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace Tarvix
