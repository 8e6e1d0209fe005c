/*
 * Works out an element's rectangle from its anchors, pivot, size delta and anchored position, and
 * keeps this in step with the object's Transform. Layout writes the computed position to the
 * Transform and notes it in lastWritten_; EffectiveAnchored reads a later difference between the
 * two as a move made directly on the Transform and adds it in. Field setters mark the root canvas
 * dirty, while queries such as Rect and ToCanvas compute from the current fields without waiting
 * for a layout.
 */
#include "engine/ui/rect_transform.h"

#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_tree.h"

#include <algorithm>

namespace engine {

namespace {

// The canvas that lays out this object itself, if it is the root of a tree.
const Canvas* OwnRootCanvas(const GameObject& object) {
  const Canvas* canvas = ui_detail::FindExact<Canvas>(object);
  return canvas != nullptr && canvas->IsRoot() ? canvas : nullptr;
}

Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return a + (b - a) * t; }

}  // namespace

UiRect RectTransform::ParentRect() const {
  const GameObject* parent = GetGameObject().Parent();
  // Rect calls back into this function, so a query climbs the parents until a root canvas or an
  // object without a RectTransform; nothing is cached on the way.
  const RectTransform* rect = parent != nullptr ? ui_detail::FindExact<RectTransform>(*parent) : nullptr;
  return rect != nullptr ? rect->Rect() : UiRect{};
}

RectTransform::Placement RectTransform::PlaceIn(const UiRect& parent) const {
  const Vec2 low = parent.Min() + anchorMin_ * parent.Size();
  const Vec2 high = parent.Min() + anchorMax_ * parent.Size();
  const Vec2 size = high - low + sizeDelta_;
  // The position is the pivot point in the parent's space, and the rectangle is laid around that
  // pivot as its origin. In a 200 x 100 parent with its corner at (0, 0), anchors (0, 0) to (1,
  // 1), size delta (-20, -10), a centred pivot and no offset give position (100, 50) and the
  // rectangle (-90, -45, 180, 90).
  return {Lerp(low, high, pivot_) + EffectiveAnchored(), {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y}};
}

UiRect RectTransform::Rect() const {
  // A root canvas takes its size from the canvas; its anchors and size delta play no part.
  if (const Canvas* canvas = OwnRootCanvas(GetGameObject())) {
    const Vec2 size = canvas->Size();
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  }
  return PlaceIn(ParentRect()).rect;
}

Vec2 RectTransform::AnchorReference() const {
  const UiRect parent = ParentRect();
  const Vec2 low = parent.Min() + anchorMin_ * parent.Size();
  const Vec2 high = parent.Min() + anchorMax_ * parent.Size();
  return Lerp(low, high, pivot_);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  if (axis != 0 && axis != 1) return;
  const Vec2 parent = ParentRect().Size();
  Vec2 delta = sizeDelta_;
  // Size delta is what remains after the anchor span. With a parent 200 wide and anchors at 0.25
  // and 0.75 the span is 100, so a size of 150 needs a delta of 50.
  delta[axis] = size - (anchorMax_[axis] - anchorMin_[axis]) * parent[axis];
  SetSizeDelta(delta);
}

Vec2 RectTransform::EffectiveAnchored() const {
  const Vec3 local = GetTransform().LocalPosition();
  // Before the first layout lastWritten_ has no meaning, hence the flag. Afterwards, if 10 was
  // written and a tween has moved x to 15, the extra 5 counts as part of the anchored position.
  if (laidOut_ && (local.x != lastWritten_.x || local.y != lastWritten_.y)) {
    return anchoredPosition_ + Vec2(local.x, local.y) - lastWritten_;
  }
  return anchoredPosition_;
}

void RectTransform::Assign(Vec2& field, Vec2 value) {
  // Setting an unchanged value costs no layout, so callers may set fields every frame.
  if (value == field) return;
  field = value;
  MarkLayoutDirty();
}

void RectTransform::SetAnchorMin(Vec2 anchor) { Assign(anchorMin_, anchor); }
void RectTransform::SetAnchorMax(Vec2 anchor) { Assign(anchorMax_, anchor); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  Assign(anchorMin_, min);
  Assign(anchorMax_, max);
}

void RectTransform::SetPivot(Vec2 pivot) { Assign(pivot_, pivot); }

void RectTransform::SetAnchoredPosition(Vec2 position) {
  // A move of the Transform since the last layout is replaced, not added to:
  // take it into the field first, as a layout would have.
  if (laidOut_) {
    anchoredPosition_ = EffectiveAnchored();
    const Vec3 local = GetTransform().LocalPosition();
    // From here the Transform shows no pending move, so EffectiveAnchored returns exactly the new
    // position instead of adding the old difference to it.
    lastWritten_ = {local.x, local.y};
  }
  Assign(anchoredPosition_, position);
}

void RectTransform::SetSizeDelta(Vec2 size) { Assign(sizeDelta_, size); }

void RectTransform::MarkLayoutDirty() const {
  if (Canvas* canvas = RootCanvas()) canvas->MarkLayoutDirty();
}

