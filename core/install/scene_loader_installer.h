#pragma once
// SceneLoaderInstaller: binds the project-wide SceneLoader and its loading
// view. The loader is the SceneLoader on a new copy of `_coreTemplate`, a
// root of the project scene, so it survives every scene change; the view is
// a new copy of `_viewTemplate` made a child of the installer's object and
// hidden at once, before anything of it wakes (it is first created when a
// load shows it).

#include "engine/inject/installer.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

class SceneLoaderView;

class SceneLoaderInstaller final : public engine::Component, public engine::Installer {
 public:
  static void Describe(engine::TypeBuilder<SceneLoaderInstaller>& t);
  void InstallBindings() override;

 private:
  engine::Ref<engine::GameObject> _coreTemplate;
  engine::Ref<engine::GameObject> _viewTemplate;
};

}  // namespace Core
