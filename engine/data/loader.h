#pragma once
// Loading authored content: template files and scene files (JSON) become
// object trees, checked against the component registry as they load.
//
// Ownership. The TemplateLibrary owns every template file it loaded, as a
// dormant object tree (never active, no hook ever runs on it) that lives
// until the library goes. A template is only ever used by copying it
// (Instantiate, or a binding of the injection container). Destroy the
// library before its Loop. A loaded scene belongs to the Loop like any other.
//
// Errors. Bad content throws ContentError at load with one message naming the
// file, the JSON path (a JSON pointer, "/" for the whole file) and what was
// expected: "prefabs/bullet.json: /components/0/_speed: expected number, found
// string \"fast\"". Nothing half-loaded stays: a failed template leaves the
// library as it was, a failed scene is unloaded before it ever activates.
// Numbers are finite and within their field's range (registry.h, NumberRange;
// a transform's position and scale within +-kWorldBound); objects nest at most
// 128 levels deep, counting the levels of nested template files, and at most
// 16 template files load inside each other, so no authored tree can exhaust
// the stack of the walks that follow.
//
// Template file: one object node.
//   {
//     "name": "Enemy",                 // default: the file's stem
//     "active": true,                  // default true
//     "layer": "Default",              // layer name (engine::Layers) or number 0..31
//     "transform": {"position": [x, y, z] or [x, y], "rotation": degrees, "scale": [x, y, z] or [x, y]},
//     "components": [{"type": "Bullet", "enabled": true, "_speed": 12, ...}],
//     "children": [ ...nodes... ]
//   }
// A field left out keeps the constructor's default.
// A nested template is a node {"template": "prefabs/limb.json", ...}: a copy of
// that file's tree, renamed / re-flagged / moved by the node's own keys, with
// extra "components" and "children" added and field overrides applied:
//   "overrides": [{"path": "Body/Head", "type": "Limb", "_hp": 2}]
// ("path" from the nested root, "" or absent for the root itself; the first
// component of that type there receives the fields).
//
// Field values: booleans; integers; numbers; strings; enumerations as a member
// name or a number; vectors as [x, y(, z)] or {"x":, "y":(, "z":)}; colours as
// [r, g, b(, a)] in 0..1 or "#rrggbb(aa)"; lists as arrays; records as objects
// of their fields. References:
//   null                                         empty
//   "Body/Head"                                  an object of this file by path
//   {"path": "Body/Head", "component": "Limb"}   the same, naming the component
//   {"template": "prefabs/bullet.json", "path": "", "component": "Bullet"}
//                                                an object (or its component) of another template file
// In a template file a path starts below the root ("" is the root itself);
// in a scene file it starts with a root's name. A reference to a component
// without "component" takes the first component of the wanted type there.
//
// Scene file: {"name": "Tarvix", "installers": [...], "objects": [ ...root nodes... ]}
// Installers are names of registered plain installers ("AnalyticsInstaller")
// or references to installer components of the scene
// ({"path": "Context", "component": "TarvixInstaller"}).
//
// File paths are relative to the content root, with '/' separators; absolute
// paths and paths that climb out of the root ("..") are refused.

#include "engine/scene/ref.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Loop;
class Registry;
class Scene;

class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string jsonPath, std::string detail);
  const std::string& File() const { return file_; }
  const std::string& JsonPath() const { return jsonPath_; }
  const std::string& Detail() const { return detail_; }

 private:
  std::string file_, jsonPath_, detail_;
};

// The JSON pointer of `key` in the object at `pointer` ('~' and '/' escaped).
std::string JsonPointerTo(const std::string& pointer, std::string_view key);

// The content folder: the one set by SetDefaultContentRoot (the app's
// --content-dir), else $TARVIX_CONTENT, else ../share/tarvix/content beside
// the executable when it exists (an installed game), else the checked-in
// content/ folder. Sprites, fonts and animation assets are found under it.
std::filesystem::path DefaultContentRoot();
void SetDefaultContentRoot(std::filesystem::path root);
// Where an installed game keeps its content (../share/tarvix/content beside
// the executable), whether or not it is there; empty when the executable's
// path is unknown. Nothing of the game writes there.
std::filesystem::path InstalledContentRoot();

class TemplateLibrary {
 public:
  TemplateLibrary(const Registry& registry, Loop& loop, std::filesystem::path contentRoot = DefaultContentRoot());
  ~TemplateLibrary();
  TemplateLibrary(const TemplateLibrary&) = delete;
  TemplateLibrary& operator=(const TemplateLibrary&) = delete;

