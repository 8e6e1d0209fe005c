#pragma once
// Installer: says which object serves each service of an injection context.
// An installer is usually a scene component (derive from engine::Component
// and engine::Installer) listed by its scene file; a plain installer
// registered with Registry::RegisterInstaller works the same way.
//
// Lifecycle contract (engine/inject/context.h has the whole composition):
//   InstallBindings   once, while the context composes, in installer order;
//                     bind through Container()
//   OnCreated         once, after every binding of the context was created and
//                     injected and the context's objects were activated
//                     (component installers may use their OnCreate instead:
//                     it runs in the same step, just before)

namespace engine {

class Context;

class Installer {
 public:
  virtual ~Installer() = default;
  virtual void InstallBindings() = 0;
  virtual void OnCreated() {}

 protected:
  // The context being composed; valid from InstallBindings on.
  Context& Container() const { return *context_; }

 private:
  friend class Context;
  Context* context_ = nullptr;
};

}  // namespace engine
