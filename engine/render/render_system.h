#pragma once
// RenderSystem: joins drawing to the frame. It holds the back end (a window
// renderer or a headless one; none means nothing is drawn, the plain headless
// case), the live cameras and world renderers, and the overlays drawn over
// the world (the UI).
//
// Frame: in Animate it advances particle systems by the frame's scaled delta;
// in Render it clears to the main camera's background, draws every live world
// renderer through the main camera sorted by (sorting order ascending, then z
// descending: farther first, then the order they went live), then the
// overlays by their order, then ends the frame. Overlays of negative order
// are backdrops: they draw after the clear and before the world (a level's
// full-screen background picture), in the same order rule.
//
// Who owns what: components belong to their objects; they join the system
// while active and enabled (OnEnable/OnDisable) and leave it before they are
// freed, so the system only ever holds live ones. The system owns the back end.
// Main thread only.

#include "engine/core/loop.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Camera;
class RenderSystem;

// Base of everything drawn in the world: sprites, lines, meshes, particles.
class RendererComponent : public Component {
 public:
  ~RendererComponent() override;
  // Authored fields (engine/data/registry.h), inherited by every renderer.
  template <class B>
  static void Describe(B& t) {
    t.Field("sortingOrder", &RendererComponent::sortingOrder_);
  }
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // Draws with the renderer's transform already set to world -> screen.
  virtual void Draw(Renderer& renderer, const Affine2D& worldToScreen) = 0;
  // Advances by `delta` scaled seconds (particles); most renderers do nothing.
  virtual void Advance(float /*delta*/) {}

 protected:
  // A renderer that overrides Advance says so when it is made: the system
  // advances only those, not every sprite of the world.
  explicit RendererComponent(bool advances = false) : advances_(advances) {}
  // A renderer whose Advance would change nothing until something else wakes
  // it (particles with none alive and none to come) is skipped while it rests.
  void SetResting(bool resting) { resting_ = resting; }
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;  // while joined
  int sortingOrder_ = 0;
  std::uint64_t sequence_ = 0;  // when it went live, for stable sorting
  bool advances_ = false;
  bool resting_ = false;
};

class RenderSystem final : public LoopSystem {
 public:
  using OverlayId = std::uint64_t;
  using Overlay = std::function<void(Renderer&)>;

  RenderSystem();
  ~RenderSystem() override;

  int Order() const override { return 100; }
  void Animate() override;
  void Render() override;

  // The back end; null stops drawing. The system owns it.
  void SetBackend(std::unique_ptr<Renderer> backend);
  Renderer* Backend() const { return backend_.get(); }

  // Drawn after the world, lowest order first (a negative order draws before
  // the world, as a backdrop); the renderer's transform is reset to screen
  // pixels and the clip removed before each.
  OverlayId AddOverlay(int order, Overlay draw);
  void RemoveOverlay(OverlayId id);

  // The main camera: the first live camera (null when none is live).
  Camera* MainCamera() const;
  const std::vector<Camera*>& Cameras() const { return cameras_; }
  // World renderers in the order they will be drawn.
  std::vector<RendererComponent*> DrawOrder() const;

  // Draws one frame now with the current back end (what Render does).
  void DrawFrame();

 private:
  friend class RendererComponent;
  friend class Camera;
  void Join(RendererComponent& r);
  void Leave(RendererComponent& r);
  void Join(Camera& c);
  void Leave(Camera& c);

  std::unique_ptr<Renderer> backend_;
  std::vector<RendererComponent*> renderers_;
  std::vector<RendererComponent*> advancing_;       // the live renderers that override Advance, in live order
  std::vector<RendererComponent*> animateScratch_;  // Animate's copy of advancing_, kept for its capacity
  std::vector<Camera*> cameras_;
  struct OverlayEntry {
    OverlayId id;
    int order;
    Overlay draw;
  };
  std::vector<OverlayEntry> overlays_;
  OverlayId nextOverlay_ = 1;
  std::uint64_t nextSequence_ = 1;
};

}  // namespace engine
