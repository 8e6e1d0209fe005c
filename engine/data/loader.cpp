/*
 * Turns JSON content files into trees of objects and keeps loaded templates for reuse. A load
 * normalises the path, reads and parses the text, then builds nodes depth first, filling component
 * fields through the registry. References to objects of the same file are put aside until the
 * whole file is built. A nested or referenced template goes back through the library, whose stack
 * of files being loaded reveals cycles. Scene roots stay inactive until the loaded scene is
 * activated, and content errors carry the file and the JSON pointer of the fault.
 */
#include "engine/data/loader.h"

#include "engine/core/loop.h"
#include "engine/data/instantiate.h"
#include "engine/data/registry.h"
#include "engine/inject/installer.h"
#include "engine/platform/file_access.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace engine {

// Appends one key to a JSON pointer, escaping the two characters that have a meaning there: key
// "a/b~c" under "/x" gives "/x/a~1b~0c". Working character by character keeps the '~' of one
// escape from being escaped again.
std::string JsonPointerTo(const std::string& pointer, std::string_view key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return pointer + "/" + escaped;
}

using Json = nlohmann::json;

namespace {

// A function-local static exists from its first use, so the setting can be written or read during
// static initialisation too.
std::filesystem::path& ContentRootSetting() {
  static std::filesystem::path root;
  return root;
}

// What a number without a declared range may be; what a position or scale may be.
constexpr NumberRange kAnyNumber{-kNumberLimit, kNumberLimit, false};
constexpr NumberRange kInWorld{-kWorldBound, kWorldBound, false};

// How deep objects nest, counting the levels of nested template files too, and
// how many template files may be loading inside each other at once. Far above
// any authored tree (the game scene's deepest object is about 15 levels down),
// and low enough that every walk of a loaded tree stays shallow on the stack.
constexpr int kMaxTreeDepth = 128;
constexpr std::size_t kMaxTemplateDepth = 16;

// The pointer to a whole document is the empty string, which would leave a gap between the colons
// of an error message.
std::string DisplayPointer(const std::string& pointer) { return pointer.empty() ? "/" : pointer; }

std::string Key(const std::string& pointer, std::string_view key) { return JsonPointerTo(pointer, key); }
std::string Index(const std::string& pointer, std::size_t i) { return pointer + "/" + std::to_string(i); }

// "string \"fast\"", "number 3", "an object", ... for "found" clauses.
std::string Describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean ") + (j.get<bool>() ? "true" : "false");
    case Json::value_t::string: {
      std::string s = j.get<std::string>();
      // A longer string is cut to 37 characters plus the dots, so at most 40 are shown.
      if (s.size() > 40) s = s.substr(0, 37) + "...";
      return "string \"" + s + "\"";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number " + j.dump();
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array of " + std::to_string(j.size());
    default:
      return "an unreadable value";
  }
}

// A content-relative file path in its one canonical spelling, or an error text.
bool NormalisePath(std::string_view raw, std::string& out, std::string& error) {
  if (raw.empty()) {
    error = "the file path is empty";
    return false;
  }
  // Backslashes are refused instead of converted, so a path has one spelling on every platform. A
  // zero character would end the path early wherever it is passed on as a C string.
  if (raw.find('\\') != std::string_view::npos || raw.find('\0') != std::string_view::npos) {
    error = "file path '" + std::string(raw) + "' must use '/' separators";
    return false;
  }
  const std::filesystem::path p(raw);
  // The separate test for a leading '/' matters on Windows, where a path without a drive name does
  // not count as absolute.
  if (p.is_absolute() || raw.front() == '/') {
    error = "file path '" + std::string(raw) + "' must be relative to the content folder";
    return false;
  }
  // The check for ".." runs on the normal form, without touching the disk: "a/../b.json" becomes
  // "b.json" and passes, while "a/../../b.json" becomes "../b.json" and is refused.
  const std::filesystem::path normal = p.lexically_normal();
  for (const auto& part : normal) {
    if (part == "..") {
      error = "file path '" + std::string(raw) + "' leaves the content folder";
      return false;
    }
  }
  // This spelling is the key of entries_ and loading_, so "./a.json" and "a.json" mean the same
  // template.
  out = normal.generic_string();
  if (out.empty() || out == ".") {
    error = "file path '" + std::string(raw) + "' names no file";
    return false;
  }
  return true;
}

// The largest content file read: the biggest authored file is a few dozen KiB.
constexpr std::size_t kMaxContentFileBytes = 16u << 20;

// A content file, whole. A FIFO, a device, a folder or a file past the bound
// is refused before a byte is read (a link inside the content folder is
// followed: whoever controls that folder controls the game). False with the
// detail of the error: the file is missing, or why it cannot be read.
bool ReadFile(const std::filesystem::path& path, std::string& text, std::string& detail) {
  const platform::FileRead read = platform::ReadFile(path.string(), kMaxContentFileBytes, platform::Links::Follow);
  if (read.Missing()) {
    detail = "file not found in the content folder";
    return false;
  }
  if (!read.Ok()) {
    detail = "cannot read the file: " + read.reason;
    return false;
  }
  text.assign(read.Text());
  return true;
}

// Empty parts are dropped: "A//B/" gives A and B, and an empty path gives an empty list.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// The base class is initialised first, so the message is put together before file and detail are
// moved into the members.
ContentError::ContentError(std::string file, std::string jsonPath, std::string detail)
    : std::runtime_error(file + ": " + DisplayPointer(jsonPath) + ": " + detail),
      file_(std::move(file)),
      jsonPath_(DisplayPointer(jsonPath)),
      detail_(std::move(detail)) {}

// Without --content-dir: TARVIX_CONTENT, then the installed layout
// (<prefix>/games/tarvix, or bin/tarvix, next to <prefix>/share/tarvix/content),
// then the checked-in folder, which is what every program of the build tree finds.
// Resolved once: the answer cannot change under a running game.
std::filesystem::path DefaultContentRoot() {
  // The explicit setting is looked at on each call, ahead of the cached answer, so a root set
  // after the first call still takes effect.
  const auto& set = ContentRootSetting();
  if (!set.empty()) return set;
  static const std::filesystem::path found = [] {
    if (const char* env = std::getenv("TARVIX_CONTENT"); env != nullptr && *env != '\0') {
      return std::filesystem::path(env);
    }
    // With an error code, a folder that is missing or cannot be examined counts as not installed
    // instead of throwing.
    std::error_code ec;
    const std::filesystem::path installed = InstalledContentRoot();
    if (!installed.empty() && std::filesystem::is_directory(installed, ec)) return installed;
    return std::filesystem::path(TARVIX_CONTENT_DIR);
  }();
  return found;
}
// Works from the running program's own location: /usr/games/tarvix gives
// /usr/games/../share/tarvix/content, which normalises to /usr/share/tarvix/content. Empty when
// the link cannot be read, as on a system without /proc. Whether the folder exists is left to the
// caller.
std::filesystem::path InstalledContentRoot() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (exe.parent_path() / ".." / "share" / "tarvix" / "content").lexically_normal();
}

