#pragma once
// Canvas and CanvasGroup: the root of a screen-space UI tree, and the switch
// that fades, locks or lets pointer presses through a whole branch of it.
//
// A Canvas sits on the root object of a UI tree (with a RectTransform). It is
// drawn over the world, after it, in screen space, unless its sortingOrder is
// negative: such a backdrop canvas draws before the world, behind every
// sprite (a level's background picture). Canvases draw in ascending
// sortingOrder (ties: the order they were enabled), and a press goes to the
// highest first. Its rectangle is the screen measured in canvas units: the
// scale factor maps the reference resolution (1920 x 1080) to the screen,
// blending between matching the width (0) and the height (1) in log space, so
// 0.5 keeps the geometric mean of the two ratios. The canvas ignores its own
// object's Transform; children lay out inside its rectangle. A canvas under
// another canvas is an ordinary element of the outer one.
//
// A CanvasGroup affects its object and every descendant: alpha multiplies
// into what they draw, interactable = false makes their controls and pointer
// handlers take nothing (a press on them is swallowed, not passed on), and
// blocksRaycasts = false lets presses pass through them to whatever lies
// below. Nested groups combine: alphas multiply, the flags AND, up to and
// including a group with ignoreParentGroups. A disabled group counts for nothing.
//
// Lifecycle: a Canvas joins the EventSystem of its loop while enabled.

#include "engine/core/math.h"
#include "engine/scene/component.h"

#include <cstdint>

namespace engine {

template <class T>
class TypeBuilder;  // engine/data/registry.h

class RectTransform;

class Canvas final : public Component {
 public:
  Vec2 referenceResolution{1920.0f, 1080.0f};  // canvas units of the reference screen; > 0
  float matchWidthOrHeight = 0.5f;             // 0 width .. 1 height
  int sortingOrder = 0;                        // higher draws later and takes presses first; < 0: behind the world
  static void Describe(TypeBuilder<Canvas>& t);

  // Screen pixels per canvas unit for the loop's current screen size.
  float ScaleFactor() const;
  // The screen in canvas units.
  Vec2 Size() const;
  // True when no ancestor has a Canvas: this canvas lays out and draws its tree.
  bool IsRoot() const;
  RectTransform& Rect() const;

  // Lays out every RectTransform of the tree, parents before children, when
  // something it depends on changed since the last layout: a rect's fields,
  // an element enabled or moved under another parent (both mark the canvas,
  // see RectTransform), the screen's size or the canvas's own fields. A
  // canvas that is clean does nothing, so routing and drawing may ask every
  // frame.
  void Layout();
  // The same whether or not anything changed.
  void LayoutNow();
  // Makes the next Layout run; RectTransform calls it on a change.
  void MarkLayoutDirty() { layoutDirty_ = true; }
  // Whether the next Layout will lay out the tree.
  bool NeedsLayout() const;

  // Screen pixels (origin lower left) to canvas units and back.
  Vec2 ScreenToCanvas(Vec2 screen) const;
  Vec2 CanvasToScreen(Vec2 canvas) const;

  std::uint64_t EnableSerial() const { return enableSerial_; }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // What the last layout was made for: the rect depends on these alone.
  struct Measure {
    Vec2 screen{-1.0f, -1.0f};
    Vec2 referenceResolution{0.0f, 0.0f};
    float matchWidthOrHeight = 0.0f;
    bool operator==(const Measure&) const = default;
  };
  Measure CurrentMeasure() const;
  float ScaleFor(const Measure& measure) const;

  std::uint64_t enableSerial_ = 0;
  bool layoutDirty_ = true;
  Measure laidOutFor_;
  mutable Measure scaledFor_;
  mutable float scale_ = 1.0f;
  mutable bool scaleKnown_ = false;
};

class CanvasGroup final : public Component {
 public:
  float alpha = 1.0f;             // 0..1, multiplied into everything drawn below
  bool interactable = true;       // false: controls and pointer handlers below take nothing
  bool blocksRaycasts = true;     // false: presses pass through to what lies below
  bool ignoreParentGroups = false;
  static void Describe(TypeBuilder<CanvasGroup>& t);

  // The combined state of the groups on an object and its ancestors.
  struct State {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  static State Combined(const GameObject& object);
  // `inherited` (the parent's combined state) with the groups on `object` added.
  static State Apply(State inherited, const GameObject& object);
};

}  // namespace engine
