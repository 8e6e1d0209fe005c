/*
 * Keeps the scene tree's structure and life cycle in step: who owns an object, whether it is
 * active, and when its components' hooks run. SetActive, SetParent and CreateChild lead to
 * PropagateActivation, which walks the subtree and hands components to the Loop or takes them
 * back. SetParent pulls the object out of its old owner through Detach, then passes the unique_ptr
 * to the new one. Hooks can change the tree during a walk, so the walks that call them go by index
 * and reread the size at each step.
 */
#include "engine/scene/game_object.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/scene/scene.h"

#include <algorithm>

namespace engine {

GameObject::GameObject(Scene& scene, std::string name)
    : Object(std::move(name)), scene_(&scene), transform_(*this) {}

GameObject::~GameObject() {
  // Children go first, then components, so no component outlives its object's subtree.
  children_.clear();
  components_.clear();
}

// The hook runs only when the value really changes, and children keep their own layers.
void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::Error("Layer {} refused for '{}': layers are 0 to 31", layer, Path());
    return;
  }
  if (layer_ == layer) return;
  layer_ = layer;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    CallHook(c, "OnLayerChanged", [&] { c.OnLayerChanged(); });
  }
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || dying_) return;
  activeSelf_ = active;
  // A root has no parent to ask, so it counts as having an active one until its scene unloads.
  // Under an inactive parent only the flag changes, and it takes effect once that parent
  // activates.
  const bool parentActive = parent_ != nullptr ? parent_->activeInHierarchy_ : !scene_->unloading_;
  if (parentActive) PropagateActivation(active);
}

void GameObject::PropagateActivation(bool active) {
  Loop& loop = scene_->GetLoop();
  if (active) {
    // A child whose own flag is off ends the walk here, so everything below it stays inactive too.
    if (activeInHierarchy_ || !activeSelf_) return;
    activeInHierarchy_ = true;
    // Index loops: a hook may add components or children, or deactivate us.
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
      Component& c = *components_[i];
      if (c.destroyed_) continue;
      if (!c.created_) {
        // Set before the hook, so a nested activation from within OnCreate cannot run it a second
        // time.
        c.created_ = true;
        CallHook(c, "OnCreate", [&] { c.OnCreate(); });
      }
      if (activeInHierarchy_ && c.enabled_) loop.EnableComponent(c);
    }
    for (std::size_t i = 0; i < children_.size() && activeInHierarchy_; ++i) {
      children_[i]->PropagateActivation(true);
    }
  } else {
    if (!activeInHierarchy_) return;
    // Cleared before the components are disabled, so an activation loop of this object still on
    // the stack stops at its next test.
    activeInHierarchy_ = false;
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      loop.DisableComponent(c);
      loop.GetScheduler().StopAll(c);
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->PropagateActivation(false);
  }
}

// On an inactive object OnCreate waits for the first activation. The returned reference survives
// growth of components_, because the vector holds pointers.
Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  if (c.role_ == ComponentRole::Scripted) ++scriptedComponents_;
  components_.push_back(std::move(component));
  if (activeInHierarchy_) {
    c.created_ = true;
    CallHook(c, "OnCreate", [&] { c.OnCreate(); });
    // OnCreate may have deactivated the object or disabled the component, so the state is tested
    // again.
    if (activeInHierarchy_ && c.enabled_ && !c.destroyed_) scene_->GetLoop().EnableComponent(c);
  }
  return c;
}

// With worldPositionStays off, SetParent writes no local value afterwards, so the two calls here
// are what count the move and drop matrices built on the old parent.
std::unique_ptr<GameObject> GameObject::Detach() {
  Transform::NoteChange();  // the world pose below this object may change
  transform_.ForgetWorld();
  std::unique_ptr<GameObject> self;
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
  } else {
    self = scene_->ReleaseRoot(*this);
  }
  return self;
}

