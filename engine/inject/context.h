#pragma once
// The injection container. A Context holds single bindings (one object per
// bound type) and hands them to every component whose registered Construct
// asks for them (engine/data/registry.h).
//
// Contexts. The project context is composed once at start and lives for the
// run; it has no parent. Each loaded scene gets a scene context whose parent
// is the project context: a type not bound in the scene resolves from the
// project, so every scene sees the same project services, while a scene's own
// bindings are made anew with each scene. A context asked for itself
// (Construct(engine::Context&)) gives itself.
//
// Ownership. A context owns what it creates with FromNew / FromFactory and its
// plain installers; FromInstance and FromScene objects belong to whoever owned
// them; FromTemplate copies belong to the context's scene. Destroy a scene
// context before its scene is unloaded and before its parent.
//
// Composition (Compose), in this order:
//   1. bind: every installer's InstallBindings, in installer order
//   2. create: every binding is created or adopted, in binding order
//      (a factory that resolves another binding creates that one first)
//   3. inject: every component of the context's scene with a Construct, once
//   4. creation hooks: the scene's dormant objects and template copies are
//      activated (OnCreate / OnEnable run, component installers' included),
//      then each installer's OnCreated, in installer order
//   5. start-up initialisables, in the order they were added
// After composition, Instantiate copies templates through the container:
// copied dormant, injected, then activated.
//
// Errors: a missing binding throws InjectError naming the component, its
// object and the type it asked for; binding a type twice in one context, a
// binding never served, and a cycle of factories throw InjectError too.
// Main thread only.

#include "engine/data/registry.h"
#include "engine/inject/installer.h"
#include "engine/scene/scene.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;
class LoadedScene;
class Scene;

class InjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Context;

namespace detail {
struct BindingSlot {
  std::type_index type;
  std::string typeName;
  std::function<void*(Context&)> create;  // makes or adopts the object; returns it as the bound type
  std::shared_ptr<void> owned;
  void* instance = nullptr;
  bool creating = false;
  explicit BindingSlot(std::type_index t) : type(t) {}
};
}  // namespace detail

// Says what serves one bound type. Made by Context::Bind<T>().
template <class T>
class Binding {
 public:
  // An existing object, not owned.
  Binding& FromInstance(T& instance) {
    T* p = &instance;
    slot_->create = [p](Context&) -> void* { return p; };
    return *this;
  }
  // A new plain object made by the container (from copies of `args`), owned by the context.
  template <class... Args>
  Binding& FromNew(Args... args) {
    detail::BindingSlot* slot = slot_;
    slot_->create = [slot, args...](Context&) -> void* {
      auto made = std::make_shared<T>(args...);
      slot->owned = made;
      return made.get();
    };
    return *this;
  }
  // A new object made by `factory`, which may resolve other bindings; owned by the context.
  Binding& FromFactory(std::function<std::unique_ptr<T>(Context&)> factory) {
    detail::BindingSlot* slot = slot_;
    slot_->create = [slot, factory = std::move(factory)](Context& c) -> void* {
      std::shared_ptr<T> made(factory(c));
      slot->owned = made;
      return made.get();
    };
    return *this;
  }
  // The component of type T on a new copy of the template object `original`
  // (under `parent`, or a root of the context's scene). T must be a registered component.
  Binding& FromTemplate(const GameObject& original, GameObject* parent = nullptr);
  // The copy of the template component `original` (on a copy of its object).
  Binding& FromTemplate(const T& original, GameObject* parent = nullptr);
  // The first T among the objects of the context's scene, active or not.
  Binding& FromScene();

 private:
  friend class Context;
  Binding(Context& context, detail::BindingSlot& slot) : context_(&context), slot_(&slot) {}
  Context* context_;
  detail::BindingSlot* slot_;
};

class Context final : public Injector {
 public:
  // `scene` holds the context's objects: what is injected at composition and
  // where template copies go. `parent` is null for the project context.
  Context(const Registry& registry, Scene& scene, Context* parent = nullptr);
  ~Context() override;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Binds type T (a class or an interface) in this context. Once per type.
  template <class T>
  Binding<T> Bind() {
    return Binding<T>(*this, NewSlot(std::type_index(typeid(T)), DemangledName(typeid(T))));
  }
  // Binds T to `instance` at once (the installers' BindFromInstance).
  template <class T>
  void BindFromInstance(T& instance) {
    Bind<T>().FromInstance(instance);
  }

  // Installers of this context, composed in the order added.
  void AddInstaller(Installer& installer);               // not owned (an installer component)
  void AddInstaller(std::unique_ptr<Installer> installer);  // owned (a plain installer)

