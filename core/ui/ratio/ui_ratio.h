#pragma once
// UIRatio and its four kinds: interface elements that take one of two
// authored states by the screen's class, low (width / height at most 1.7:
// 4:3 tablets, portrait phones) or large (16:9 and wider), and UISafeArea,
// which stretches its rectangle over the screen's safe area, and
// UIAspectCover, which keeps a picture of a fixed shape covering the screen.
//
// Who owns what: a UIRatioService on the canvas collects these components,
// initialises them once and calls Refresh whenever the screen changes
// (ui_ratio_service.h). Each component only writes its own element's
// RectTransform (or, for the scale, its Transform); the canvas lays the
// change out before the frame is drawn.
//
// UISafeArea works in screen pixels: its anchors are fractions of the whole
// screen, so it belongs directly under the canvas (or under an element that
// fills it). Its offsets are left as authored; a panel meant to fill the safe
// area has zero offsets.

#include "core/runtime/initializable.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class RectTransform;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

class UIRatio : public engine::Component, public IInitializable {
 public:
  // Finds the element's RectTransform; an object without one is reported and
  // its Refresh does nothing.
  void Initialize() override;
  // Takes the state for the screen's class.
  virtual void Refresh(bool isLow) = 0;

 protected:
  engine::Ref<engine::RectTransform> _transform;
};

class UIRatioPosition final : public UIRatio {
 public:
  static void Describe(engine::TypeBuilder<UIRatioPosition>& t);
  // The anchored position for the screen's class.
  void Refresh(bool isLow) override;
  void SetPositions(engine::Vec2 low, engine::Vec2 large) {
    _lowPosition = low;
    _largePosition = large;
  }

 private:
  engine::Vec2 _lowPosition{};    // anchored position on low screens, canvas units
  engine::Vec2 _largePosition{};  // anchored position on large screens, canvas units
};

class UIRatioScale final : public UIRatio {
 public:
  static void Describe(engine::TypeBuilder<UIRatioScale>& t);
  // The uniform local scale (s, s, s) for the screen's class.
  void Refresh(bool isLow) override;
  void SetScales(float low, float large) {
    _lowScale = low;
    _largeScale = large;
  }

 private:
  float _lowScale = 0.625f;  // local scale on low screens
  float _largeScale = 1.0f;  // local scale on large screens
};

class UIRatioSize final : public UIRatio {
 public:
  static void Describe(engine::TypeBuilder<UIRatioSize>& t);
  // The size delta for the screen's class.
  void Refresh(bool isLow) override;
  void SetSizes(engine::Vec2 low, engine::Vec2 large) {
    _lowSize = low;
    _largeSize = large;
  }

 private:
  engine::Vec2 _lowSize{};    // size delta on low screens, canvas units
  engine::Vec2 _largeSize{};  // size delta on large screens, canvas units
};

class UISafeArea final : public UIRatio {
 public:
  static void Describe(engine::TypeBuilder<UISafeArea>& t);
  // Anchors the element to the screen's safe area on the axes it conforms
  // to (the whole screen on the others); the screen's class does not matter.
  // A screen without area, or anchors that come out negative or not a
  // number, change nothing.
  void Refresh(bool isLow) override;
  void SetConform(bool x, bool y) {
    _isConformX = x;
    _isConformY = y;
  }

 private:
  bool _isConformX = true;  // follows the safe area horizontally
  bool _isConformY = true;  // follows the safe area vertically
};

// UIAspectCover sizes its element to the smallest rectangle of `_aspect`
// (width / height) that covers its canvas, centred on it, so a backdrop
// drawn for one screen shape fills any other without stretching: a wider
// screen crops its top and bottom, a narrower one its sides. Like
// UISafeArea it belongs directly under the canvas. A canvas without area or
// an aspect that is not positive changes nothing.
class UIAspectCover final : public UIRatio {
 public:
  static void Describe(engine::TypeBuilder<UIAspectCover>& t);
  void Refresh(bool isLow) override;
  void SetAspect(float aspect) { _aspect = aspect; }

 private:
  float _aspect = 16.0f / 9.0f;  // the picture's width / height
};

}  // namespace Core::UI
