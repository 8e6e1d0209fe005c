#pragma once
// EffectFlash: a drawn flash that grows and fades over its duration from the
// moment its object comes on (the burst of light of a charge's blast), then
// hides its sprite. It reads the scaled frame delta (fixed headless), so it
// looks the same in every replay; it touches no body.
//
// Who owns what: a component of effect templates (a charge's "Blast" child);
// the sprite is the one on its object unless `_sprite` names another.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class SpriteRenderer;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {

class EffectFlash final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<EffectFlash>& t);

  float Progress() const { return _duration > 0 ? _time / _duration : 1.0f; }

 protected:
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void Apply();

  float _duration = 0.22f;    // seconds of game time
  float _startScale = 0.4f;   // of the object's scale at the start
  float _endScale = 1.6f;
  float _startAlpha = 0.95f;
  engine::Ref<engine::SpriteRenderer> _sprite;  // empty: the one on this object
  engine::Vec3 _baseScale{1, 1, 1};
  float _time = 0;
  bool _based = false;
};

}  // namespace Tarvix