void SetDefaultContentRoot(std::filesystem::path root) { ContentRootSetting() = std::move(root); }

// Owns one loaded template. The root lives inside the scene, so it stays valid just as long as the
// entry does; entries are held by pointer, so moving one between tables leaves the root where it
// is.
struct TemplateLibrary::Entry {
  std::unique_ptr<Scene> scene;  // a private scene that holds the dormant tree
  GameObject* root = nullptr;
  int height = 0;  // levels of objects below the root, nested templates' included
};

// Reads one file into objects. Every error is a ContentError of this file.
class ContentReader {
 public:
  // One reader serves one file: its root, its height and its pending references belong to a single
  // build.
  ContentReader(TemplateLibrary& library, std::string file)
      : lib_(library), reg_(library.GetRegistry()), file_(std::move(file)) {}

  Json Parse(std::string_view text) {
    try {
      return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
      // parse_error, and out_of_range for a number too large for a double
      // ("1e999"): both are bad text of this file.
      std::string what = e.what();
      // The JSON library starts its messages with a bracketed tag such as
      // "[json.exception.parse_error.101] "; content authors get the text after it.
      if (const std::size_t close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
      Fail("", "invalid JSON: " + what);
    }
  }

  // The levels of objects below the root of what this reader built, nested
  // templates' own levels included.
  int Height() const { return height_; }

  // The holder must be inactive, since the root takes its authored flag during the build.
  // templateRoot_ stays null until BuildNode returns, which HolderOf relies on, and must be set
  // before ResolvePending, which searches from it.
  GameObject& BuildTemplate(const Json& j, GameObject& holder) {
    if (!j.is_object()) Fail("", "expected a template object, found " + Describe(j));
    templateRoot_ = &BuildNode(j, "", &holder, holder.GetScene(), nullptr);
    ResolvePending();
    return *templateRoot_;
  }

  void BuildScene(const Json& j, LoadedScene& out) {
    Scene& scene = *out.scene_;
    // Set before any node is built: it tells HolderOf that this file has no holder, and FindInFile
    // that paths start at the scene's roots.
    scene_ = &scene;
    CheckKeys(j, "", {"name", "installers", "objects"});
    const Json* objects = Member(j, "objects");
    if (objects != nullptr) {
      if (!objects->is_array()) Fail("/objects", "expected an array of objects, found " + Describe(*objects));
      for (std::size_t i = 0; i < objects->size(); ++i) {
        bool active = true;
        GameObject& root = BuildNode((*objects)[i], Index("/objects", i), nullptr, scene, &active);
        out.rootFlags_.emplace_back(&root, active);
      }
    }
    ResolvePending();
    // Installers come after the objects because an entry may name a component by the path of its
    // object, which has to exist by then.
    if (const Json* installers = Member(j, "installers")) {
      if (!installers->is_array()) Fail("/installers", "expected an array, found " + Describe(*installers));
      for (std::size_t i = 0; i < installers->size(); ++i) out.installers_.push_back(ReadInstaller((*installers)[i], Index("/installers", i)));
    }
  }

 private:
  // A reference waiting for its target. `out` is the address of the field or list element itself,
  // so that memory must stay in place until ResolvePending writes through it.
  struct Pending {
    const ValueType* type;
    void* out;
    std::string path;
    std::string component;
    std::string pointer;
  };

  // Being noreturn lets the readers that return a value end on a call to Fail without a return
  // statement.
  [[noreturn]] void Fail(const std::string& pointer, std::string detail) const {
    throw ContentError(file_, pointer, std::move(detail));
  }
  [[noreturn]] void TooDeep(const std::string& pointer) const {
    Fail(pointer, "objects are nested more than " + std::to_string(kMaxTreeDepth) +
                      " levels deep (nested template files count with their own levels)");
  }

  // Also null when j is not an object, because find then returns end(). The result points into j
  // and lives no longer than it.
  static const Json* Member(const Json& j, std::string_view key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }

  // Turns a misspelt key into an error instead of a silently ignored setting. Callers also rely on
  // it for the check that j is an object at all.
  void CheckKeys(const Json& j, const std::string& pointer, std::initializer_list<std::string_view> allowed) const {
    if (!j.is_object()) Fail(pointer, "expected an object, found " + Describe(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      Fail(Key(pointer, it.key()), "unknown key '" + it.key() + "' (expected one of " + list + ")");
    }
  }

  std::string ReadString(const Json& j, const std::string& pointer) const {
    if (!j.is_string()) Fail(pointer, "expected string, found " + Describe(j));
    return j.get<std::string>();
  }

  // Strict on purpose of type: 0, 1 and "true" are refused, not converted.
  bool ReadBool(const Json& j, const std::string& pointer) const {
    if (!j.is_boolean()) Fail(pointer, "expected boolean, found " + Describe(j));
    return j.get<bool>();
  }

  // Builds one node under `parent` (or as a root of `scene`). A scene root stays
  // inactive and reports its authored flag through `rootActive`.
  // `depth` counts the levels above the node in this file.
  GameObject& BuildNode(const Json& j, const std::string& pointer, GameObject* parent, Scene& scene,
                        bool* rootActive, int depth = 0) {
    // Checked before anything is built or any deeper call is made. Depth 0 is the file's root, so
    // depth 128 still passes and 129 fails.
    if (depth > kMaxTreeDepth) TooDeep(pointer);
    CheckKeys(j, pointer, {"name", "active", "layer", "transform", "components", "children", "template", "overrides"});
    GameObject* node = nullptr;
    bool active = true;
    height_ = std::max(height_, depth);
    const Json* nested = Member(j, "template");
    if (nested != nullptr) {
      std::string source;
      GameObject& original = LoadTemplate(*nested, Key(pointer, "template"), &source);
      // The entry exists, because LoadTemplate has just returned its root under this path. A node
      // at depth 100 whose template is 30 levels high would reach 130, over the limit of 128, and
      // is refused before the copy is made.
      const int nestedHeight = lib_.entries_.at(source)->height;
      if (depth + nestedHeight > kMaxTreeDepth) TooDeep(Key(pointer, "template"));
      height_ = std::max(height_, depth + nestedHeight);
      node = &detail::CopyDormant(reg_, original, parent, scene);
      // Remembers which file the copy came from and which tree it was made of, which Renew needs
      // later.
      lib_.NoteSource(*node, source, original);
      // The template's own flag is the default; an "active" key on the nesting node replaces it
      // below.
      active = original.ActiveSelf();
    } else {
      if (Member(j, "overrides") != nullptr) Fail(Key(pointer, "overrides"), "overrides apply only to a nested template");
      std::string name = "GameObject";
      // The root of a template file is named after the file unless it says otherwise:
      // "prefabs/door.json" gives "door". Other nodes start as "GameObject".
      if (parent != nullptr && parent == HolderOf(*parent)) name = std::filesystem::path(file_).stem().string();
      node = parent != nullptr ? &parent->CreateChild(name) : &scene.CreateObject(name);
      // Inactive before a component is added, so that no hook sees a component whose fields are
      // not filled in yet.
      node->SetActive(false);
    }
    // The keys are applied in this fixed order, whatever their order in the file. On a nested
    // template a missing key leaves the copied value alone, while "components" and "children" add
    // to what the template brought.
    if (const Json* name = Member(j, "name")) node->SetName(ReadString(*name, Key(pointer, "name")));
    if (const Json* a = Member(j, "active")) active = ReadBool(*a, Key(pointer, "active"));
    if (const Json* layer = Member(j, "layer")) node->SetLayer(ReadLayer(*layer, Key(pointer, "layer")));
    if (const Json* t = Member(j, "transform")) ReadTransform(*t, Key(pointer, "transform"), node->GetTransform());
    if (const Json* comps = Member(j, "components")) ReadComponents(*comps, Key(pointer, "components"), *node);
    if (const Json* children = Member(j, "children")) {
      const std::string cp = Key(pointer, "children");
      if (!children->is_array()) Fail(cp, "expected an array of objects, found " + Describe(*children));
      for (std::size_t i = 0; i < children->size(); ++i) {
        BuildNode((*children)[i], Index(cp, i), node, scene, nullptr, depth + 1);
      }
    }
    // Overrides run last, so components and children that this node added are already in place
    // when an override looks for its target.
    if (const Json* overrides = Member(j, "overrides")) ReadOverrides(*overrides, Key(pointer, "overrides"), *node);
    if (rootActive != nullptr) {
      *rootActive = active;  // the caller activates the root when the whole file is in
    } else {
      node->SetActive(active);  // under a dormant parent: no hook runs
    }
    return *node;
  }

  // A template's root is built under the holder object of its private scene.
  GameObject* HolderOf(GameObject& parent) const {
    // While neither member is set, a template is being built and its root has not been returned
    // yet. The one parentless object a node can then have as parent is the holder, as the file's
    // own nodes all sit below it.
    return templateRoot_ == nullptr && scene_ == nullptr && parent.Parent() == nullptr ? &parent : nullptr;
  }

  GameObject& LoadTemplate(const Json& j, const std::string& pointer, std::string* pathOut = nullptr) {
    const std::string raw = ReadString(j, pointer);
    std::string path, error;
    if (!NormalisePath(raw, path, error)) Fail(pointer, error);
    if (pathOut != nullptr) *pathOut = path;
    // The existence check puts the error at the line of the including file that names the
    // template. A template already in the library skips it, since one loaded from text need not
    // have a file on disk.
    if (lib_.Find(path) == nullptr) {
      std::error_code ec;
      // Anything there (a FIFO too) is left to Load, which says why it cannot be read.
      if (!std::filesystem::exists(lib_.ContentRoot() / path, ec)) {
        Fail(pointer, "template file '" + path + "' not found");
      }
    }
    // Recursion between files happens here: the library starts a new reader for the other file,
    // with its own pending references.
    return lib_.Load(path);
  }

  int ReadLayer(const Json& j, const std::string& pointer) const {
    if (j.is_string()) {
      const int layer = Layers::NameToLayer(j.get<std::string>());
      if (layer < 0) Fail(pointer, "unknown layer '" + j.get<std::string>() + "' (expected a layer name or 0 to 31)");
      return layer;
    }
    // The range is checked on 64 bits, before narrowing to int, so a huge number cannot wrap round
    // into a valid layer. Values above the signed 64-bit maximum come out negative and are refused
    // as well.
    if (j.is_number_integer() && j.get<std::int64_t>() >= 0 && j.get<std::int64_t>() < Layers::kCount) {
      return static_cast<int>(j.get<std::int64_t>());
    }
    Fail(pointer, "expected a layer name or 0 to 31, found " + Describe(j));
  }

  // A number within `range` (by default within +-kNumberLimit), judged on the
  // double the text holds, before it narrows to a float: 1e308 never becomes
  // an infinity.
  double ReadDouble(const Json& j, const std::string& pointer, const NumberRange* range) const {
    if (!j.is_number()) Fail(pointer, "expected number, found " + Describe(j));
    const double v = j.get<double>();
    const NumberRange& r = range != nullptr ? *range : kAnyNumber;
    if (!std::isfinite(v) || !r.Contains(v)) Fail(pointer, "expected a number " + r.Text() + ", found " + Describe(j));
    return v;
  }
  float ReadNumber(const Json& j, const std::string& pointer, const NumberRange* range = nullptr) const {
    return static_cast<float>(ReadDouble(j, pointer, range));
  }

  // [x, y] or [x, y, z]; a missing z takes `z`.
  Vec3 ReadPoint(const Json& j, const std::string& pointer, float z, const NumberRange& range) const {
    if (!j.is_array() || (j.size() != 2 && j.size() != 3)) {
      Fail(pointer, "expected [x, y] or [x, y, z], found " + Describe(j));
    }
    // For a scale, where z defaults to 1, [2, 3] gives (2, 3, 1).
    Vec3 v{ReadNumber(j[0], Index(pointer, 0), &range), ReadNumber(j[1], Index(pointer, 1), &range), z};
    if (j.size() == 3) v.z = ReadNumber(j[2], Index(pointer, 2), &range);
    return v;
  }

  void ReadTransform(const Json& j, const std::string& pointer, Transform& t) const {
    CheckKeys(j, pointer, {"position", "rotation", "scale"});
    // A missing key leaves that part of the transform as it was, so a nesting node can change the
    // position alone. Two numbers do set z, though: [4, 5] puts z at 0 and does not keep the
    // template's z.
    if (const Json* p = Member(j, "position")) t.SetLocalPosition(ReadPoint(*p, Key(pointer, "position"), 0, kInWorld));
    // One angle in degrees. It has no range of its own, so it is held to the general number limit,
    // not to the world bound used for position and scale.
    if (const Json* r = Member(j, "rotation")) t.SetLocalRotation(ReadNumber(*r, Key(pointer, "rotation")));
    if (const Json* s = Member(j, "scale")) t.SetLocalScale(ReadPoint(*s, Key(pointer, "scale"), 1, kInWorld));
  }

  void ReadComponents(const Json& j, const std::string& pointer, GameObject& node) {
    if (!j.is_array()) Fail(pointer, "expected an array of components, found " + Describe(j));
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string cp = Index(pointer, i);
      const Json& c = j[i];
      if (!c.is_object()) Fail(cp, "expected a component object, found " + Describe(c));
      const Json* type = Member(c, "type");
      if (type == nullptr) Fail(cp, "a component needs a \"type\"");
      const std::string name = ReadString(*type, Key(cp, "type"));
      const TypeInfo* info = reg_.Find(name);
      if (info == nullptr) Fail(Key(cp, "type"), "unknown component type '" + name + "'");
      std::unique_ptr<Component> component = info->create();
      if (const Json* enabled = Member(c, "enabled")) component->SetEnabled(ReadBool(*enabled, Key(cp, "enabled")));
      // The component joins the node before its fields are read. That works because the node is
      // still inactive at this point, so hooks wait until BuildNode sets the flags.
      Component& added = node.AddComponent(std::move(component));
      // The owner travels as a void pointer, so it has to be a Component pointer exactly, the form
      // in which the tree copier also passes owners to FieldInfo::address. A pointer to the
      // derived class could hold a different address.
      ReadFields(*info, c, static_cast<Component*>(&added), cp, true);
    }
  }

  void ReadOverrides(const Json& j, const std::string& pointer, GameObject& nestedRoot) {
    if (!j.is_array()) Fail(pointer, "expected an array of overrides, found " + Describe(j));
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string op = Index(pointer, i);
      const Json& o = j[i];
      if (!o.is_object()) Fail(op, "expected an override object, found " + Describe(o));
      const Json* type = Member(o, "type");
      if (type == nullptr) Fail(op, "an override needs the \"type\" of the component it changes");
      const std::string typeName = ReadString(*type, Key(op, "type"));
      const TypeInfo* info = reg_.Find(typeName);
      if (info == nullptr) Fail(Key(op, "type"), "unknown component type '" + typeName + "'");
      GameObject* target = &nestedRoot;
      if (const Json* path = Member(o, "path")) {
        const std::string p = ReadString(*path, Key(op, "path"));
        // An empty or missing path means the root of the nested template itself.
        if (!p.empty()) target = nestedRoot.FindChild(p);
        if (target == nullptr) Fail(Key(op, "path"), "no object at path '" + p + "' in the nested template");
      }
      Component* component = nullptr;
      for (const auto& c : target->Components()) {
        // The first component of the named type is taken; with two of one type on an object, the
        // second cannot be reached by an override.
        if (reg_.Find(*c) == info) {
          component = c.get();
          break;
        }
      }
      if (component == nullptr) Fail(Key(op, "type"), "no " + typeName + " component on '" + target->Name() + "' to override");
      if (const Json* enabled = Member(o, "enabled")) component->SetEnabled(ReadBool(*enabled, Key(op, "enabled")));
      // Reads into the existing component, so fields that the override does not mention keep the
      // template's values. The last flag makes ReadFields skip "path", which belongs to the
      // override and not to the component.
      ReadFields(*info, o, component, op, true, true);
    }
  }

