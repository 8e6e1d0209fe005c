/*
 * Turns pointer input into hook calls on UI objects and walks the same object trees to paint them.
 * PointerEvents lays the canvases out, gathers the frame's events and passes them one by one to
 * Deliver, which finds the element of a press by raycast and keeps it in pressed_ for the moves
 * and the release that follow. Hit testing and drawing start from the same sorted list of root
 * canvases and walk it in opposite directions, so what is painted last is hit first. Painting is
 * reached through callbacks that JoinRenderSystem leaves with the render system.
 */
#include "engine/ui/event_system.h"

#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_tree.h"
#include "engine/ui/graphic.h"

#include <algorithm>

namespace engine {

namespace {

bool IsHandler(const Component& c) {
  return dynamic_cast<const PointerDownHandler*>(&c) != nullptr || dynamic_cast<const DragHandler*>(&c) != nullptr ||
         dynamic_cast<const PointerUpHandler*>(&c) != nullptr ||
         dynamic_cast<const PointerClickHandler*>(&c) != nullptr;
}

// Calls `call` on every live component of the object that implements H. The
// component list is copied first: a handler may add components. The copy
// lives on the stack for the usual few handlers (a drag reaches this every
// frame) and spills into a vector past that.
template <class H, class F>
void SendTo(GameObject& object, const char* hook, F call) {
  constexpr std::size_t kInline = 8;
  Component* inlineTargets[kInline];
  std::size_t inlineCount = 0;
  std::vector<Component*> moreTargets;
  for (const auto& c : object.Components()) {
    if (dynamic_cast<H*>(c.get()) == nullptr) continue;
    if (inlineCount < kInline) inlineTargets[inlineCount++] = c.get();
    else moreTargets.push_back(c.get());
  }
  auto send = [&](Component* c) {
    // Enabled state is checked at the moment of the call, not while collecting, so a handler that
    // disables a later component of the same object keeps it from being called.
    if (c->IsActiveAndEnabled()) CallHook(*c, hook, [&] { call(*dynamic_cast<H*>(c)); });
  };
  for (std::size_t i = 0; i < inlineCount; ++i) send(inlineTargets[i]);
  for (Component* c : moreTargets) send(c);
}

// The top-most graphic of a subtree that catches the point: children before
// their parent, later siblings first (the reverse of drawing order).
Graphic* HitIn(GameObject& object, const ui_detail::NodeFrame& frame, Vec2 canvasPoint) {
  // An inactive object cuts off its whole subtree, children included.
  if (!object.ActiveInHierarchy()) return nullptr;
  const auto& children = object.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Graphic* hit = HitIn(**it, ui_detail::ChildFrame(**it, frame), canvasPoint)) return hit;
  }
  // Tested after the children on purpose: it stops the graphics of this object, while a child was
  // already judged by the groups value of its own frame.
  if (!frame.groups.blocksRaycasts) return nullptr;
  const auto& components = object.Components();
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    auto* graphic = dynamic_cast<Graphic*>(it->get());
    if (graphic == nullptr || !graphic->IsActiveAndEnabled() || !graphic->raycastTarget) continue;
    // Keeps hits in line with DrawTree, which paints no graphic on an object without a
    // RectTransform.
    if (ui_detail::FindExact<RectTransform>(object) == nullptr) continue;
    if (ui_detail::Hits(frame.toCanvas, frame.rect, canvasPoint)) return graphic;
  }
  return nullptr;
}

}  // namespace

void EventSystem::PointerDown(Vec2 screen) { queue_.push_back({Kind::Down, screen}); }
void EventSystem::PointerMove(Vec2 screen) { queue_.push_back({Kind::Move, screen}); }
void EventSystem::PointerUp(Vec2 screen) { queue_.push_back({Kind::Up, screen}); }

Vec2 EventSystem::ScreenSize() {
  const Vec2i size = platform::Device::ScreenSize();
  return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

std::vector<Canvas*> EventSystem::RootCanvases() const {
  std::vector<Canvas*> out;
  RootCanvases(out);
  return out;
}

void EventSystem::RootCanvases(std::vector<Canvas*>& out) const {
  out.clear();
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.Get();
    // An entry whose Ref yields null, or whose canvas is disabled or nested, is passed over but
    // stays in canvases_.
    if (c != nullptr && c->IsActiveAndEnabled() && c->IsRoot()) out.push_back(c);
  }
  // A stable insertion sort: std::stable_sort takes a heap buffer on every
  // call, and this runs several times a frame on a handful of canvases.
  auto before = [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    // Equal sortingOrder falls back to the enable serial: the higher serial sorts later, so that
    // canvas is drawn on top and hit first.
    return a->EnableSerial() < b->EnableSerial();
  };
  // Everything before `it` is already sorted; upper_bound finds the slot and rotate shifts the
  // rest up by one. With orders 0, 5, 2 the third step finds the slot of 5 and leaves 0, 2, 5.
  // Using upper_bound puts an equal canvas after its peers, which is what keeps the sort stable.
  for (auto it = out.begin(); it != out.end(); ++it) std::rotate(std::upper_bound(out.begin(), it, *it, before), it, it + 1);
}

