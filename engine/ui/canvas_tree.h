#pragma once
// Module-private: the top-down walk of a canvas tree shared by layout, hit
// testing and drawing. Each node's frame (its map to canvas space, its own
// rectangle, its combined canvas groups) is made from its parent's, so a walk
// costs one step per object instead of a climb to the canvas for each one.

#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <type_traits>
#include <typeinfo>

namespace engine::ui_detail {

// The component of the final type T on an object: what GetComponent<T> finds,
// by comparing type infos instead of a dynamic cast (which walks the class
// graph of every component on the way). The UI asks this for canvases, groups
// and rectangles many times a frame on every object of its trees.
template <class T>
T* FindExact(const GameObject& object) {
  static_assert(std::is_final_v<T>, "only a final type's type info names all its objects");
  for (const auto& c : object.Components()) {
    Component* component = c.get();
    if (typeid(*component) == typeid(T)) return static_cast<T*>(component);
  }
  return nullptr;
}

struct NodeFrame {
  Affine2D toCanvas;          // the node's own space to canvas units (origin lower left)
  UiRect rect;                // its rectangle in its own space; empty without a RectTransform
  CanvasGroup::State groups;  // every group on it and above it, combined
};

inline NodeFrame RootFrame(const Canvas& canvas) {
  NodeFrame f;
  f.rect = canvas.Rect().Rect();
  f.toCanvas.tx = -f.rect.x;
  f.toCanvas.ty = -f.rect.y;
  f.groups = CanvasGroup::Combined(canvas.GetGameObject());
  return f;
}

inline NodeFrame ChildFrame(const GameObject& child, const NodeFrame& parent) {
  NodeFrame f;
  Affine2D local = child.GetTransform().LocalMatrix();
  if (const auto* rect = FindExact<RectTransform>(child)) {
    const RectTransform::Placement placed = rect->PlaceIn(parent.rect);
    local.tx = placed.position.x;
    local.ty = placed.position.y;
    f.rect = placed.rect;
  }
  f.toCanvas = parent.toCanvas * local;
  f.groups = CanvasGroup::Apply(parent.groups, child);
  return f;
}

// Whether a canvas point lands in the rectangle of a node with this map.
inline bool Hits(const Affine2D& toCanvas, const UiRect& rect, Vec2 canvasPoint) {
  if (toCanvas.a * toCanvas.d - toCanvas.b * toCanvas.c == 0.0f) return false;  // scaled to nothing
  const Vec3 local = toCanvas.Inverse().Apply({canvasPoint.x, canvasPoint.y, 0.0f});
  return rect.Contains({local.x, local.y});
}

}  // namespace engine::ui_detail
