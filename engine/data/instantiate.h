#pragma once
// Instantiate: copies an object tree (a live object of a scene, or the root of
// a loaded template file) under a parent or as a root of a scene.
//
// The copy gets the original's names, active flags, layers, local transforms
// and, for every registered component, a default-constructed component with
// every registered field copied and its enabled flag. References that point
// inside the copied tree (objects, transforms, components) are remapped to the
// copies; references outside it keep pointing at their originals. Anything
// not registered as a field is runtime state and keeps its constructor's
// default. A component whose type is not registered cannot be copied: it is
// left out with an error in the log.
//
// The copy is built dormant (its root inactive), so no hook runs until the
// whole tree is filled in: `beforeActivate` sees the finished copy (the
// injection container injects it there), then the root takes the original's
// active flag, and OnCreate/OnEnable run if it is active in the hierarchy.
// An inactive original gives an inactive copy.

#include <functional>
#include <type_traits>

namespace engine {

class Component;
class GameObject;
class Registry;
class Scene;

using BeforeActivate = std::function<void(GameObject& copy)>;

// A copy of `original` as the last child of `parent`.
GameObject& Instantiate(const Registry& registry, const GameObject& original, GameObject& parent,
                        const BeforeActivate& beforeActivate = {});
// A copy of `original` as a root of `scene`.
GameObject& Instantiate(const Registry& registry, const GameObject& original, Scene& scene,
                        const BeforeActivate& beforeActivate = {});

// The copy of `component` on a copy of its whole object (under `parent`, or a
// root of `scene`). Throws std::invalid_argument when the component's type is
// not registered (its copy would not exist).
Component& InstantiateComponent(const Registry& registry, const Component& component, GameObject* parent,
                                Scene& scene, const BeforeActivate& beforeActivate = {});

// The scene of an object (kept out of line so this header stays light).
Scene& GetSceneOf(GameObject& object);

template <class T>
T& Instantiate(const Registry& registry, const T& component, GameObject& parent,
               const BeforeActivate& beforeActivate = {}) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T&>(InstantiateComponent(registry, component, &parent, GetSceneOf(parent), beforeActivate));
}
template <class T>
T& Instantiate(const Registry& registry, const T& component, Scene& scene, const BeforeActivate& beforeActivate = {}) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T&>(InstantiateComponent(registry, component, nullptr, scene, beforeActivate));
}

namespace detail {
// The copy without activation: its root is inactive; the caller sets the flag.
// Used by the loader for templates nested inside other files.
// With `wanted` (a component of the original tree), `wantedCopy` receives its copy.
GameObject& CopyDormant(const Registry& registry, const GameObject& original, GameObject* parent, Scene& scene,
                        const Component* wanted = nullptr, Component** wantedCopy = nullptr);
}  // namespace detail

}  // namespace engine