  // The fields of a component (owner: its Component*) or a record (owner: the record).
  void ReadFields(const TypeInfo& info, const Json& j, void* owner, const std::string& pointer, bool isComponent,
                  bool isOverride = false) {
    // Walks the keys of the JSON, not the registered fields: a field that is not mentioned keeps
    // the value it has, which is the constructor's default in a new component.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      // These keys were already handled by the caller. In a record they are ordinary field names,
      // hence the test for a component.
      if (isComponent && (key == "type" || key == "enabled")) continue;
      if (isOverride && key == "path") continue;
      const FieldInfo* field = info.FindField(key);
      if (field == nullptr) {
        Fail(Key(pointer, key), "unknown field '" + key + "' of " + (isComponent ? info.name : "record " + info.name));
      }
      ReadValue(*field->type, *it, field->address(owner), Key(pointer, key), field->range ? &*field->range : nullptr);
    }
  }

  template <class I>
  I ReadInteger(const Json& j, const std::string& pointer, const std::string& expected,
                const NumberRange* range = nullptr) const {
    const auto inRange = [&](auto v) {
      if (range != nullptr && !range->Contains(static_cast<double>(v))) {
        Fail(pointer, "expected " + expected + " " + range->Text() + ", found " + Describe(j));
      }
      return static_cast<I>(v);
    };
    // The parser stores whole numbers without a minus sign as unsigned, so this branch takes them
    // up to the full 64 bits. For a 32-bit signed field, 3000000000 fails the comparison and drops
    // to the range error at the end; for an unsigned field it passes.
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return inRange(v);
    } else if (j.is_number_integer()) {
      // Mostly negative numbers get here. For an unsigned field the minimum is 0, so -1 is
      // reported as out of range and does not wrap to a large value.
      const auto v = j.get<std::int64_t>();
      if (v >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
          v <= static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
        return inRange(v);
      }
    } else if (j.is_number_float()) {
      // A number written with a decimal point or an exponent parses as a float, so 2.0 is refused
      // as well as 2.5.
      Fail(pointer, "expected " + expected + ", found " + Describe(j) + " (not a whole number)");
    } else {
      Fail(pointer, "expected " + expected + ", found " + Describe(j));
    }
    Fail(pointer, "expected " + expected + ", found " + Describe(j) + " (out of range)");
  }

  template <class V, int N, class Read>
  V ReadVector(const Json& j, const std::string& pointer, const ValueType& type, Read read) const {
    static constexpr const char* kAxes[] = {"x", "y", "z"};
    V v{};
    if (j.is_array() && j.size() == N) {
      for (int i = 0; i < N; ++i) v[i] = read(j[static_cast<std::size_t>(i)], Index(pointer, static_cast<std::size_t>(i)));
      return v;
    }
    // Unknown keys need no check of their own: with exactly N keys present and all N axes found,
    // there is no room for another.
    if (j.is_object() && j.size() == N) {
      for (int i = 0; i < N; ++i) {
        const Json* axis = Member(j, kAxes[i]);
        if (axis == nullptr) Fail(pointer, "expected " + type.name + ", found an object without \"" + kAxes[i] + "\"");
        v[i] = read(*axis, Key(pointer, kAxes[i]));
      }
      return v;
    }
    Fail(pointer, "expected " + type.name + ", found " + Describe(j));
  }

  Color ReadColor(const Json& j, const std::string& pointer) const {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
      // Alpha starts at 1, so three channels give an opaque colour.
      float c[4] = {1, 1, 1, 1};
      for (std::size_t i = 0; i < j.size(); ++i) {
        c[i] = ReadNumber(j[i], Index(pointer, i));
        if (c[i] < 0 || c[i] > 1) Fail(Index(pointer, i), "expected a colour channel from 0 to 1, found " + Describe(j[i]));
      }
      return {c[0], c[1], c[2], c[3]};
    }
    if (j.is_string()) {
      const std::string s = j.get<std::string>();
      // Either '#' and six digits, or '#' and eight with alpha. As every character after the '#'
      // is known to be a hex digit, the stoi below cannot throw.
      const bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                       std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; });
      if (hex) {
        // Reads the two digits at `at`: "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0,
        // with alpha 1.
        auto channel = [&](std::size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
        return {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
      }
    }
    Fail(pointer, "expected colour [r, g, b(, a)] from 0 to 1 or \"#rrggbb(aa)\", found " + Describe(j));
  }

  // `range`: the field's declared numbers, or null for the defaults.
  void ReadValue(const ValueType& type, const Json& j, void* out, const std::string& pointer,
                 const NumberRange* range = nullptr) {
    // The two readers carry the field's range along, so a range declared on a vector field applies
    // to each axis separately.
    const auto number = [this, range](const Json& e, const std::string& p) { return ReadNumber(e, p, range); };
    const auto integer = [this, range](const Json& e, const std::string& p) {
      return ReadInteger<int>(e, p, "32-bit integer", range);
    };
    switch (type.kind) {
      case ValueKind::Bool:
        *static_cast<bool*>(out) = ReadBool(j, pointer);
        return;
      case ValueKind::Int32:
        *static_cast<std::int32_t*>(out) = ReadInteger<std::int32_t>(j, pointer, type.name, range);
        return;
      case ValueKind::UInt32:
        *static_cast<std::uint32_t*>(out) = ReadInteger<std::uint32_t>(j, pointer, type.name, range);
        return;
      case ValueKind::Float:
        *static_cast<float*>(out) = ReadNumber(j, pointer, range);
        return;
      case ValueKind::Double:
        *static_cast<double*>(out) = ReadDouble(j, pointer, range);
        return;
      case ValueKind::String:
        *static_cast<std::string*>(out) = ReadString(j, pointer);
        return;
      case ValueKind::Vec2:
        *static_cast<Vec2*>(out) = ReadVector<Vec2, 2>(j, pointer, type, number);
        return;
      case ValueKind::Vec3:
        *static_cast<Vec3*>(out) = ReadVector<Vec3, 3>(j, pointer, type, number);
        return;
      case ValueKind::Vec2i:
        *static_cast<Vec2i*>(out) = ReadVector<Vec2i, 2>(j, pointer, type, integer);
        return;
      case ValueKind::Vec3i:
        *static_cast<Vec3i*>(out) = ReadVector<Vec3i, 3>(j, pointer, type, integer);
        return;
      case ValueKind::Color:
        *static_cast<Color*>(out) = ReadColor(j, pointer);
        return;
      case ValueKind::Enum:
        ReadEnum(type, j, out, pointer);
        return;
      case ValueKind::Ref:
        ReadRef(type, j, out, pointer);
        return;
      case ValueKind::List:
      case ValueKind::Array: {
        if (!j.is_array()) Fail(pointer, "expected " + type.name + ", found " + Describe(j));
        // A fixed array must be given in full; a shorter one does not keep defaults for the rest.
        if (type.kind == ValueKind::Array && j.size() != type.fixedSize) {
          Fail(pointer, "expected " + type.name + ", found " + Describe(j));
        }
        // Sized before the elements are read, because each one is written in place through
        // type.at. The list takes the length of the JSON array, so an override replaces a
        // template's list length and does not append to it.
        if (type.kind == ValueKind::List) type.resize(out, j.size());
        for (std::size_t i = 0; i < j.size(); ++i) ReadValue(*type.element, j[i], type.at(out, i), Index(pointer, i), range);
        return;
      }
      case ValueKind::Record:
        if (!j.is_object()) Fail(pointer, "expected " + type.name + " (an object of its fields), found " + Describe(j));
        // The outer range is not passed on: each field of a record brings its own.
        ReadFields(*type.record, j, out, pointer, false);
        return;
    }
  }

  void ReadEnum(const ValueType& type, const Json& j, void* out, const std::string& pointer) const {
    const EnumInfo& e = *type.enumInfo;
    const std::string what = "enumeration " + (e.registered ? e.name : std::string("(unnamed)"));
    if (j.is_string()) {
      const std::string name = j.get<std::string>();
      // Names are tried first; a failure lists the known members, so the author can see the
      // spelling that is expected.
      if (auto v = e.ValueOf(name)) {
        type.setEnum(out, *v);
        return;
      }
      std::string list;
      for (const auto& [n, v] : e.members) list += (list.empty() ? "" : ", ") + n;
      Fail(pointer, "'" + name + "' is not a member of " + what + " (expected one of " + (list.empty() ? "no names" : list) +
                        ", or a number)");
    }
    // A number is handed to setEnum once it fits 32 bits; it is not looked up among the members.
    if (j.is_number_integer()) {
      type.setEnum(out, ReadInteger<std::int32_t>(j, pointer, what));
      return;
    }
    Fail(pointer, "expected " + what + " (a member name or a number), found " + Describe(j));
  }

  // Handles three cases: null clears the reference, a "template" is resolved at once against that
  // file's finished tree, and a path in this file is put on the pending list.
  void ReadRef(const ValueType& type, const Json& j, void* out, const std::string& pointer) {
    if (j.is_null()) {
      // An explicit null lets an override drop a reference that the template had set.
      type.clearRef(out);
      return;
    }
    std::string path, component;
    const Json* templ = nullptr;
    if (j.is_string()) {
      path = j.get<std::string>();
    } else if (j.is_object()) {
      CheckKeys(j, pointer, {"path", "component", "template"});
      if (const Json* p = Member(j, "path")) path = ReadString(*p, Key(pointer, "path"));
      if (const Json* c = Member(j, "component")) component = ReadString(*c, Key(pointer, "component"));
      templ = Member(j, "template");
    } else {
      Fail(pointer, "expected " + type.name + " (a path, {\"path\": ...} or {\"template\": ...}), found " + Describe(j));
    }
    // Both component checks run now, although the target may be resolved later, so a misspelt type
    // is reported as such and not as a component missing from the target.
    if (!component.empty() && type.refTarget != RefTarget::Component) {
      Fail(Key(pointer, "component"), "\"component\" applies only to references to components, not to " + type.name);
    }
    if (!component.empty() && reg_.Find(component) == nullptr) {
      Fail(Key(pointer, "component"), "unknown component type '" + component + "'");
    }
    if (templ != nullptr) {
      // The reference ends up pointing into the template's own dormant tree, not at a copy. The
      // file goes through the same loading stack as a nested one, so it counts for cycles and for
      // the file depth limit, but it adds nothing to this tree's height.
      GameObject& root = LoadTemplate(*templ, Key(pointer, "template"));
      GameObject* target = path.empty() ? &root : root.FindChild(path);
      if (target == nullptr) Fail(Key(pointer, "path"), "no object at path '" + path + "' in '" + lib_.PathOf(root) + "'");
      Assign(type, out, *target, component, pointer);
      return;
    }
    // The path may name an object further down in the file, or one whose parent is still being
    // built, so the search has to wait.
    pending_.push_back({&type, out, path, component, pointer});
  }

  GameObject* FindInFile(const std::string& path) const {
    // In a template, paths start below the root and the empty path is the root itself. In a scene
    // the first part names a root: "Level/Door" looks for "Door" under the root "Level", and an
    // empty path names nothing.
    if (templateRoot_ != nullptr) return path.empty() ? templateRoot_ : templateRoot_->FindChild(path);
    const std::vector<std::string> parts = SplitPath(path);
    if (parts.empty()) return nullptr;
    for (const auto& root : scene_->Roots()) {
      if (root->Name() != parts[0]) continue;
      // The first root with a matching name decides; later roots of the same name are not
      // searched.
      if (parts.size() == 1) return root.get();
      return root->FindChild(path.substr(path.find('/') + 1));
    }
    return nullptr;
  }

  // Runs once all nodes of the file have their final names, which is what the paths are matched
  // against. References inside nested templates were resolved by those files' own readers.
  void ResolvePending() {
    for (const Pending& p : pending_) {
      GameObject* target = FindInFile(p.path);
      if (target == nullptr) Fail(p.pointer, "dangling reference: no object at path '" + p.path + "' in this file");
      Assign(*p.type, p.out, *target, p.component, p.pointer);
    }
    pending_.clear();
  }

  // Stores a reference to the target in the form the field asks for. For a component field it
  // tries the target's components in order until setRef accepts one, which it does not do for a
  // component of the wrong type.
  void Assign(const ValueType& type, void* out, GameObject& target, const std::string& component,
              const std::string& pointer) const {
    switch (type.refTarget) {
      case RefTarget::GameObject:
        type.setRef(out, &target);
        return;
      case RefTarget::Transform:
        type.setRef(out, &target.GetTransform());
        return;
      case RefTarget::Component:
        break;
    }
    bool namedFound = false;
    for (const auto& c : target.Components()) {
      if (!component.empty()) {
        // A named component narrows the search to that registered name; without a name, the first
        // component the field accepts is taken.
        if (reg_.NameOf(*c) != component) continue;
        namedFound = true;
      }
      if (type.setRef(out, c.get())) return;
    }
    // Tells a component that exists but has the wrong type from one that is missing. Both messages
    // drop the first 13 characters of type.name, so names of component references must keep a
    // prefix of that length; substr throws if the name is shorter.
    if (namedFound) Fail(pointer, "component " + component + " on '" + target.Name() + "' is not a " + type.name.substr(13));
    Fail(pointer, "dangling reference: no " + (component.empty() ? type.name.substr(13) : component) + " component on '" +
                      target.Name() + "'");
  }

  InstallerEntry ReadInstaller(const Json& j, const std::string& pointer) const {
    if (j.is_string()) {
      const std::string name = j.get<std::string>();
      if (!reg_.HasInstaller(name)) Fail(pointer, "unknown installer '" + name + "'");
      // A plain name stands for a registered installer, and the null component tells it apart from
      // an installer that lives on an object of the scene.
      return {name, nullptr};
    }
    if (!j.is_object()) Fail(pointer, "expected an installer name or {\"path\": ..., \"component\": ...}, found " + Describe(j));
    CheckKeys(j, pointer, {"path", "component"});
    const Json* p = Member(j, "path");
    const Json* c = Member(j, "component");
    if (p == nullptr || c == nullptr) Fail(pointer, "an installer component needs \"path\" and \"component\"");
    const std::string path = ReadString(*p, Key(pointer, "path"));
    const std::string name = ReadString(*c, Key(pointer, "component"));
    GameObject* target = FindInFile(path);
    if (target == nullptr) Fail(Key(pointer, "path"), "dangling reference: no object at path '" + path + "' in this file");
    for (const auto& comp : target->Components()) {
      if (reg_.NameOf(*comp) != name) continue;
      // The first component with the given name decides. Being registered as a component does not
      // make it an installer, so that is tested at run time.
      if (dynamic_cast<Installer*>(comp.get()) == nullptr) Fail(Key(pointer, "component"), "component " + name + " is not an installer");
      return {name, comp.get()};
    }
    Fail(Key(pointer, "component"), "no " + name + " component on '" + target->Name() + "'");
  }

  TemplateLibrary& lib_;
  const Registry& reg_;
  std::string file_;
  // Null while the root is being built and throughout a scene load; FindInFile uses it to choose
  // between template and scene paths.
  GameObject* templateRoot_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<Pending> pending_;
  int height_ = 0;
};

