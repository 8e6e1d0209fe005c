#pragma once
// EventSystem: routes the pointer to UI elements, and draws the canvases.
//
// One per loop (`loop.System<EventSystem>()`), joining the frame at step 3
// (PointerEvents: lay out every canvas, then deliver the pointer events of
// the frame in order) and at step 7 as the RenderSystem's overlay
// (draw the canvases over the world, laid out again after the frame's
// updates). Main thread only.
//
// The pointer is one finger, in screen pixels with the origin at the lower-left
// corner, y up (the frame of engine/platform/device.h). Events come from two
// places, in this order each frame: the platform's input list of the frame
// (the mouse, when the loop has a PlatformSystem), then whatever was queued
// here with PointerDown / PointerMove / PointerUp (tests, scripted input).
// The screen size is the platform Device's. Routing:
//   - A press goes to the top-most element under the pointer that takes
//     events: the highest canvas first, and within a canvas the element drawn
//     last. The hit is the first Graphic with raycastTarget whose rectangle
//     holds the point and whose groups block raycasts; the element is the
//     first object from the hit up to its canvas with a pointer handler. An
//     element whose groups are not interactable swallows the press: nothing
//     receives it and nothing below it does either.
//   - The pressed element receives every drag and the release, wherever the
//     pointer is. A click is a release over the same element that was pressed.
//   - An element that is inactive, destroyed or no longer interactable when a
//     drag or release arrives receives nothing; the press ends with the release.
//   - A second press without a release replaces the first silently.
// Handlers are components implementing the interfaces below; every such
// component on the element's object receives the event, in component order.
// An exception thrown by a handler is logged and the routing goes on.

#include "engine/core/math.h"
#include "engine/core/loop.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <vector>

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class Renderer;
class RenderSystem;

struct PointerEventData {
  Vec2 position{0, 0};       // screen pixels, origin lower left
  Vec2 pressPosition{0, 0};  // where the press began
  Vec2 delta{0, 0};          // movement since the previous event of this press
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(const PointerEventData& data) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

class EventSystem final : public LoopSystem {
 public:
  // After the world's renderers, so canvases draw on top (backdrop canvases
  // join the render system at -kOrder, before the world).
  static constexpr int kOrder = 1000;
  int Order() const override { return kOrder; }

  // --- the pointer seam ------------------------------------------------------
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);

  // The screen (window) size in pixels, as the platform Device reports it.
  static Vec2 ScreenSize();

  // --- queries ---------------------------------------------------------------
  // The element a press at this point would go to (null: none, or swallowed).
  GameObject* ElementAt(Vec2 screen);
  // The top-most graphic that catches a press at this point.
  Graphic* RaycastAt(Vec2 screen);
  // The element holding the current press, or null.
  GameObject* PressedElement() const { return pressed_.Get(); }

  // Root canvases in drawing order (lowest first).
  std::vector<Canvas*> RootCanvases() const;
  // The same into `out` (cleared first), which keeps its capacity between calls.
  void RootCanvases(std::vector<Canvas*>& out) const;
  // Lays out every root canvas that needs it (routing and drawing do so themselves).
  void LayoutAll();

  void PointerEvents() override;

  // Which root canvases a Draw call draws. A canvas of negative sortingOrder
  // is a backdrop: the render system draws it before the world (a level's
  // background picture); the others draw over the world.
  enum class DrawLayers { All, Backdrops, Front };
  // Draws the root canvases of `layers`, lowest first (the render system
  // calls this for its backdrop and its overlay; screenshots may call it).
  void Draw(Renderer& renderer, DrawLayers layers = DrawLayers::All);
  // Joins the render system's overlays if the loop has one (done every frame
  // and whenever a canvas is enabled; a replaced render system is rejoined).
  void JoinRenderSystem(Loop& loop);

 private:
  friend class Canvas;
  enum class Kind { Down, Move, Up };
  struct Queued {
    Kind kind;
    Vec2 position;
  };

  void Deliver(const Queued& event);
  // The element for a hit graphic: null when nothing on the way up takes
  // pointer events or when the element is not interactable.
  static GameObject* ElementForHit(Graphic* hit);
  // Whether a held element still takes drag and release events.
  static bool Takes(GameObject* element);

  std::vector<Ref<Canvas>> canvases_;
  // The root canvases of one routing, layout or draw pass, borrowed from
  // canvasScratch_ for its capacity and handed back at the end; a pass that
  // starts inside another (a hook that draws) finds the scratch empty and
  // builds its own list.
  struct ScratchCanvases {
    explicit ScratchCanvases(const EventSystem& owner);
    ~ScratchCanvases();
    ScratchCanvases(const ScratchCanvases&) = delete;
    ScratchCanvases& operator=(const ScratchCanvases&) = delete;
    std::vector<Canvas*>& home_;
    std::vector<Canvas*> list;
  };
  mutable std::vector<Canvas*> canvasScratch_;
  std::vector<Queued> eventScratch_;  // PointerEvents' list of the frame, kept for its capacity
  std::vector<Queued> queue_;
  Ref<GameObject> pressed_;
  Vec2 pressPosition_{0, 0};
  Vec2 lastPosition_{0, 0};
  std::uint64_t enableCounter_ = 0;
  RenderSystem* joined_ = nullptr;
};

}  // namespace engine
