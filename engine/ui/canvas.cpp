#include "engine/ui/canvas.h"

#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_tree.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::ScaleFactor() const { return ScaleFor(CurrentMeasure()); }

// Every element's rect asks for it up its chain, and a tween moving an
// element asks on every step; the logarithms are worked out once per measure.
float Canvas::ScaleFor(const Measure& measure) const {
  if (scaleKnown_ && measure == scaledFor_) return scale_;
  // A broken reference size falls back to the standard one rather than dividing by zero.
  const Vec2 given = measure.referenceResolution;
  const Vec2 reference = given.x > 0 && given.y > 0 ? given : Vec2{1920.0f, 1080.0f};
  const float match = std::clamp(measure.matchWidthOrHeight, 0.0f, 1.0f);
  const float logWidth = std::log2(measure.screen.x / reference.x);
  const float logHeight = std::log2(measure.screen.y / reference.y);
  scale_ = std::exp2(logWidth + (logHeight - logWidth) * match);
  scaledFor_ = measure;
  scaleKnown_ = true;
  return scale_;
}

Vec2 Canvas::Size() const {
  const Measure measure = CurrentMeasure();
  return measure.screen / ScaleFor(measure);
}

bool Canvas::IsRoot() const {
  for (const GameObject* o = GetGameObject().Parent(); o != nullptr; o = o->Parent()) {
    if (ui_detail::FindExact<Canvas>(*o) != nullptr) return false;
  }
  return true;
}

RectTransform& Canvas::Rect() const { return EnsureRectTransform(GetGameObject()); }

namespace {
// Lays out the children of an object whose rectangle is `rect`.
void LayoutChildren(const GameObject& object, const UiRect& rect) {
  for (const auto& child : object.Children()) {
    if (!child->ActiveInHierarchy()) continue;
    UiRect own;
    if (auto* childRect = ui_detail::FindExact<RectTransform>(*child)) {
      own = childRect->PlaceIn(rect).rect;
      childRect->Layout(rect);
    }
    LayoutChildren(*child, own);
  }
}
}  // namespace

Canvas::Measure Canvas::CurrentMeasure() const {
  return {EventSystem::ScreenSize(), referenceResolution, matchWidthOrHeight};
}

bool Canvas::NeedsLayout() const { return layoutDirty_ || !(CurrentMeasure() == laidOutFor_); }

void Canvas::Layout() {
  // A nested canvas's elements mark the root canvas, not it: asked directly,
  // it lays out every time.
  if (!NeedsLayout() && IsRoot()) return;
  LayoutNow();
}

void Canvas::LayoutNow() {
  // Cleared before the walk: a layout writes transforms only, which marks nothing.
  layoutDirty_ = false;
  laidOutFor_ = CurrentMeasure();
  LayoutChildren(GetGameObject(), Rect().Rect());
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const { return screen / ScaleFactor(); }
Vec2 Canvas::CanvasToScreen(Vec2 canvas) const { return canvas * ScaleFactor(); }

void Canvas::OnCreate() { EnsureRectTransform(GetGameObject()); }

void Canvas::OnEnable() {
  // Its tree may have changed, and the screen with it, while it was disabled.
  layoutDirty_ = true;
  auto& events = GetLoop().System<EventSystem>();
  events.JoinRenderSystem(GetLoop());
  enableSerial_ = ++events.enableCounter_;
  events.canvases_.emplace_back(this);
}

void Canvas::OnDisable() {
  auto& list = GetLoop().System<EventSystem>().canvases_;
  std::erase_if(list, [this](const Ref<Canvas>& c) { return !c || c.Get() == this; });
}

CanvasGroup::State CanvasGroup::Apply(State inherited, const GameObject& object) {
  State own;
  bool ignoreParents = false;
  for (const auto& c : object.Components()) {
    const Component* component = c.get();
    if (typeid(*component) != typeid(CanvasGroup)) continue;  // final: the exact type or none
    const auto* g = static_cast<const CanvasGroup*>(component);
    if (!g->Enabled()) continue;
    own.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    own.interactable = own.interactable && g->interactable;
    own.blocksRaycasts = own.blocksRaycasts && g->blocksRaycasts;
    ignoreParents = ignoreParents || g->ignoreParentGroups;
  }
  if (ignoreParents) return own;
  return {inherited.alpha * own.alpha, inherited.interactable && own.interactable,
          inherited.blocksRaycasts && own.blocksRaycasts};
}

CanvasGroup::State CanvasGroup::Combined(const GameObject& object) {
  State state;
  for (const GameObject* o = &object; o != nullptr; o = o->Parent()) {
    bool stop = false;
    for (const auto& c : o->Components()) {
      const Component* component = c.get();
      if (typeid(*component) != typeid(CanvasGroup)) continue;
      const auto* g = static_cast<const CanvasGroup*>(component);
      if (!g->Enabled()) continue;
      state.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
      state.interactable = state.interactable && g->interactable;
      state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) break;
  }
  return state;
}

}  // namespace engine
