#pragma once
// PlayerInput: one finger on a full-screen input surface. A press starts
// aiming, drags move the aim, the release fires toward the last press or
// drag position; while the finger is held the aim is refreshed every frame
// (after all updates) so the view follows moving parts of the level.
//
//   state           event            action                             next
//   Enable / Hold   pointer down     StartAiming(press)                 Hold
//   Hold            drag             RotateHand(pointer)                Hold
//   Hold            late update      RotateHand(last position)          Hold
//   Hold            pointer up       Shoot(last press or drag position) Enable
//                   (where it cancels: CancelAiming, no shot)
//   any             ChangeState(s)   -                                  s
// While paused (SetPaused) every pointer event and the late update are
// ignored and the state stays as it was.
//
// A release cancels the aim instead of firing where the finger lifts on the
// character itself (so a press on it, or a drag back to it, takes the aim
// back), or over another UI element than this surface (a HUD button never
// fires a shot). The level checker asks FiresAt, so it never counts on a
// release that would not fire.
//
// Who owns what: a component of the game scene on a UI element that covers
// the game area under the game's canvas (an Image with alpha 0 that catches
// presses); the character and the camera are weak handles. Screen points
// become world points through the main camera (cached by Initialize, found
// again if it goes). Pointer events arrive from the UI event system.

#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/event_system.h"
#include "game/level/level_collaborators.h"

namespace engine {
class Camera;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Tarvix {


class PlayerInput final : public engine::Component,
                          public IPlayerInput,
                          public Core::IInitializable,
                          public engine::PointerDownHandler,
                          public engine::DragHandler,
                          public engine::PointerUpHandler {
 public:
  static void Describe(engine::TypeBuilder<PlayerInput>& t);

  void Construct(ICharacter* character) override;
  void Initialize() override;
  void ChangeState(InputState state) override;
  void SetPaused(bool paused) override { _paused = paused; }
  bool IsPaused() const { return _paused; }

  void OnPointerDown(const engine::PointerEventData& data) override;
  void OnDrag(const engine::PointerEventData& data) override;
  void OnPointerUp(const engine::PointerEventData& data) override;

  // The world point under a screen point (pixels, origin lower left).
  engine::Vec3 ExtractWorldPosition(const engine::PointerEventData& data);
  // Whether a release at this screen point (pixels, origin lower left) cancels the aim.
  bool CancelsAt(engine::Vec2 screen);

  InputState State() const { return _state; }
  bool IsEnabled() const override { return _state == InputState::Enable || _state == InputState::Hold; }
  bool FiresAt(engine::Vec2 screen) override;
  bool IsHold() const { return _state == InputState::Hold; }
  engine::Vec3 LastPointerPosition() const { return _lastPointerPosition; }
  ICharacter* GetCharacter() const { return _character.Get(); }

 protected:
  void OnLateUpdate() override;

 private:
  engine::Ref<ICharacter> _character;
  engine::Ref<engine::Camera> _mainCameraCached;
  InputState _state = InputState::Disable;
  bool _paused = false;
  engine::Vec3 _lastPointerPosition{0, 0, 0};
};

}  // namespace Tarvix
