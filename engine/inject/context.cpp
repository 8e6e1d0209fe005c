/*
 * Keeps one slot per bound type and fills it with an object the first time that type is needed. A
 * lookup climbs from this context through its parents, and the context holding the slot does the
 * creating. Injection walks an object tree and hands this context to each registered construct,
 * whose requests lead back into the same lookup. Compose runs binding, creation, injection and
 * activation in a fixed order, and composed_ decides whether a template copy is activated at once
 * or waits in dormantCopies_.
 */
#include "engine/inject/context.h"

#include "engine/data/instantiate.h"
#include "engine/data/loader.h"
#include "engine/scene/game_object.h"

#include <utility>

namespace engine {

Context::Context(const Registry& registry, Scene& scene, Context* parent)
    : registry_(&registry), scene_(&scene), parent_(parent) {}

Context::~Context() = default;

// Only this context is checked, so a scene may rebind a type its parent binds and hide it. Slots
// live behind unique_ptr because byType_ and the create lambdas keep their addresses while slots_
// grows.
detail::BindingSlot& Context::NewSlot(std::type_index type, std::string name) {
  if (byType_.count(type) != 0) {
    throw InjectError("Bindings are single: " + name + " is already bound in this context");
  }
  slots_.push_back(std::make_unique<detail::BindingSlot>(type));
  detail::BindingSlot& slot = *slots_.back();
  slot.typeName = std::move(name);
  byType_[type] = &slot;
  return slot;
}

detail::BindingSlot* Context::FindSlot(std::type_index type) {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

void* Context::Create(detail::BindingSlot& slot) {
  if (slot.instance != nullptr) return slot.instance;
  if (!slot.create) throw InjectError(slot.typeName + " is bound but nothing serves it (no From...)");
  // If A's factory resolves B and B's resolves A, the second call for A finds the flag set and
  // throws here instead of recursing without end.
  if (slot.creating) throw InjectError("Creating " + slot.typeName + " needs " + slot.typeName + " itself");
  slot.creating = true;
  try {
    slot.instance = slot.create(*this);
  } catch (...) {
    // Without this reset, a later attempt would report a cycle instead of the real failure.
    slot.creating = false;
    throw;
  }
  slot.creating = false;
  if (slot.instance == nullptr) throw InjectError("The binding of " + slot.typeName + " served nothing");
  return slot.instance;
}

void* Context::Find(std::type_index type) {
  if (type == std::type_index(typeid(Context))) return this;
  for (Context* c = this; c != nullptr; c = c->parent_) {
    // The factory receives c, not this, so a project binding cannot pick up a scene's bindings.
    if (detail::BindingSlot* slot = c->FindSlot(type)) return c->Create(*slot);
  }
  return nullptr;
}

// Looks only at the maps and creates nothing, so it is true even for a binding that has no create
// function yet.
bool Context::IsBound(std::type_index type) const {
  for (const Context* c = this; c != nullptr; c = c->parent_) {
    if (c->byType_.count(type) != 0) return true;
  }
  return type == std::type_index(typeid(Context));
}

void* Context::ResolveType(std::type_index type, const std::type_info& asked, const Component* who) {
  if (void* found = Find(type)) return found;
  if (who != nullptr) {
    throw InjectError(registry_->NameOf(*who) + " on '" + who->GetGameObject().Path() + "' asks for " +
                      DemangledName(asked) + " in its Construct, but no context binds it");
  }
  throw InjectError("Nothing binds " + DemangledName(asked) + " in this context or its parents");
}

void* Context::Resolve(std::type_index type, const std::type_info& asked, const Component& who) {
  return ResolveType(type, asked, &who);
}

void Context::AddInstaller(Installer& installer) { installers_.push_back(&installer); }

void Context::AddInstaller(std::unique_ptr<Installer> installer) {
  // The raw pointer must be taken before the move empties the unique_ptr.
  installers_.push_back(installer.get());
  ownedInstallers_.push_back(std::move(installer));
}

void Context::AddStartupInitializable(std::function<void()> call) { initializables_.push_back(std::move(call)); }

bool Context::InjectedAlready(Component& c) {
  // Kept on the component, not in a set here: a set of every component ever
  // injected would grow with each level played.
  return std::exchange(c.injected_, true);
}

void Context::Inject(GameObject& root) {
  // Index loops: a Construct may add objects or components.
  for (std::size_t i = 0; i < root.Components().size(); ++i) {
    Component& c = *root.Components()[i];
    const TypeInfo* info = registry_->Find(c);
    // InjectedAlready comes last because it also sets the mark. The mark is set before the
    // construct runs, so a nested Inject skips this component.
    if (info == nullptr || !info->construct || InjectedAlready(c)) continue;
    info->construct.call(c, *this);
  }
  for (std::size_t i = 0; i < root.ChildCount(); ++i) Inject(root.Child(i));
}

GameObject& Context::CopyForBinding(const GameObject& original, const Component* wanted, Component** wantedCopy,
                                    GameObject* parent) {
  GameObject& copy = detail::CopyDormant(*registry_, original, parent, *scene_, wanted, wantedCopy);
  if (composed_) {
    Inject(copy);
    copy.SetActive(original.ActiveSelf());
  } else {
    // The original's own flag is saved, since the copy is still dormant and an inactive template
    // must give an inactive copy.
    dormantCopies_.emplace_back(&copy, original.ActiveSelf());
  }
  return copy;
}

GameObject& Context::Instantiate(const GameObject& original, GameObject* parent) {
  const BeforeActivate inject = [this](GameObject& copy) { Inject(copy); };
  return parent != nullptr ? engine::Instantiate(*registry_, original, *parent, inject)
                           : engine::Instantiate(*registry_, original, *scene_, inject);
}

Component& Context::InstantiateComponent(const Component& component, GameObject* parent) {
  return engine::InstantiateComponent(*registry_, component, parent, *scene_,
                                      [this](GameObject& copy) { Inject(copy); });
}

void Context::Compose(LoadedScene* scene) {
  if (composed_ || composing_) throw InjectError("A context is composed once");
  composing_ = true;
  if (scene != nullptr) {
    std::vector<Installer*> own;
    for (const InstallerEntry& entry : scene->Installers()) {
      if (entry.component) {
        own.push_back(dynamic_cast<Installer*>(entry.component.Get()));
      } else if (auto made = registry_->CreateInstaller(entry.name)) {
        own.push_back(made.get());
        ownedInstallers_.push_back(std::move(made));
      } else {
        throw InjectError("Unknown installer '" + entry.name + "'");
      }
    }
    // Scene installers go in front: with X added earlier and A, B in the scene, the order is A, B,
    // X.
    installers_.insert(installers_.begin(), own.begin(), own.end());
  }
  // 1. bind
  for (std::size_t i = 0; i < installers_.size(); ++i) {
    installers_[i]->context_ = this;
    installers_[i]->InstallBindings();
  }
  // 2. create, in binding order (the list may grow while creating)
  for (std::size_t i = 0; i < slots_.size(); ++i) Create(*slots_[i]);
  // 3. inject everything the context's scene holds, template copies included
  for (std::size_t i = 0; i < scene_->Roots().size(); ++i) Inject(*scene_->Roots()[i]);
  // Set before the hooks, so a binding copy made by one is activated at once and does not grow
  // dormantCopies_ during the loop over it.
  composed_ = true;
  composing_ = false;
  // 4. creation hooks
  if (scene != nullptr) scene->Activate();
  for (auto& [copy, active] : dormantCopies_) {
    if (copy) copy->SetActive(active);
  }
  dormantCopies_.clear();
  for (Installer* installer : installers_) installer->OnCreated();
  // 5. start-up initialisables
  for (const auto& call : initializables_) call();
}

}  // namespace engine