  // A call run once in step 5 of the composition.
  void AddStartupInitializable(std::function<void()> call);
  // Step 5 resolves the bound T and calls `method` on it.
  template <class T>
  void AddStartupInitializable(void (T::*method)()) {
    AddStartupInitializable([this, method] { (Resolve<T>().*method)(); });
  }

  // Composes the context (steps above). With a loaded scene, its installers
  // are added first and its roots are activated in step 4. Once only.
  void Compose(LoadedScene* scene = nullptr);
  bool IsComposed() const { return composed_; }

  template <class T>
  T& Resolve() {
    return *static_cast<T*>(ResolveType(std::type_index(typeid(T)), typeid(T), nullptr));
  }
  // The bound T, or null when neither this context nor a parent binds it.
  template <class T>
  T* TryResolve() {
    return static_cast<T*>(Find(std::type_index(typeid(T))));
  }
  bool IsBound(std::type_index type) const;  // here or in a parent

  void* Resolve(std::type_index type, const std::type_info& asked, const Component& who) override;

  // Runs the Construct of every component of the tree that has one and was
  // not injected yet (inactive objects included).
  void Inject(GameObject& root);
  // A copy of `original` through the container: built dormant, injected, then activated.
  GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
  template <class T>
  T& Instantiate(const T& component, GameObject* parent = nullptr) {
    return static_cast<T&>(InstantiateComponent(component, parent));
  }
  Component& InstantiateComponent(const Component& component, GameObject* parent = nullptr);

  Context* Parent() const { return parent_; }
  Scene& GetScene() const { return *scene_; }
  const Registry& GetRegistry() const { return *registry_; }

 private:
  template <class T>
  friend class Binding;

  detail::BindingSlot& NewSlot(std::type_index type, std::string name);
  detail::BindingSlot* FindSlot(std::type_index type);
  void* Find(std::type_index type);
  void* Create(detail::BindingSlot& slot);
  void* ResolveType(std::type_index type, const std::type_info& asked, const Component* who);
  // A dormant copy, activated now when composed, else in step 4.
  GameObject& CopyForBinding(const GameObject& original, const Component* wanted, Component** wantedCopy,
                             GameObject* parent);
  bool InjectedAlready(Component& c);

  const Registry* registry_;
  Scene* scene_;
  Context* parent_;
  std::vector<std::unique_ptr<detail::BindingSlot>> slots_;
  std::unordered_map<std::type_index, detail::BindingSlot*> byType_;
  std::vector<Installer*> installers_;
  std::vector<std::unique_ptr<Installer>> ownedInstallers_;
  std::vector<std::function<void()>> initializables_;
  std::vector<std::pair<Ref<GameObject>, bool>> dormantCopies_;
  bool composing_ = false;
  bool composed_ = false;
};

// ---------------------------------------------------------------------------

template <class T>
Binding<T>& Binding<T>::FromTemplate(const GameObject& original, GameObject* parent) {
  static_assert(std::is_base_of_v<Component, T> || std::is_polymorphic_v<T>,
                "FromTemplate binds a component (or an interface a component implements)");
  const GameObject* o = &original;
  slot_->create = [o, parent](Context& c) -> void* {
    GameObject& copy = c.CopyForBinding(*o, nullptr, nullptr, parent);
    T* found = copy.GetComponent<T>();
    if (found == nullptr) {
      throw InjectError("Binding of " + DemangledName(typeid(T)) + ": template '" + o->Name() +
                        "' has no such component on its root");
    }
    return found;
  };
  return *this;
}

template <class T>
Binding<T>& Binding<T>::FromTemplate(const T& original, GameObject* parent) {
  static_assert(std::is_base_of_v<Component, T>, "FromTemplate(component) binds a component type");
  const T* o = &original;
  slot_->create = [o, parent](Context& c) -> void* {
    Component* copy = nullptr;
    c.CopyForBinding(o->GetGameObject(), o, &copy, parent);
    if (copy == nullptr) throw InjectError("Binding of " + DemangledName(typeid(T)) + ": its type is not registered");
    return static_cast<T*>(copy);
  };
  return *this;
}

template <class T>
Binding<T>& Binding<T>::FromScene() {
  slot_->create = [](Context& c) -> void* {
    T* found = c.GetScene().template FindObjectOfType<T>(true);
    if (found == nullptr) {
      throw InjectError("Binding of " + DemangledName(typeid(T)) + ": no such component in scene '" +
                        c.GetScene().Name() + "'");
    }
    return found;
  };
  return *this;
}

}  // namespace engine