void RectTransform::OnEnable() { MarkLayoutDirty(); }
void RectTransform::OnParentChanged() { MarkLayoutDirty(); }

Vec3 RectTransform::LocalPosition() const {
  const Vec3 local = GetTransform().LocalPosition();
  if (OwnRootCanvas(GetGameObject()) != nullptr) return local;
  const Vec2 p = AnchorReference() + EffectiveAnchored();
  return {p.x, p.y, local.z};
}

void RectTransform::SetLocalPosition(Vec3 position) {
  GetTransform().SetLocalPosition(position);
  if (OwnRootCanvas(GetGameObject()) != nullptr) return;
  // The inverse of LocalPosition: with the reference at (100, 50), a position of (110, 50) stores
  // the offset (10, 0).
  anchoredPosition_ = Vec2(position.x, position.y) - AnchorReference();
  lastWritten_ = {position.x, position.y};
  laidOut_ = true;
  // No layout needed: the Transform stands where the fields now put it, and
  // the children lie in the element's own rect, which did not change.
}

Vec3 RectTransform::LocalScale() const { return GetTransform().LocalScale(); }
void RectTransform::SetLocalScale(Vec3 scale) { GetTransform().SetLocalScale(scale); }
float RectTransform::LocalRotation() const { return GetTransform().LocalRotation(); }
void RectTransform::SetLocalRotation(float degrees) { GetTransform().SetLocalRotation(degrees); }

void RectTransform::Layout(const UiRect& parentRect) {
  // Must come before the next line. That one folds a pending Transform move into the field while
  // lastWritten_ is still old, and placing after it would count the move twice.
  const Vec2 p = PlaceIn(parentRect).position;
  anchoredPosition_ = EffectiveAnchored();
  const Vec3 local = GetTransform().LocalPosition();
  // Written only when it moves: a write counts as a change of the scene's
  // transforms, which every system mirroring world poses would walk for.
  if (local.x != p.x || local.y != p.y) GetTransform().SetLocalPosition({p.x, p.y, local.z});
  // Updated last, since the pending move is measured against the old value and would be lost if
  // this came first.
  lastWritten_ = p;
  laidOut_ = true;
}

Canvas* RectTransform::RootCanvas() const {
  Canvas* root = nullptr;
  for (const GameObject* o = &GetGameObject(); o != nullptr; o = o->Parent()) {
    // The climb goes on past the first canvas found, so with nested canvases the outermost one
    // wins.
    if (auto* canvas = ui_detail::FindExact<Canvas>(*o)) root = canvas;
  }
  return root;
}

Affine2D RectTransform::ToCanvas() const {
  const Canvas* canvas = RootCanvas();
  const GameObject* stop = canvas != nullptr ? &canvas->GetGameObject() : nullptr;
  Affine2D m;
  // Stops short of the canvas object, so the canvas's own Transform does not enter into canvas
  // space.
  for (const GameObject* o = &GetGameObject(); o != nullptr && o != stop; o = o->Parent()) {
    Affine2D local = o->GetTransform().LocalMatrix();
    if (const auto* rect = ui_detail::FindExact<RectTransform>(*o)) {
      // Where the fields put it now, laid out or not.
      const Vec3 p = rect->LocalPosition();
      local.tx = p.x;
      local.ty = p.y;
    }
    // Each parent's matrix goes on the left and so applies after those of the objects below it.
    m = local * m;
  }
  if (canvas != nullptr) {
    // Canvas space has its origin at the canvas's lower-left corner.
    const UiRect root = canvas->Rect().Rect();
    Affine2D shift;
    // A canvas of 800 x 600 with a centred pivot has its corner at (-400, -300), so the shift
    // moves its pivot to (400, 300).
    shift.tx = -root.x;
    shift.ty = -root.y;
    m = shift * m;
  }
  return m;
}

void RectTransform::CanvasCorners(Vec2 out[4]) const {
  const UiRect r = Rect();
  const Affine2D m = ToCanvas();
  const Vec2 local[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  for (int i = 0; i < 4; ++i) {
    const Vec3 p = m.Apply({local[i].x, local[i].y, 0.0f});
    out[i] = {p.x, p.y};
  }
}

UiRect RectTransform::ScreenRect() const {
  Vec2 corners[4];
  CanvasCorners(corners);
  const Canvas* canvas = RootCanvas();
  // Seeded with a real corner; starting from zero would stretch the box to the screen origin. For
  // a rotated element the result is the upright box around its corners.
  Vec2 low = canvas != nullptr ? canvas->CanvasToScreen(corners[0]) : corners[0];
  Vec2 high = low;
  for (const Vec2& c : corners) {
    const Vec2 s = canvas != nullptr ? canvas->CanvasToScreen(c) : c;
    low = {std::min(low.x, s.x), std::min(low.y, s.y)};
    high = {std::max(high.x, s.x), std::max(high.y, s.y)};
  }
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}

RectTransform& EnsureRectTransform(GameObject& object) {
  // Repeated calls return the component already there instead of adding a second one.
  if (auto* rect = ui_detail::FindExact<RectTransform>(object)) return *rect;
  return object.AddSceneryComponent<RectTransform>();
}

}  // namespace engine
