#pragma once
// Scene: a set of root objects that are loaded and unloaded together. The
// loop owns its scenes; a scene owns its roots. Objects of a scene are live
// (active in the hierarchy when their flags say so) from the moment they are
// made, so build a tree under an inactive root to fill it in before any
// OnCreate runs.

#include "engine/scene/game_object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Loop;

class Scene {
 public:
  Scene(Loop& loop, std::string name);
  ~Scene();  // frees every object; prefer Loop::UnloadScene, which runs the hooks
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  Loop& GetLoop() const { return *loop_; }

  // A new object, active, at the origin; a root when parent is null.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }

  // An active object by name, or by a path from a root ("Canvas/Panel/Button").
  GameObject* Find(std::string_view nameOrPath) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& root : roots_) {
      if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    for (const auto& root : roots_) root->GetComponentsInChildren(out, includeInactive);
  }

  bool IsUnloading() const { return unloading_; }

 private:
  friend class GameObject;
  friend class Loop;

  void AdoptRoot(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> ReleaseRoot(GameObject& object);

  Loop* loop_;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  bool unloading_ = false;
};

}  // namespace engine