// home_ is declared before list, so it is already bound when list moves the buffer out of it.
// Swapping the two members would read an unbound reference.
EventSystem::ScratchCanvases::ScratchCanvases(const EventSystem& owner) : home_(owner.canvasScratch_), list(std::move(home_)) {
  owner.RootCanvases(list);
}
EventSystem::ScratchCanvases::~ScratchCanvases() {
  // Cleared first so that no canvas pointer outlives the pass; the capacity stays. With nested
  // passes the outer one ends last and its buffer replaces the one the inner pass handed back.
  list.clear();
  home_ = std::move(list);
}

void EventSystem::LayoutAll() {
  const ScratchCanvases roots(*this);
  for (Canvas* c : roots.list) c->Layout();
}

Graphic* EventSystem::RaycastAt(Vec2 screen) {
  const ScratchCanvases roots(*this);
  const std::vector<Canvas*>& canvases = roots.list;
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    // The point is converted once for each canvas and stays in that canvas's space during the tree
    // walk; it is the frames that change from object to object.
    if (Graphic* hit = HitIn((*it)->GetGameObject(), ui_detail::RootFrame(**it), (*it)->ScreenToCanvas(screen))) {
      return hit;
    }
  }
  return nullptr;
}

GameObject* EventSystem::ElementForHit(Graphic* hit) {
  if (hit == nullptr) return nullptr;
  const auto* rect = hit->GetGameObject().GetComponent<RectTransform>();
  // Without a RectTransform or a canvas above it there is no object to stop at, and the climb
  // below runs to the top of the hierarchy.
  const Canvas* canvas = rect != nullptr ? rect->RootCanvas() : nullptr;
  for (GameObject* o = &hit->GetGameObject(); o != nullptr; o = o->Parent()) {
    const bool takes = std::any_of(o->Components().begin(), o->Components().end(), [](const auto& c) {
      return c->IsActiveAndEnabled() && IsHandler(*c);
    });
    // The nearest object with an enabled handler settles the matter: when its groups are not
    // interactable the result is null, and no parent is tried.
    if (takes) return CanvasGroup::Combined(*o).interactable ? o : nullptr;
    // Comes after the handler test, so the canvas object itself can still be the element.
    if (canvas != nullptr && o == &canvas->GetGameObject()) break;
  }
  return nullptr;
}

GameObject* EventSystem::ElementAt(Vec2 screen) { return ElementForHit(RaycastAt(screen)); }

bool EventSystem::Takes(GameObject* element) {
  // Asked again for each drag and release because the object may have changed since the press.
  // Handlers are not considered here; SendTo simply calls nothing when none fits.
  return element != nullptr && element->ActiveInHierarchy() && CanvasGroup::Combined(*element).interactable;
}

void EventSystem::PointerEvents() {
  if (Loop* current = Loop::Current()) JoinRenderSystem(*current);
  // Every frame, so that the Transforms of UI objects say where they are
  // drawn before any update reads or tweens them; a canvas with nothing
  // changed since its last layout skips it.
  LayoutAll();
  // Borrowed from a member for its capacity and handed back at the end.
  std::vector<Queued> events = std::move(eventScratch_);
  events.clear();
  // The platform's list is renewed only by its system's BeginFrame: without
  // that system it would hold an old frame's events.
  const Loop* loop = Loop::Current();
  if (loop != nullptr && loop->FindSystem<platform::PlatformSystem>() != nullptr) {
    for (const platform::PointerEvent& e : platform::Input::PointerEvents()) {
      const Kind kind = e.action == platform::PointerAction::Down ? Kind::Down
                        : e.action == platform::PointerAction::Up ? Kind::Up
                                                                  : Kind::Move;
      events.push_back({kind, e.position});
    }
  }
  events.insert(events.end(), queue_.begin(), queue_.end());
  // Emptied before delivery, so an event that a handler queues from inside a hook waits for the
  // next PointerEvents call and cannot disturb the loop below.
  queue_.clear();
  for (const Queued& e : events) Deliver(e);
  events.clear();
  eventScratch_ = std::move(events);
}