  // The root of a template file, loaded and validated on first use. Throws ContentError.
  GameObject& Load(std::string_view path);
  // A template from JSON text, stored under `path` as if read from that file
  // (tests and tools). Throws ContentError; a name already loaded is refused.
  GameObject& LoadText(std::string_view path, std::string_view json);
  // The root of a template already loaded, or null.
  GameObject* Find(std::string_view path) const;
  // The file a template root came from, or empty when it is no template root.
  std::string PathOf(const GameObject& root) const;
  // Forgets the template loaded under `path` and frees its tree at once, so
  // the name can be loaded again. Only for a tree that nothing was copied
  // from and nothing refers into (the level editor's drawing of the level
  // being edited, rebuilt at every change); any other use leaves dangling
  // copies. False when nothing is loaded under `path`.
  bool Discard(std::string_view path);

  // Reads a template file again, for a level designer who edits content
  // while the game runs. On success the fresh tree answers for the path from
  // now on; the old tree stays dormant until the library goes, so copies of
  // it and references into it stay valid. Templates that nest the file keep
  // the copy they made. Throws ContentError and keeps the old tree when the
  // file is missing or bad. A file not loaded yet is simply loaded.
  GameObject& Reload(std::string_view path);
  // The same with the file's text given (a file from outside the content
  // folder, read and checked by its owner): loads `json` under `path`,
  // replacing what answered for it before.
  GameObject& ReloadText(std::string_view path, std::string_view json);
  // The template file that `node` was copied from when a scene or template
  // named it as {"template": ...}; empty for every other object.
  std::string SourceOf(const GameObject& node) const;
  // Replaces `copy` (a dormant copy that the loader made of a nested
  // template, see SourceOf) by a dormant copy of that file's current tree, at
  // the same place among its siblings. Name, active flag, layer and local
  // transform that the nesting node gave the copy are kept; everything else
  // comes from the file. The old copy leaves its parent and is destroyed at
  // the end of the frame. Throws ContentError when `copy` has no source.
  GameObject& Renew(GameObject& copy);

  const Registry& GetRegistry() const { return *registry_; }
  Loop& GetLoop() const { return *loop_; }
  const std::filesystem::path& ContentRoot() const { return root_; }

 private:
  friend class ContentReader;
  struct Entry;

  const Registry* registry_;
  Loop* loop_;
  std::filesystem::path root_;
  struct Source {
    std::string path;               // the template file
    Ref<GameObject> copiedFrom;     // the tree the copy was made from
  };
  void NoteSource(const GameObject& copy, const std::string& path, GameObject& original);

  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
  std::vector<std::unique_ptr<Entry>> retired_;  // trees replaced by Reload, kept for their copies and references
  std::vector<std::string> loading_;  // files being loaded, outermost first (cycle check)
  std::map<std::uint64_t, Source> sources_;  // nested copies by object handle (slot, generation)
  std::size_t sourcesPruneAt_ = 1024;
};

// One entry of a scene's installer list: a registered plain installer's name,
// or an installer component of the scene.
struct InstallerEntry {
  std::string name;
  Ref<Component> component;
};

// A scene built from a file, still dormant: its roots stay inactive until
// Activate, so that the injection container can inject it first.
class LoadedScene {
 public:
  Scene& GetScene() const { return *scene_; }
  const std::vector<InstallerEntry>& Installers() const { return installers_; }
  // Gives each root its authored active flag (OnCreate/OnEnable run). Once only.
  void Activate();
  bool IsActivated() const { return activated_; }

 private:
  friend class ContentReader;
  friend LoadedScene LoadSceneText(TemplateLibrary&, std::string_view, std::string_view);
  Scene* scene_ = nullptr;
  std::vector<InstallerEntry> installers_;
  std::vector<std::pair<Ref<GameObject>, bool>> rootFlags_;
  bool activated_ = false;
};

// Builds a scene file into a new scene of the library's loop. Throws ContentError.
LoadedScene LoadScene(TemplateLibrary& library, std::string_view path);
LoadedScene LoadSceneText(TemplateLibrary& library, std::string_view path, std::string_view json);

// Loads every file under the content root and returns every error found, in
// path order ("file: /json/path: detail"). Files under scenes/ are scenes;
// files under prefabs/, levels/ and templates/ are templates; every other
// .json file (project settings, sprite sheets, sound recipes) need only be
// well-formed JSON here. An empty or missing folder is clean. It builds in a
// Loop of its own, which starts from its thread's own state (load the
// project's layer names outside any loop first) and leaves every other
// loop's state alone.
std::vector<std::string> CheckContent(const Registry& registry, const std::filesystem::path& contentRoot);

}  // namespace engine
