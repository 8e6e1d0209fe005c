#pragma once
// GameObject: a node of the scene tree. It owns its Transform, its components
// and its children; its Scene owns it when it is a root. Nothing else owns a
// scene object: keep Ref<T> handles to them, never raw pointers across frames.
//
// Activation: ActiveSelf is the object's own flag; ActiveInHierarchy is true
// when it and every ancestor are active. Becoming active in the hierarchy
// creates components that were never created (OnCreate) and enables them
// (OnEnable); becoming inactive disables them and ends their routines.
// Hierarchy queries walk depth first, parents before children, in child order.

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;

class GameObject final : public Object {
 public:
  // Objects are made by Scene::CreateObject or GameObject::CreateChild.
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  Scene& GetScene() const { return *scene_; }
  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  // Layer index 0..31; other values are refused with an error.
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  GameObject* Parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: a root of its scene), at the
  // end of the parent's children. With worldPositionStays the world position,
  // rotation and scale are kept; otherwise the local ones. Moving an object
  // under itself or a descendant is refused with an error.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
  std::size_t ChildCount() const { return children_.size(); }
  GameObject& Child(std::size_t index) const { return *children_.at(index); }
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  GameObject& CreateChild(std::string name);
  // First-generation child by name, or a path of names ("Arm/Hand"), active or not.
  GameObject* FindChild(std::string_view path) const;
  bool IsChildOf(const GameObject& ancestor) const;  // true for itself too
  // "Root/Parent/Name", for logs and error messages.
  std::string Path() const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component& AddComponent(std::unique_ptr<Component> component);
  // The same for an engine part made in code (a joint, a sound source): it
  // counts as scenery, as the registry's copies of its type do.
  template <class T, class... Args>
  T& AddSceneryComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->SetRole(ComponentRole::Scenery);
    return static_cast<T&>(AddComponent(std::move(component)));
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // True when every component is scenery (see ComponentRole): a plain wall,
  // floor or prop with no behaviour of its own. Kept as a count, so asking is free.
  bool IsScenery() const { return scriptedComponents_ == 0; }

  // T may be a component class or an interface that components implement.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
  }
  // Itself, then its descendants. Inactive objects are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (const auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  // Itself, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

 private:
  friend class Scene;
  friend class Loop;
  friend class Component;  // its role counts here

  void PropagateActivation(bool active);
  void RunDestroyHooks();
  void SetSceneRecursive(Scene& scene);
  void NotifyParentChanged();
  std::unique_ptr<GameObject> Detach();

  Scene* scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
  GameObject* parent_ = nullptr;
  int layer_ = 0;
  int scriptedComponents_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool dying_ = false;  // its destroy hooks are running
};

}  // namespace engine
