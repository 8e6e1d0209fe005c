#pragma once
// Controls: Button, Toggle and Slider, on the common base Selectable.
//
// A control takes pointer events from the EventSystem when it is interactable:
// its own flag and every CanvasGroup above it. It shows its state on its
// target graphic (by default the Graphic on its own object): the tint of
// normalColor, pressedColor while the pointer holds it, disabledColor when it
// is not interactable, and for an Image target the pressed or disabled sprite
// when one is set. The look is applied after every update (OnLateUpdate), so a
// change of a group's flags shows within the frame.
//
// Events (engine::Event, raised on the main thread during pointer routing or
// from the setter that changed the value):
//   Button::onClick          a press and a release on the button
//   Toggle::onValueChanged   isOn changed, with the new value
//   Slider::onValueChanged   value changed, with the new value
// Setting a value to what it already is raises nothing; the ...WithoutNotify
// setters never raise.

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/event_system.h"

#include <string>

namespace engine {

template <class T>
class TypeBuilder;  // engine/data/registry.h

class Graphic;
class RectTransform;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // empty: the Graphic on this object, found when created
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  std::string pressedSprite;   // for an Image target; empty keeps its sprite
  std::string disabledSprite;
  static void Describe(TypeBuilder<Selectable>& t);

  // Its own flag and all its canvas groups.
  bool IsInteractable() const;
  void SetInteractable(bool value) { interactable = value; }
  // The pointer is holding it now.
  bool IsPressed() const;

  void OnPointerDown(const PointerEventData&) override {}
  void OnPointerUp(const PointerEventData&) override {}

 protected:
  void OnCreate() override;
  void OnLateUpdate() override;
  void OnDisable() override;

 private:
  void ApplyLook(bool live);
};

class Button : public Selectable, public PointerClickHandler {
 public:
  Event<> onClick;
  static void Describe(TypeBuilder<Button>& t);

  // What a tap does: raises onClick if interactable. Also for keyboard or tests.
  void Press();
  void OnPointerClick(const PointerEventData&) override { Press(); }
};

class Toggle : public Selectable, public PointerClickHandler {
 public:
  bool isOn = true;
  Ref<Graphic> graphic;  // shown while on (the check mark); may be empty
  Event<bool> onValueChanged;
  static void Describe(TypeBuilder<Toggle>& t);

  bool IsOn() const { return isOn; }
  // Raises onValueChanged only when the value changes.
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value);
  void OnPointerClick(const PointerEventData&) override;

 protected:
  void OnCreate() override;

 private:
  void ShowGraphic();
};

class Slider : public Selectable, public DragHandler {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;  // values round to the nearest integer
  Ref<RectTransform> fillRect;    // stretched from the left to the value
  Ref<RectTransform> handleRect;  // placed at the value
  float value = 0.0f;  // kept within the bounds by the setters; read through Value()
  Event<float> onValueChanged;
  static void Describe(TypeBuilder<Slider>& t);

  // The value within the bounds (rounded with wholeNumbers).
  float Value() const { return Clamp(value); }
  // Clamped to [minValue, maxValue] (rounded with wholeNumbers); raises
  // onValueChanged only when the stored value changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // Changes the bounds and clamps the value into them (raising if it moved).
  void SetRange(float min, float max);
  // The value as a fraction of the range, 0..1 (0 when the range is empty).
  float NormalizedValue() const;
  void SetNormalizedValue(float fraction);

  void OnPointerDown(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;

 protected:
  void OnCreate() override;

 private:
  float Clamp(float value) const;
  void FollowPointer(Vec2 screen);
  void PlaceFillAndHandle();
};

}  // namespace engine
