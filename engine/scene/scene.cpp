/*
 * Owns the root objects and finds objects by name. New roots are stored first and then activated,
 * while AdoptRoot and ReleaseRoot only move ownership and leave activation to the caller. Once
 * unloading_ is set, new roots stay inactive.
 */
#include "engine/scene/scene.h"

#include <algorithm>

namespace engine {

Scene::Scene(Loop& loop, std::string name) : loop_(&loop), name_(std::move(name)) {}

Scene::~Scene() {
  unloading_ = true;
  roots_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  if (parent != nullptr) return parent->CreateChild(std::move(name));
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *object;
  roots_.push_back(std::move(object));
  if (!unloading_) ref.PropagateActivation(true);
  return ref;
}

// Descendants keep their scene pointer; SetParent adopts into the object's current scene, so
// theirs already match.
void Scene::AdoptRoot(std::unique_ptr<GameObject> object) {
  object->scene_ = this;
  object->parent_ = nullptr;
  roots_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject& object) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &object; });
  if (it == roots_.end()) return nullptr;
  std::unique_ptr<GameObject> out = std::move(*it);
  roots_.erase(it);
  return out;
}

namespace {
// An inactive node ends the search of its branch, since nothing below it can be active.
GameObject* FindActive(GameObject& node, std::string_view name) {
  if (!node.ActiveInHierarchy()) return nullptr;
  if (node.Name() == name) return &node;
  for (const auto& child : node.Children()) {
    if (GameObject* found = FindActive(*child, name)) return found;
  }
  return nullptr;
}
}  // namespace

// A bare name matches at any depth. "Canvas/Panel/Button" needs a root "Canvas" and searches it
// for "Panel/Button"; if that fails, the next root of that name is tried.
GameObject* Scene::Find(std::string_view nameOrPath) const {
  const std::size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& root : roots_) {
      if (GameObject* found = FindActive(*root, nameOrPath)) return found;
    }
    return nullptr;
  }
  const std::string_view rootName = nameOrPath.substr(0, slash);
  for (const auto& root : roots_) {
    if (root->Name() != rootName) continue;
    GameObject* found = root->FindChild(nameOrPath.substr(slash + 1));
    if (found != nullptr && found->ActiveInHierarchy()) return found;
  }
  return nullptr;
}

}  // namespace engine