void GameObject::SetSceneRecursive(Scene& scene) {
  scene_ = &scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

void GameObject::NotifyParentChanged() {
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    CallHook(c, "OnParentChanged", [&] { c.OnParentChanged(); });
  }
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->NotifyParentChanged();
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (dying_) return;
  if (parent != nullptr && parent->IsChildOf(*this)) {
    log::Error("'{}' cannot become a child of '{}', which is itself or one of its descendants", Path(),
               parent->Path());
    return;
  }
  if (parent == parent_) return;
  // The world pose must be read before Detach, while the old parent chain still defines it.
  const Vec3 position = transform_.Position();
  const float rotation = transform_.Rotation();
  const Vec3 scale = transform_.LossyScale();
  const bool wasActive = activeInHierarchy_;

  // Until the push or AdoptRoot below, this local pointer is the object's only owner.
  std::unique_ptr<GameObject> self = Detach();
  if (parent != nullptr) {
    if (parent->scene_ != scene_) SetSceneRecursive(*parent->scene_);
    parent_ = parent;
    parent->children_.push_back(std::move(self));
  } else {
    scene_->AdoptRoot(std::move(self));
  }

  if (worldPositionStays) {
    transform_.SetPosition(position);
    transform_.SetRotation(rotation);
    // Local scale is world scale over parent scale: 6 under a parent of 2 becomes 3. A parent
    // scale of zero gives 0 instead of an infinity or NaN.
    const Vec3 parentScale = parent_ != nullptr ? parent_->transform_.LossyScale() : Vec3{1, 1, 1};
    auto divide = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    transform_.SetLocalScale({divide(scale.x, parentScale.x), divide(scale.y, parentScale.y),
                              divide(scale.z, parentScale.z)});
  }
  NotifyParentChanged();

  // Activation follows the new parent only if the result differs: a move between two active
  // parents does not propagate, while a move under an inactive one deactivates the subtree.
  const bool parentActive = parent_ != nullptr ? parent_->activeInHierarchy_ : !scene_->unloading_;
  const bool shouldBeActive = activeSelf_ && parentActive;
  if (shouldBeActive != wasActive) PropagateActivation(shouldBeActive);
}

std::size_t GameObject::SiblingIndex() const {
  const auto& siblings = parent_ != nullptr ? parent_->children_ : scene_->roots_;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return i;
  }
  return 0;
}

// The index is the final position, counted after removal: moving A to 2 in A, B, C, D leaves B, C,
// D, then inserts to give B, C, A, D. Too large an index means last.
void GameObject::SetSiblingIndex(std::size_t index) {
  auto& siblings = parent_ != nullptr ? parent_->children_ : scene_->roots_;
  const std::size_t from = SiblingIndex();
  index = std::min(index, siblings.size() - 1);
  std::unique_ptr<GameObject> self = std::move(siblings[from]);
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

GameObject& GameObject::CreateChild(std::string name) {
  auto child = std::make_unique<GameObject>(*scene_, std::move(name));
  GameObject& ref = *child;
  ref.parent_ = this;
  children_.push_back(std::move(child));
  if (activeInHierarchy_) ref.PropagateActivation(true);
  return ref;
}

// "Arm/Hand" takes "Arm" first, then looks for "Hand" below it. The first child with a matching
// name is followed with no going back to a later namesake, and an empty path gives nullptr.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty() && node != nullptr) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const auto& child : node->children_) {
      if (child->Name() == part) {
        next = child.get();
        break;
      }
    }
    node = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return node == this ? nullptr : const_cast<GameObject*>(node);
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = this; o != nullptr; o = o->parent_) {
    if (o == &ancestor) return true;
  }
  return false;
}

std::string GameObject::Path() const {
  return parent_ != nullptr ? parent_->Path() + "/" + Name() : Name();
}

// While dying_ is set, SetActive and SetParent return at once, so a hook cannot revive or move the
// object. Components are disabled before OnDestroy, which runs only for those that had OnCreate.
void GameObject::RunDestroyHooks() {
  // Mark the whole subtree first: hooks below must see it as dying.
  dying_ = true;
  for (auto& child : children_) child->dying_ = true;
  Loop& loop = scene_->GetLoop();
  if (activeInHierarchy_) PropagateActivation(false);
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.created_ && !c.destroyed_) {
      c.destroyed_ = true;
      CallHook(c, "OnDestroy", [&] { c.OnDestroy(); });
    }
    // Deactivation stops routines but leaves invokes, and OnDestroy may start more of either, so
    // both are ended after the hook.
    loop.GetScheduler().StopAll(c);
    loop.GetScheduler().CancelAllInvokes(c);
  }
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RunDestroyHooks();
}

}  // namespace engine
