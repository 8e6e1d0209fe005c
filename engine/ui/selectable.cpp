/*
 * Implements the state, look and input of the UI controls. Pointer handlers check IsInteractable
 * and then go through the same setters as code does, so both paths clamp, redraw and raise alike.
 * The setters store the new value and update the graphics before raising, so a listener sees a
 * finished control. ApplyLook recomputes the look from current state in each late update, so no
 * setter has to refresh the tint.
 */
#include "engine/ui/selectable.h"

#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// --- Selectable ---------------------------------------------------------------

bool Selectable::IsInteractable() const {
  return interactable && CanvasGroup::Combined(GetGameObject()).interactable;
}

bool Selectable::IsPressed() const {
  const EventSystem* events = GetLoop().FindSystem<EventSystem>();
  return events != nullptr && events->PressedElement() == &GetGameObject();
}

void Selectable::OnCreate() {
  if (!targetGraphic) targetGraphic = GetGameObject().GetComponent<Graphic>();
}

void Selectable::OnLateUpdate() { ApplyLook(true); }
void Selectable::OnDisable() { ApplyLook(false); }

// Disabled wins over pressed, and pressed over normal. When the control itself is being disabled
// (live is false) the tint returns to white, so the graphic does not keep a pressed or disabled
// colour.
void Selectable::ApplyLook(bool live) {
  Graphic* graphic = targetGraphic.Get();
  if (graphic == nullptr) return;
  const bool disabled = live && !IsInteractable();
  const bool pressed = live && !disabled && IsPressed();
  graphic->SetTint(!live ? Color::White() : disabled ? disabledColor : pressed ? pressedColor : normalColor);
  if (auto* image = dynamic_cast<Image*>(graphic)) {
    image->SetOverrideSprite(disabled ? disabledSprite : pressed ? pressedSprite : std::string());
  }
}

// --- Button -------------------------------------------------------------------

void Button::Press() {
  if (IsActiveAndEnabled() && IsInteractable()) onClick.Raise();
}

// --- Toggle -------------------------------------------------------------------

void Toggle::OnCreate() {
  // This override hides the base one, which must be called or an empty targetGraphic would stay
  // empty.
  Selectable::OnCreate();
  ShowGraphic();
}

void Toggle::SetIsOn(bool value) {
  if (value == isOn) return;
  SetIsOnWithoutNotify(value);
  onValueChanged.Raise(value);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
  isOn = value;
  ShowGraphic();
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn);
}

// --- Slider -------------------------------------------------------------------

float Slider::Clamp(float v) const {
  const float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
  // NaN becomes the low bound, since std::clamp would pass it through. Rounding precedes the clamp
  // so the result cannot leave the bounds: in 0..2.5, 2.5 rounds to 3 and comes back to 2.5.
  if (std::isnan(v)) v = low;
  if (wholeNumbers) v = std::round(v);
  return std::clamp(v, low, high);
}

void Slider::OnCreate() {
  Selectable::OnCreate();
  value = Clamp(value);
  PlaceFillAndHandle();
}

void Slider::SetValue(float v) {
  const float old = Value();
  SetValueWithoutNotify(v);
  if (Value() != old) onValueChanged.Raise(Value());
}

void Slider::SetValueWithoutNotify(float v) {
  value = Clamp(v);
  PlaceFillAndHandle();
}

void Slider::SetRange(float min, float max) {
  // Read before the bounds change, because Value() clamps with the current ones. A value of 0.8 in
  // 0..1 becomes 0.5 in 0..0.5 and raises.
  const float old = Value();
  minValue = min;
  maxValue = max;
  SetValueWithoutNotify(value);
  if (Value() != old) onValueChanged.Raise(Value());
}

float Slider::NormalizedValue() const {
  const float range = maxValue - minValue;
  // Reversed bounds work too: from 10 to 0, the value 2 gives -8 / -10 = 0.8.
  return range == 0.0f ? 0.0f : (Value() - minValue) / range;
}

void Slider::SetNormalizedValue(float fraction) {
  if (std::isnan(fraction)) return;
  SetValue(minValue + std::clamp(fraction, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::OnPointerDown(const PointerEventData& data) {
  if (IsInteractable()) FollowPointer(data.position);
}

void Slider::OnDrag(const PointerEventData& data) {
  if (IsInteractable()) FollowPointer(data.position);
}

void Slider::FollowPointer(Vec2 screen) {
  const auto* rect = GetGameObject().GetComponent<RectTransform>();
  const Canvas* canvas = rect != nullptr ? rect->RootCanvas() : nullptr;
  if (canvas == nullptr) return;
  const Affine2D toCanvas = rect->ToCanvas();
  // A zero determinant, as from a zero scale, has no inverse.
  if (toCanvas.a * toCanvas.d - toCanvas.b * toCanvas.c == 0.0f) return;
  const Vec2 point = canvas->ScreenToCanvas(screen);
  const Vec3 local = toCanvas.Inverse().Apply({point.x, point.y, 0.0f});
  const UiRect r = rect->Rect();
  if (r.width <= 0.0f) return;
  // r.x is the left edge relative to the pivot. With width 200 and a centred pivot it is -100, so
  // local x 50 gives 150 / 200 = 0.75.
  SetNormalizedValue((local.x - r.x) / r.width);
}

void Slider::PlaceFillAndHandle() {
  const float n = NormalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    fill->SetAnchors({0.0f, fill->AnchorMin().y}, {n, fill->AnchorMax().y});
  }
  if (RectTransform* handle = handleRect.Get()) {
    handle->SetAnchors({n, handle->AnchorMin().y}, {n, handle->AnchorMax().y});
  }
}

}  // namespace engine
