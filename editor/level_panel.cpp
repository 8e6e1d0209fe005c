/*
 * Reads and changes settings of a level's LevelService component, and adds a level file to one of
 * the lists in the game's scene. Settings go through the Inspector: the field is looked up in the
 * document and the new value applied to it there. The lists are on disk instead: AddToList reads
 * the scene file, follows the LevelContainer's path to the holder node, appends an entry and
 * writes the file back, so the document's undo does not cover it.
 */
#include "editor/level_panel.h"

#include "app/application.h"
#include "editor/level_set.h"
#include "engine/platform/file_access.h"

#include <algorithm>

namespace editor {

namespace {

// A scene file is far smaller than this.
constexpr std::size_t kMaxSceneBytes = 16u << 20;

// The scene's node at `path` ("LevelSwitcher/First": root name, then child names).
Json* NodeAt(Json& scene, const std::string& path) {
  Json* list = scene.contains("objects") ? &scene["objects"] : nullptr;
  Json* node = nullptr;
  std::size_t start = 0;
  while (list != nullptr && list->is_array() && start <= path.size()) {
    // Without another slash find gives npos, and min turns that into the path's end. For
    // "LevelSwitcher/First" end is 13, then 19, where the node is returned.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    node = nullptr;
    for (Json& child : *list) {
      if (child.is_object() && child.value("name", std::string()) == name) {
        node = &child;
        break;
      }
    }
    if (node == nullptr || end == path.size()) return node;
    list = node->contains("children") ? &(*node)["children"] : nullptr;
    start = end + 1;
  }
  return nullptr;
}

// The first LevelContainer component of the scene's tree.
const Json* FindContainer(const Json& nodes) {
  if (!nodes.is_array()) return nullptr;
  for (const Json& node : nodes) {
    if (!node.is_object()) continue;
    if (const auto c = node.find("components"); c != node.end() && c->is_array()) {
      for (const Json& component : *c) {
        if (component.is_object() && component.value("type", std::string()) == "LevelContainer") return &component;
      }
    }
    // Children come after the node's own components, so a container on a parent wins over one
    // deeper down.
    if (const auto children = node.find("children"); children != node.end()) {
      if (const Json* found = FindContainer(*children)) return found;
    }
  }
  return nullptr;
}

const char* HolderField(LevelPanel::List list) {
  return list == LevelPanel::List::First ? "_firstLevelsContainer" : "_loopingLevelsContainer";
}

// The scene file's text in the form it is kept in.
std::string SceneForm(const Json& scene) { return scene.dump(1) + "\n"; }

bool ReadScene(const std::filesystem::path& file, Json& scene, std::string& error) {
  const engine::platform::FileRead read = engine::platform::ReadFile(file.string(), kMaxSceneBytes);
  if (!read.Ok()) {
    error = file.string() + ": " + read.reason;
    return false;
  }
  const std::string text(read.Text());
  try {
    scene = Json::parse(text);
  } catch (const Json::exception&) {
    error = file.string() + ": not JSON";
    return false;
  }
  // AddToList rewrites the whole file from the parsed tree, so text that does not come back byte
  // for byte would have unrelated lines changed along with the new entry. A missing final newline
  // is enough for a refusal.
  if (SceneForm(scene) != text) {
    error = file.string() + ": not in the form the editor writes (one-space indent); add the level there by hand";
    return false;
  }
  return true;
}

// The holder node of `list`, and whether `file` is among its children.
Json* Holder(Json& scene, LevelPanel::List list) {
  if (!scene.is_object() || !scene.contains("objects")) return nullptr;
  // The container's field holds a path to the holder, not the list itself. A missing link gives
  // null, which Lists takes as not listed and AddToList reports for the list it was asked for.
  const Json* container = FindContainer(scene["objects"]);
  if (container == nullptr) return nullptr;
  const auto path = container->find(HolderField(list));
  if (path == container->end() || !path->is_string()) return nullptr;
  return NodeAt(scene, path->get<std::string>());
}

bool Lists(const Json* holder, const std::string& file) {
  if (holder == nullptr || !holder->contains("children") || !(*holder)["children"].is_array()) return false;
  for (const Json& child : (*holder)["children"]) {
    if (child.is_object() && child.value("template", std::string()) == file) return true;
  }
  return false;
}

}  // namespace

const char* SettingField(LevelPanel::Setting setting) {
  switch (setting) {
    case LevelPanel::Setting::Budget: return "_bulletsForLevel";
    case LevelPanel::Setting::Grace: return "_firstDelay";
    case LevelPanel::Setting::Backdrop: return "_backgroundType";
  }
  return "";
}

LevelPanel::LevelPanel(const Inspector& inspector, std::filesystem::path contentRoot)
    : inspector_(&inspector), root_(std::move(contentRoot)) {}

std::optional<InspectorField> LevelPanel::Get(const Json& level, Setting setting) const {
  return inspector_->Find(level, "", "LevelService", SettingField(setting));
}

std::string LevelPanel::Set(LevelDocument& doc, const std::string& file, Setting setting, Json value) const {
  const std::optional<InspectorField> field = Get(doc.Level(), setting);
  if (!field) return file + ": /components: the level's root has no LevelService";
  return inspector_->Apply(doc, file, *field, std::move(value));
}

std::string LevelPanel::Step(LevelDocument& doc, const std::string& file, Setting setting, int direction) const {
  // Read from the document on each call, so repeated steps build on the current value. Whether the
  // stepped value is allowed is left to Apply.
  const std::optional<InspectorField> field = Get(doc.Level(), setting);
  if (!field) return file + ": /components: the level's root has no LevelService";
  return inspector_->Apply(doc, file, *field, Inspector::Stepped(*field, direction));
}

std::filesystem::path LevelPanel::SceneFile() const {
  return root_ / "scenes" / (std::string(app::Application::kGameScene) + ".json");
}

std::optional<LevelPanel::List> LevelPanel::ListOf(const std::string& file) const {
  LevelSet set;
  std::string error;
  // An unreadable level set gives the same answer as a file in neither list. A file in both counts
  // as First.
  if (!ReadLevelSet(root_, set, error)) return std::nullopt;
  if (std::find(set.first.begin(), set.first.end(), file) != set.first.end()) return List::First;
  if (std::find(set.looping.begin(), set.looping.end(), file) != set.looping.end()) return List::Looping;
  return std::nullopt;
}

bool LevelPanel::AddToList(const std::string& file, List list, std::string& error) {
  const std::filesystem::path relative(file);
  // Judged from the text alone, before the scene is read. A ".." anywhere is refused, which stops
  // "levels/../x.json" from leaving the folder but also rules out "levels/a..b.json".
  const bool inLevels = file.starts_with("levels/") && relative.extension() == ".json" && !relative.is_absolute() &&
                        file.find("..") == std::string::npos;
  const std::string notSaved =
      file + ": only a level saved in the content folder's levels/ can join the game's lists; save it there first";
  if (!inLevels) {
    error = notSaved;
    return false;
  }
  const std::filesystem::path sceneFile = SceneFile();
  Json scene;
  if (!ReadScene(sceneFile, scene, error)) return false;
  // Both lists are checked whichever one is asked for, so a level already in one cannot be added
  // to the other. This comes before the file test, so a listed level gets this message even when
  // its file is gone.
  for (const List other : {List::First, List::Looping}) {
    if (Lists(Holder(scene, other), file)) {
      error = file + ": already in the game's " + (other == List::First ? "first" : "looping") + " levels";
      return false;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(root_ / relative, ec)) {
    error = notSaved;
    return false;
  }
  Json* holder = Holder(scene, list);
  if (holder == nullptr) {
    error = sceneFile.string() + ": no LevelContainer with a " + HolderField(list) + " holder";
    return false;
  }
  // The entry names the level file and starts inactive. If the holder has no children yet,
  // push_back turns the new null member into an array.
  Json entry = Json::object();
  entry["template"] = file;
  entry["active"] = false;
  (*holder)["children"].push_back(std::move(entry));
  // Read before the write, as an atomic write may put a new file with other permissions in the old
  // one's place. A failure to restore them is not reported; the entry is already saved by then.
  const auto permissions = std::filesystem::status(sceneFile, ec).permissions();
  std::string why;
  if (!engine::platform::WriteFileAtomically(sceneFile.string(), SceneForm(scene), &why)) {
    error = sceneFile.string() + ": " + why;
    return false;
  }
  // The scene is content every user of the folder reads, as it was.
  if (!ec) std::filesystem::permissions(sceneFile, permissions, ec);
  return true;
}

}  // namespace editor
