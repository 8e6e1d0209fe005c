/*
 * Translates pointer events into character commands, with _state deciding which events count.
 * Press and drag store a world point that the late update and the release use again, so the aim
 * always follows the last stored point. The release position only decides between firing and
 * cancelling.
 */
#include "game/player/player_input.h"

#include "engine/data/registry.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"

namespace Tarvix {

void PlayerInput::Describe(engine::TypeBuilder<PlayerInput>& t) { (void)t; }

void PlayerInput::Construct(ICharacter* character) { _character = character; }

void PlayerInput::Initialize() { _mainCameraCached = engine::Camera::Main(); }

void PlayerInput::ChangeState(InputState state) { _state = state; }

engine::Vec3 PlayerInput::ExtractWorldPosition(const engine::PointerEventData& data) {
  // A lost camera is looked up again; if there is none, the screen point itself is returned as the
  // world point.
  if (!_mainCameraCached) _mainCameraCached = engine::Camera::Main();
  const engine::Vec3 screen{data.position.x, data.position.y, 0.0f};
  engine::Camera* camera = _mainCameraCached.Get();
  return camera != nullptr ? camera->ScreenToWorldPoint(screen) : screen;
}

void PlayerInput::OnPointerDown(const engine::PointerEventData& data) {
  if (_paused || !IsEnabled()) return;
  _lastPointerPosition = ExtractWorldPosition(data);
  _state = InputState::Hold;
  if (ICharacter* character = _character.Get()) character->StartAiming(_lastPointerPosition);
}

void PlayerInput::OnDrag(const engine::PointerEventData& data) {
  if (_paused || !IsHold()) return;
  _lastPointerPosition = ExtractWorldPosition(data);
  if (ICharacter* character = _character.Get()) character->RotateHand(_lastPointerPosition);
}

void PlayerInput::OnLateUpdate() {
  if (_paused || !IsHold()) return;
  // Sends the stored world point without projecting the finger again, so the target stays fixed in
  // the world even if the camera moves under a still finger.
  if (ICharacter* character = _character.Get()) character->RotateHand(_lastPointerPosition);
}

bool PlayerInput::CancelsAt(engine::Vec2 screen) {
  const engine::GameObject* over = GetLoop().System<engine::EventSystem>().ElementAt(screen);
  // Having no element under the point does not cancel by itself; the character test below still
  // decides.
  if (over != nullptr && over != &GetGameObject()) return true;
  const ICharacter* character = _character.Get();
  if (character == nullptr) return false;
  engine::PointerEventData at;
  at.position = screen;
  const engine::Vec3 world = ExtractWorldPosition(at);
  return character->IsOnCharacter({world.x, world.y});
}

bool PlayerInput::FiresAt(engine::Vec2 screen) {
  // Needs this surface itself to be the element found, so a point with no element gives false.
  return GetLoop().System<engine::EventSystem>().ElementAt(screen) == &GetGameObject() && !CancelsAt(screen);
}

void PlayerInput::OnPointerUp(const engine::PointerEventData& data) {
  if (_paused || !IsHold()) return;
  // Set before the character test, so the hold ends even when the character is gone.
  _state = InputState::Enable;
  ICharacter* character = _character.Get();
  if (character == nullptr) return;
  if (CancelsAt(data.position)) {
    character->CancelAiming(_lastPointerPosition);
  } else {
    character->Shoot(_lastPointerPosition);
  }
}

}  // namespace Tarvix