// Registry and loop are kept by pointer and not owned, so both must outlive the library.
TemplateLibrary::TemplateLibrary(const Registry& registry, Loop& loop, std::filesystem::path contentRoot)
    : registry_(&registry), loop_(&loop), root_(std::move(contentRoot)) {}

// Defined here because destroying the entries needs the complete Entry type, which exists only in
// this source file.
TemplateLibrary::~TemplateLibrary() = default;

// A path that cannot be normalised counts as not loaded; it gives null and does not throw.
GameObject* TemplateLibrary::Find(std::string_view path) const {
  std::string key, error;
  if (!NormalisePath(path, key, error)) return nullptr;
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second->root;
}

// The template's tree is destroyed together with its entry, whereas ReloadText keeps the old one.
// False means that the path is invalid or that nothing was loaded under it.
bool TemplateLibrary::Discard(std::string_view path) {
  std::string key, error;
  if (!NormalisePath(path, key, error)) return false;
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

// Searches the current entries one by one; the root of a version that has since been replaced
// gives an empty string.
std::string TemplateLibrary::PathOf(const GameObject& root) const {
  for (const auto& [path, entry] : entries_) {
    if (entry->root == &root) return path;
  }
  return {};
}

GameObject& TemplateLibrary::Load(std::string_view path) {
  std::string key, error;
  if (!NormalisePath(path, key, error)) throw ContentError(std::string(path), "", error);
  if (GameObject* found = Find(key)) return *found;
  std::string text, detail;
  // A file that is still being loaded is not read again. LoadText finds it on the stack and throws
  // the cycle error before it looks at the text, so the empty text does no harm.
  if (std::find(loading_.begin(), loading_.end(), key) == loading_.end() && !ReadFile(root_ / key, text, detail)) {
    throw ContentError(key, "", detail);
  }
  return LoadText(key, text);
}

GameObject& TemplateLibrary::Reload(std::string_view path) {
  std::string key, error;
  if (!NormalisePath(path, key, error)) throw ContentError(std::string(path), "", error);
  std::string text, detail;
  // The file is read before the cached entry is touched, so a missing or unreadable file leaves
  // the loaded version in use.
  if (!ReadFile(root_ / key, text, detail)) throw ContentError(key, "", detail);
  return ReloadText(key, text);
}

GameObject& TemplateLibrary::ReloadText(std::string_view path, std::string_view text) {
  std::string key, error;
  if (!NormalisePath(path, key, error)) throw ContentError(std::string(path), "", error);
  auto it = entries_.find(key);
  if (it == entries_.end()) return LoadText(key, text);
  // The old entry has to leave the table first, because LoadText refuses a path that is already
  // there.
  std::unique_ptr<Entry> old = std::move(it->second);
  entries_.erase(it);
  try {
    GameObject& root = LoadText(key, text);
    // The replaced tree is kept alive: references may still point into it, and Renew compares a
    // copy with the version it was made from.
    retired_.push_back(std::move(old));
    return root;
  } catch (...) {
    // If the new text does not load, the previous version goes back under its path and the caller
    // gets the error.
    entries_[key] = std::move(old);
    throw;
  }
}

namespace {
// Packs a handle into one number, slot in the upper 32 bits and generation in the lower: slot 2,
// generation 5 gives 0x0000000200000005. NoteSource takes it apart the same way, so the two must
// change together.
std::uint64_t SourceKey(ObjectHandle h) { return (static_cast<std::uint64_t>(h.slot) << 32) | h.generation; }
}  // namespace

void TemplateLibrary::NoteSource(const GameObject& copy, const std::string& path, GameObject& original) {
  // Copies die with their scenes while the library lives on: forget the dead
  // ones now and then, so scene after scene never grows the table.
  if (sources_.size() >= sourcesPruneAt_) {
    std::erase_if(sources_, [](const auto& item) {
      return !Object::IsAlive({static_cast<std::uint32_t>(item.first >> 32), static_cast<std::uint32_t>(item.first)});
    });
    // The next sweep waits until the table has doubled, which keeps its cost small per copy: 3000
    // survivors set the mark at 6000, while 100 survivors set it at the minimum of 1024.
    sourcesPruneAt_ = std::max<std::size_t>(1024, sources_.size() * 2);
  }
  sources_[SourceKey(copy.Handle())] = Source{path, Ref<GameObject>(&original)};
}

std::string TemplateLibrary::SourceOf(const GameObject& node) const {
  auto it = sources_.find(SourceKey(node.Handle()));
  return it == sources_.end() ? std::string() : it->second.path;
}

// Replaces a copy with a new one made from the template as it is loaded now. The object passed in
// is destroyed, so callers must go on with the returned one. Name, layer, transform, active flag
// and place among its siblings can carry over from the old root; component fields and children
// come from the template.
GameObject& TemplateLibrary::Renew(GameObject& copy) {
  auto it = sources_.find(SourceKey(copy.Handle()));
  if (it == sources_.end()) {
    throw ContentError(copy.Path(), "", "this object was not copied from a template file");
  }
  // Taken by value, because NoteSource may prune the table and the old entry is erased further
  // down, while the path is still needed.
  const Source source = it->second;
  GameObject& fresh = Load(source.path);
  GameObject* parent = copy.Parent();
  GameObject& renewed = detail::CopyDormant(*registry_, fresh, parent, GetSceneOf(copy));
  // What the nesting node changed on its copy stays changed; what it left
  // as the file had it follows the file's new version.
  const GameObject* was = source.copiedFrom.Get();
  const Transform& from = copy.GetTransform();
  Transform& to = renewed.GetTransform();
  // The transform is judged as a whole: if just the rotation was changed, position and scale are
  // taken from the copy too. When the original tree is gone, `was` is null and everything on the
  // copy counts as changed.
  const bool sameTransform = was != nullptr && was->GetTransform().LocalPosition() == from.LocalPosition() &&
                             was->GetTransform().LocalRotation() == from.LocalRotation() &&
                             was->GetTransform().LocalScale() == from.LocalScale();
  if (!sameTransform) {
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
  }
  if (was == nullptr || was->Name() != copy.Name()) renewed.SetName(copy.Name());
  if (was == nullptr || was->Layer() != copy.Layer()) renewed.SetLayer(copy.Layer());
  // If the old version was active and the copy had been switched off, the new copy stays off. If
  // both agreed, the new version's flag is used.
  const bool active = was == nullptr || was->ActiveSelf() != copy.ActiveSelf() ? copy.ActiveSelf() : fresh.ActiveSelf();
  if (parent != nullptr) {
    // The index is read while the old copy is still under the parent. Detaching that copy next
    // means the parent no longer lists it, whenever the loop gets round to destroying it.
    renewed.SetSiblingIndex(copy.SiblingIndex());
    copy.SetParent(nullptr, false);
  }
  NoteSource(renewed, source.path, fresh);
  sources_.erase(SourceKey(copy.Handle()));
  loop_->Destroy(copy);
  // Under a dormant or inactive parent no hook runs; a renewed root of a
  // live scene wakes like any copy.
  renewed.SetActive(active);
  return renewed;
}

GameObject& TemplateLibrary::LoadText(std::string_view path, std::string_view json) {
  std::string key, error;
  if (!NormalisePath(path, key, error)) throw ContentError(std::string(path), "", error);
  // Finds a file that nests itself, directly or through others. With a loading b and b asking for
  // a, the message ends in "a -> b -> a", and the error is charged to b, the file that closed the
  // circle.
  if (std::find(loading_.begin(), loading_.end(), key) != loading_.end()) {
    std::string chain;
    for (const auto& f : loading_) chain += f + " -> ";
    throw ContentError(loading_.back(), "", "template files include each other: " + chain + key);
  }
  if (entries_.count(key) != 0) throw ContentError(key, "", "this template is already loaded");
  if (loading_.size() >= kMaxTemplateDepth) {
    throw ContentError(loading_.back(), "", "template files are nested more than " +
                                                std::to_string(kMaxTemplateDepth) + " files deep (at " + key + ")");
  }
  auto entry = std::make_unique<Entry>();
  // Each template gets a private scene with an inactive holder object, so its tree stays dormant
  // even though its root keeps the authored active flag.
  entry->scene = std::make_unique<Scene>(*loop_, key);
  GameObject& holder = entry->scene->CreateObject(key);
  holder.SetActive(false);
  // Must be on the stack before the build starts, because nested files are loaded from within it
  // and check themselves against the stack.
  loading_.push_back(key);
  try {
    ContentReader reader(*this, key);
    entry->root = &reader.BuildTemplate(reader.Parse(json), holder);
    entry->height = reader.Height();
  } catch (...) {
    // Without this, a later attempt to load the corrected file would be mistaken for a cycle.
    loading_.pop_back();
    throw;  // the entry and its half-built tree go with it
  }
  loading_.pop_back();
  GameObject& root = *entry->root;
  // Entered only once it is complete, so Find cannot return a half-built tree.
  entries_.emplace(key, std::move(entry));
  return root;
}

void LoadedScene::Activate() {
  if (activated_) return;
  // Set before the roots wake, so a hook that calls Activate again returns at once.
  activated_ = true;
  for (auto& [root, active] : rootFlags_) {
    // A root may be gone by its turn, for instance destroyed by a hook of an earlier one; it is
    // then skipped.
    if (root) root->SetActive(active);
  }
}

LoadedScene LoadSceneText(TemplateLibrary& library, std::string_view path, std::string_view json) {
  std::string key, error;
  if (!NormalisePath(path, key, error)) throw ContentError(std::string(path), "", error);
  ContentReader reader(library, key);
  // Parsed before the scene is created, so malformed JSON leaves no scene behind in the loop. The
  // top level has not been checked yet, hence the is_object test before the name is looked up.
  const Json j = reader.Parse(json);
  std::string name = std::filesystem::path(key).stem().string();
  if (j.is_object() && j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
  LoadedScene loaded;
  loaded.scene_ = &library.GetLoop().CreateScene(name);
  try {
    reader.BuildScene(j, loaded);
  } catch (...) {
    // Everything built so far is dormant: unloading runs no component hook.
    library.GetLoop().UnloadScene(*loaded.scene_);
    throw;
  }
  return loaded;
}

LoadedScene LoadScene(TemplateLibrary& library, std::string_view path) {
  std::string key, error;
  if (!NormalisePath(path, key, error)) throw ContentError(std::string(path), "", error);
  std::string text, detail;
  if (!ReadFile(library.ContentRoot() / key, text, detail)) throw ContentError(key, "", detail);
  return LoadSceneText(library, key, text);
}

// Tries to load every JSON file below the folder and gathers the messages instead of stopping at
// the first error. An empty result means no problem was found, and also results when the folder
// does not exist.
std::vector<std::string> CheckContent(const Registry& registry, const std::filesystem::path& contentRoot) {
  std::vector<std::string> errors;
  std::set<std::string> seen;
  auto report = [&](const std::string& message) {
    // A broken template fails again in each file that nests it, with the same message, so
    // duplicates are dropped.
    if (seen.insert(message).second) errors.push_back(message);
  };
  std::error_code ec;
  if (!std::filesystem::is_directory(contentRoot, ec)) return errors;
  std::vector<std::string> files;
  for (auto it = std::filesystem::recursive_directory_iterator(contentRoot, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Not only regular files: a FIFO or a device named *.json is reported
    // as what it is instead of being passed over (the game would refuse it).
    if (!it->is_directory(ec) && it->path().extension() == ".json") {
      files.push_back(it->path().lexically_relative(contentRoot).generic_string());
    }
  }
  if (ec) report(contentRoot.generic_string() + ": /: cannot list the folder: " + ec.message());
  // Directory listings come in no fixed order; sorting makes the order of the messages repeatable.
  std::sort(files.begin(), files.end());

  // A loop of its own keeps the loaded scenes away from a running game. The inner block makes the
  // library, whose templates live in scenes of this loop, go away before the loop does.
  Loop loop;
  {
    TemplateLibrary library(registry, loop, contentRoot);
    for (const std::string& file : files) {
      // The first folder decides how a file is checked: "scenes/cave/a.json" gives "scenes". A
      // file directly in the content folder gives its own name and is checked for well-formed JSON
      // only.
      const std::string top = file.substr(0, file.find('/'));
      try {
        if (top == "scenes") {
          // The result is dropped without being activated, so the scene's objects stay dormant and
          // no component hook runs during the check.
          LoadScene(library, file);
        } else if (top == "prefabs" || top == "levels" || top == "templates") {
          library.Load(file);
        } else {
          // Other modules' data (project settings, sprite sheets, sound recipes, ...):
          // their own loaders judge the contents; here they must be well-formed.
          std::string text, detail;
          if (!ReadFile(contentRoot / file, text, detail)) throw ContentError(file, "", detail);
          ContentReader(library, file).Parse(text);
        }
      } catch (const ContentError& e) {
        report(e.what());
      } catch (const std::exception& e) {
        // Other exceptions, such as one thrown while a component is created, are reported against
        // the file too, and the check goes on with the next one.
        report(file + ": /: " + e.what());
      }
    }
    loop.FlushDestroys();
  }
  return errors;
}

}  // namespace engine