void EventSystem::Deliver(const Queued& event) {
  PointerEventData data;
  data.position = event.position;
  switch (event.kind) {
    case Kind::Down: {
      // Dropped before the lookup, so a press that lands on nothing also ends the previous press.
      pressed_.Reset();
      GameObject* element = ElementAt(event.position);
      if (element == nullptr) return;
      // Set before the hooks run, so PressedElement already answers with this object inside
      // OnPointerDown.
      pressed_ = element;
      // Both start at the press point. A press at (100, 50) followed by moves to (110, 50) and
      // (115, 50) gives deltas (10, 0) and (5, 0), while pressPosition stays (100, 50).
      pressPosition_ = lastPosition_ = event.position;
      data.pressPosition = event.position;
      SendTo<PointerDownHandler>(*element, "OnPointerDown", [&](PointerDownHandler& h) { h.OnPointerDown(data); });
      return;
    }
    case Kind::Move: {
      GameObject* element = pressed_.Get();
      // A move to the same position sends no drag, so a resting pointer causes no hook calls.
      if (element == nullptr || event.position == lastPosition_) return;
      data.pressPosition = pressPosition_;
      data.delta = event.position - lastPosition_;
      // Recorded before the Takes test, so movement made while the element refuses events is not
      // delivered later as one big delta.
      lastPosition_ = event.position;
      if (!Takes(element)) return;
      SendTo<DragHandler>(*element, "OnDrag", [&](DragHandler& h) { h.OnDrag(data); });
      return;
    }
    case Kind::Up: {
      GameObject* element = pressed_.Get();
      // Cleared ahead of the returns and hooks below: the press ends even if nobody receives the
      // release, and PressedElement is null inside OnPointerUp.
      pressed_.Reset();
      if (element == nullptr) return;
      data.pressPosition = pressPosition_;
      data.delta = event.position - lastPosition_;
      lastPosition_ = event.position;
      if (!Takes(element)) return;
      SendTo<PointerUpHandler>(*element, "OnPointerUp", [&](PointerUpHandler& h) { h.OnPointerUp(data); });
      // Both tests run after OnPointerUp, since that hook may have disabled or moved things.
      // Elements are compared, not graphics, so releasing over another child graphic of the same
      // button still clicks.
      if (Takes(element) && ElementAt(event.position) == element) {
        SendTo<PointerClickHandler>(*element, "OnPointerClick", [&](PointerClickHandler& h) { h.OnPointerClick(data); });
      }
      return;
    }
  }
}

void EventSystem::JoinRenderSystem(Loop& loop) {
  RenderSystem* render = loop.FindSystem<RenderSystem>();
  // One pair of callbacks for each render system: joined_ remembers the last one by address, which
  // makes the call from every frame cheap.
  if (render == nullptr || render == joined_) return;
  joined_ = render;
  // The callback looks the event system up when it runs instead of holding `this`, and draws
  // nothing if the loop has none. The loop is captured by reference and must outlive it.
  render->AddOverlay(-kOrder, [&loop](Renderer& renderer) {
    if (auto* events = loop.FindSystem<EventSystem>()) events->Draw(renderer, DrawLayers::Backdrops);
  });
  render->AddOverlay(kOrder, [&loop](Renderer& renderer) {
    if (auto* events = loop.FindSystem<EventSystem>()) events->Draw(renderer, DrawLayers::Front);
  });
}

namespace {
void DrawTree(GameObject& object, const ui_detail::NodeFrame& frame, Renderer& renderer, float scale) {
  if (!object.ActiveInHierarchy()) return;
  // Without a RectTransform the object's own graphics are skipped, but its children are still
  // visited.
  if (ui_detail::FindExact<RectTransform>(object) != nullptr) {
    for (const auto& c : object.Components()) {
      auto* graphic = dynamic_cast<Graphic*>(c.get());
      if (graphic == nullptr || !graphic->IsActiveAndEnabled()) continue;
      const Color tint = graphic->Tint();
      const Color color{graphic->color.r * tint.r, graphic->color.g * tint.g, graphic->color.b * tint.b,
                        graphic->color.a * tint.a * frame.groups.alpha};
      // Written as a negation so that a NaN alpha is skipped too. Alpha 1 with tint alpha 0.5 and
      // group alpha 0.5 draws at 0.25. HitIn does not look at alpha.
      if (!(color.a > 0.0f)) continue;
      Affine2D toScreen;
      toScreen.a = toScreen.d = scale;
      // The right-hand matrix applies first: own space to canvas, then canvas to pixels. At scale
      // 2 the canvas point (10, 5) lands on pixel (20, 10).
      renderer.SetTransform(toScreen * frame.toCanvas);
      CallHook(*graphic, "Draw", [&] { graphic->Draw(renderer, frame.rect, color); });
    }
  }
  for (const auto& child : object.Children()) DrawTree(*child, ui_detail::ChildFrame(*child, frame), renderer, scale);
}
}  // namespace

void EventSystem::Draw(Renderer& renderer, DrawLayers layers) {
  const ScratchCanvases roots(*this);
  for (Canvas* canvas : roots.list) {
    // DrawLayers::All fails neither test below, so it draws both groups.
    const bool backdrop = canvas->sortingOrder < 0;
    if ((layers == DrawLayers::Backdrops && !backdrop) || (layers == DrawLayers::Front && backdrop)) continue;
    canvas->Layout();
    DrawTree(canvas->GetGameObject(), ui_detail::RootFrame(*canvas), renderer, canvas->ScaleFactor());
  }
  // Puts the default map back, so whatever is drawn next does not inherit the last element's
  // transform.
  renderer.SetTransform({});
}

}  // namespace engine
