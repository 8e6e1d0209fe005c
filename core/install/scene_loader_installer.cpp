#include "core/install/scene_loader_installer.h"

#include "core/scenes/scene_loader.h"
#include "engine/data/instantiate.h"
#include "engine/data/registry.h"
#include "engine/inject/context.h"

namespace Core {

void SceneLoaderInstaller::Describe(engine::TypeBuilder<SceneLoaderInstaller>& t) {
  t.Field("_coreTemplate", &SceneLoaderInstaller::_coreTemplate)
      .Field("_viewTemplate", &SceneLoaderInstaller::_viewTemplate);
}

void SceneLoaderInstaller::InstallBindings() {
  if (!_coreTemplate || !_viewTemplate) {
    throw engine::InjectError("SceneLoaderInstaller: _coreTemplate and _viewTemplate must both be set");
  }
  Container().Bind<SceneLoader>().FromTemplate(*_coreTemplate);
  // The installer's object is still dormant while its context binds, so the
  // copy stays asleep until a load first shows it.
  engine::GameObject& copy = engine::Instantiate(Container().GetRegistry(), *_viewTemplate, GetGameObject());
  auto* view = copy.GetComponent<SceneLoaderView>();
  if (view == nullptr) throw engine::InjectError("SceneLoaderInstaller: _viewTemplate has no SceneLoaderView on its root");
  view->Deactivate();
  Container().BindFromInstance(*view);
}

}  // namespace Core
