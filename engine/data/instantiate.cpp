/*
 * Copies an object tree in two passes. The first builds each object and component and records
 * which copy stands for which original; the second copies the registered fields, so a reference
 * can be remapped even when it points at something later in the tree. The public functions use a
 * fresh copier for each call, then run the caller's callback and set the root's active flag, in
 * that order. CopyDormant stops before that last step and leaves the root inactive for its caller.
 */
#include "engine/data/instantiate.h"

#include "engine/core/log.h"
#include "engine/data/copy.h"
#include "engine/data/registry.h"
#include "engine/scene/scene.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

struct CopyPair {
  const Component* from;
  Component* to;
  const TypeInfo* info;
};

// Serves one copy: map_ and pairs_ are not cleared, so a second Copy would also run the first
// one's pairs again.
class TreeCopier {
 public:
  explicit TreeCopier(const Registry& registry) : registry_(registry) {}

  GameObject& Copy(const GameObject& original, GameObject* parent, Scene& scene) {
    GameObject& root = parent != nullptr ? parent->CreateChild(original.Name()) : scene.CreateObject(original.Name());
    // Dormant from here on: nothing below runs a hook until the caller activates it.
    root.SetActive(false);
    Fill(original, root);
    const RemapFn remap = [this](const Object* target) -> Object* {
      auto it = map_.find(target);
      return it == map_.end() ? nullptr : it->second;
    };
    // Fields wait until Fill has mapped the whole tree: a component on the root may refer to a
    // grandchild that has no copy before then.
    for (const CopyPair& p : pairs_) {
      for (const FieldInfo& f : p.info->fields) {
        CopyValue(*f.type, f.address(const_cast<Component*>(p.from)), f.address(p.to), remap);
      }
    }
    return root;
  }

  // Null for a component outside the copied tree, and for one that Fill left out because its type
  // is not registered.
  Component* CopyOf(const Component& c) const {
    auto it = map_.find(&c);
    return it == map_.end() ? nullptr : static_cast<Component*>(it->second);
  }

 private:
  void Fill(const GameObject& from, GameObject& to) {
    map_[&from] = &to;
    // Transforms get their own entry because a field may refer to a Transform directly, not just
    // to its object.
    map_[&from.GetTransform()] = &to.GetTransform();
    to.SetLayer(from.Layer());
    Transform& t = to.GetTransform();
    t.SetLocalPosition(from.GetTransform().LocalPosition());
    t.SetLocalRotation(from.GetTransform().LocalRotation());
    t.SetLocalScale(from.GetTransform().LocalScale());
    for (const auto& c : from.Components()) {
      const Component& original = *c;
      const TypeInfo* info = registry_.Find(original);
      if (info == nullptr) {
        log::Error("Instantiate: '{}' has a component of unregistered type {}; the copy goes without it", from.Path(),
                   DemangledName(typeid(original)));
        continue;
      }
      std::unique_ptr<Component> copy = info->create();
      copy->SetEnabled(c->Enabled());
      Component& added = to.AddComponent(std::move(copy));
      map_[c.get()] = &added;
      pairs_.push_back({c.get(), &added, info});
    }
    for (const auto& child : from.Children()) {
      GameObject& c = to.CreateChild(child->Name());
      // A child can take its own flag at once: the inactive root above it keeps the branch
      // dormant.
      c.SetActive(child->ActiveSelf());
      Fill(*child, c);
    }
  }

  const Registry& registry_;
  std::unordered_map<const Object*, Object*> map_;
  std::vector<CopyPair> pairs_;
};

GameObject& Finish(GameObject& copy, const GameObject& original, const BeforeActivate& beforeActivate) {
  if (beforeActivate) beforeActivate(copy);
  copy.SetActive(original.ActiveSelf());
  return copy;
}

}  // namespace

Scene& GetSceneOf(GameObject& object) { return object.GetScene(); }

GameObject& Instantiate(const Registry& registry, const GameObject& original, GameObject& parent,
                        const BeforeActivate& beforeActivate) {
  return Finish(TreeCopier(registry).Copy(original, &parent, parent.GetScene()), original, beforeActivate);
}

GameObject& Instantiate(const Registry& registry, const GameObject& original, Scene& scene,
                        const BeforeActivate& beforeActivate) {
  return Finish(TreeCopier(registry).Copy(original, nullptr, scene), original, beforeActivate);
}

Component& InstantiateComponent(const Registry& registry, const Component& component, GameObject* parent,
                                Scene& scene, const BeforeActivate& beforeActivate) {
  if (registry.Find(component) == nullptr) {
    throw std::invalid_argument("Instantiate: component type " + DemangledName(typeid(component)) +
                                " is not registered, so it has no copy");
  }
  TreeCopier copier(registry);
  const GameObject& original = component.GetGameObject();
  GameObject& copy = copier.Copy(original, parent, parent != nullptr ? parent->GetScene() : scene);
  // Not null here: the component sits on the object being copied and its type passed the check
  // above. It is looked up before Finish, which may run hooks.
  Component* result = copier.CopyOf(component);
  Finish(copy, original, beforeActivate);
  return *result;
}

namespace detail {
GameObject& CopyDormant(const Registry& registry, const GameObject& original, GameObject* parent, Scene& scene,
                        const Component* wanted, Component** wantedCopy) {
  TreeCopier copier(registry);
  GameObject& copy = copier.Copy(original, parent, scene);
  if (wanted != nullptr && wantedCopy != nullptr) *wantedCopy = copier.CopyOf(*wanted);
  return copy;
}
}  // namespace detail

}  // namespace engine
