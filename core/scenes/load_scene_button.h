#pragma once
// LoadSceneButton: a button that opens one scene through the SceneLoader.
//
// Lifecycle: Construct (injected) gives it the loader; when created it finds
// the Button on its own object and listens to its clicks, and it stops
// listening when destroyed. Without a Button it reports an error once and
// does nothing.

#include "core/scenes/loadable_scene.h"
#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Button;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {
class SceneLoader;
}

namespace Core::UI {

class LoadSceneButton final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LoadSceneButton>& t);

  void Construct(SceneLoader& loader) { _loader = &loader; }
  void OnPressed();

  LoadableScene Asset() const { return _asset; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  LoadableScene _asset = LoadableScene::Reception;
  engine::Ref<engine::Button> _button;
  SceneLoader* _loader = nullptr;
  engine::ListenerId _listener = 0;
};

}  // namespace Core::UI
