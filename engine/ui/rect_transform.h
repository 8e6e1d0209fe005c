#pragma once
// RectTransform: the rectangle of a UI element, laid out inside its parent's.
//
// Every object of a canvas tree carries one. The object's Transform still
// holds where it sits (local position, scale, rotation about z); the
// RectTransform decides that position and its size from the parent's
// rectangle each time the canvas lays out (before pointer routing and before
// drawing):
//
//   anchor points   parent rect min + anchorMin / anchorMax x parent size
//   size            (anchorMax - anchorMin) x parent size + sizeDelta
//   local position  lerp(anchor points, pivot) + anchoredPosition
//   rectangle       (-pivot x size, size), in the element's own space
//
// So equal anchors pin the element to one point of its parent (sizeDelta is
// then its size), and split anchors stretch it with the parent (sizeDelta is
// then what it adds to the stretched span; anchors 0..1 with sizeDelta 0 fill
// the parent). Units are canvas units: 1920 x 1080 on the reference screen.
//
// The fields are the authored state; a layout keeps anchoredPosition across
// parent resizes. Moving the object's Transform directly (a tween, say) is
// taken over as a change of anchoredPosition, once the element has been laid
// out once: AnchoredPosition() says so at once, the field takes it at the next
// layout or set; SetLocalPosition works at any time.
// The canvas's own RectTransform is sized by the canvas to the screen.
//
// The fields are behind setters so that the canvas knows when to lay out: a
// setter that changes a value marks the element's root canvas for layout, one
// that changes nothing marks nothing. An element enabled (its object becoming
// active) or moved under another parent marks it too. A move of the Transform
// alone needs no layout: placing, hit testing and drawing read the fields
// with the move taken in, and the Transform already stands where it was moved.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace engine {

template <class T>
class TypeBuilder;  // engine/data/registry.h

class Canvas;

// An axis-aligned rectangle: its lower-left corner and its size.
struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;

  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges count as inside, so a press on a shared border hits the top-most.
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const UiRect&) const = default;
  static void Describe(TypeBuilder<UiRect>& t);
};

class RectTransform final : public Component {
 public:
  static void Describe(TypeBuilder<RectTransform>& t);

  // Fractions of the parent rect, 0..1 (may go beyond).
  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMin(Vec2 anchor);
  void SetAnchorMax(Vec2 anchor);
  void SetAnchors(Vec2 min, Vec2 max);
  // The fraction of its own rect that sits at the local position.
  Vec2 Pivot() const { return pivot_; }
  void SetPivot(Vec2 pivot);
  // Canvas units from the anchor reference point to the pivot, with any move
  // of the Transform since the last layout taken in. Setting it replaces such
  // a move rather than adding to it.
  Vec2 AnchoredPosition() const { return EffectiveAnchored(); }
  void SetAnchoredPosition(Vec2 position);
  // Canvas units added to the anchored span.
  Vec2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vec2 size);

  // Asks the root canvas of this element to lay out at its next pass. The
  // setters do it; a writer that reaches the fields another way (through the
  // registry) calls it after.
  void MarkLayoutDirty() const;

  // The rectangle in the element's own space (the pivot at the origin).
  UiRect Rect() const;
  // The parent's rectangle in the parent's space; a zero rect at the parent's
  // origin when the parent has no RectTransform.
  UiRect ParentRect() const;
  // Where the pivot sits in the parent's space with the current parent rect.
  Vec2 AnchorReference() const;

  // Where the element sits inside a given parent rectangle: its local
  // position (the pivot, in the parent's space) and its own rectangle.
  struct Placement {
    Vec2 position{0, 0};
    UiRect rect;
  };
  Placement PlaceIn(const UiRect& parentRect) const;

  // Sets the rect's extent on one axis (0 = x, 1 = y), keeping the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  Vec3 LocalPosition() const;
  // Moves the element to a local position; anchoredPosition follows.
  void SetLocalPosition(Vec3 position);
  Vec3 LocalScale() const;
  void SetLocalScale(Vec3 scale);
  float LocalRotation() const;  // degrees about z
  void SetLocalRotation(float degrees);

  // Writes the local position from the fields inside the given parent
  // rectangle (the canvas's layout walks its tree top-down with it).
  void Layout(const UiRect& parentRect);

  // The canvas whose tree this element belongs to (the nearest ancestor canvas
  // that is not nested in another), or null.
  Canvas* RootCanvas() const;
  // The map from the element's own space to its root canvas's space (canvas
  // units, origin at the canvas's lower-left corner), from the fields as they
  // stand now, so it is right before the next layout too.
  Affine2D ToCanvas() const;
  // The four corners in canvas space, counter-clockwise from the lower left.
  void CanvasCorners(Vec2 out[4]) const;
  // The bounding box of those corners in screen pixels (origin lower left).
  UiRect ScreenRect() const;

 protected:
  // An element that comes into its tree, or into another place of it, is laid out.
  void OnEnable() override;
  void OnParentChanged() override;

 private:
  // anchoredPosition plus any move of the Transform made since the last layout.
  Vec2 EffectiveAnchored() const;
  // Sets a field, marking the canvas when the value changes.
  void Assign(Vec2& field, Vec2 value);

  // The authored fields; content files name them without the underscore.
  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{0.0f, 0.0f};
  Vec2 sizeDelta_{100.0f, 100.0f};

  Vec2 lastWritten_{0, 0};  // the local position Layout last wrote
  bool laidOut_ = false;
};

// The object's RectTransform, added (with its defaults) when it has none.
RectTransform& EnsureRectTransform(GameObject& object);

}  // namespace engine
