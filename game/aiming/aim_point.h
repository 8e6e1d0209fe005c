#pragma once
// AimPoint: the crosshair. A sprite that the aiming view shows while the
// finger is down and moves along the laser line. The sprite renderer on its
// own object is looked up by Initialize (which also hides it).

#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class SpriteRenderer;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class AimPoint final : public engine::Component, public Core::IInitializable {
 public:
  static void Describe(engine::TypeBuilder<AimPoint>& t);
  void Initialize() override;
  void Show();
  void Hide();
  bool IsShown() const;
  // Moves the crosshair's object to a world position.
  void Reposition(engine::Vec3 position);

 private:
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;
};

}  // namespace Tarvix
