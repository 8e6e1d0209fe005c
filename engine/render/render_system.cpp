/*
 * Keeps the lists of live renderers, cameras and overlays, and turns them into frames. Components
 * join when enabled and leave when disabled or destroyed, and each holds a back pointer that tells
 * whether it is joined. Animate advances the renderers that asked for it, and DrawFrame draws
 * backdrops, the sorted world and then the remaining overlays.
 */
#include "engine/render/render_system.h"

#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

#include <algorithm>

namespace engine {

RendererComponent::~RendererComponent() {
  // A scene freed without its hooks (a failed load) still must not leave this
  // component in the system's list.
  if (system_ != nullptr) system_->Leave(*this);
}

void RendererComponent::OnEnable() { GetLoop().System<RenderSystem>().Join(*this); }

void RendererComponent::OnDisable() {
  if (system_ != nullptr) system_->Leave(*this);
}

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() {
  // Components may outlive the system; clearing their back pointers keeps their destructors from
  // calling into a freed one.
  for (RendererComponent* r : renderers_) r->system_ = nullptr;
  for (Camera* c : cameras_) c->system_ = nullptr;
}

void RenderSystem::Join(RendererComponent& r) {
  // Joining twice is harmless: a second entry would make the renderer draw twice.
  if (r.system_ == this) return;
  r.system_ = this;
  // A renderer that leaves and joins again gets a new number, so it moves behind its equals in the
  // draw order.
  r.sequence_ = nextSequence_++;
  renderers_.push_back(&r);
  if (r.advances_) advancing_.push_back(&r);
}

void RenderSystem::Leave(RendererComponent& r) {
  std::erase(renderers_, &r);
  if (r.advances_) std::erase(advancing_, &r);
  r.system_ = nullptr;
}

void RenderSystem::Join(Camera& c) {
  if (c.system_ == this) return;
  c.system_ = this;
  cameras_.push_back(&c);
}

void RenderSystem::Leave(Camera& c) {
  std::erase(cameras_, &c);
  c.system_ = nullptr;
}

// Cameras are kept in joining order, so when the first leaves, the next oldest takes over.
Camera* RenderSystem::MainCamera() const { return cameras_.empty() ? nullptr : cameras_.front(); }

void RenderSystem::SetBackend(std::unique_ptr<Renderer> backend) { backend_ = std::move(backend); }

RenderSystem::OverlayId RenderSystem::AddOverlay(int order, Overlay draw) {
  const OverlayId id = nextOverlay_++;
  // The upper bound puts a new overlay after those of equal order: adding order 0 to 0, 0, 5
  // inserts it at index 2, so equals draw in the order they were added.
  auto at = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                             [](int o, const OverlayEntry& e) { return o < e.order; });
  overlays_.insert(at, OverlayEntry{id, order, std::move(draw)});
  return id;
}

void RenderSystem::RemoveOverlay(OverlayId id) {
  std::erase_if(overlays_, [id](const OverlayEntry& e) { return e.id == id; });
}

std::vector<RendererComponent*> RenderSystem::DrawOrder() const {
  struct Item {
    RendererComponent* r;
    float z;
  };
  std::vector<Item> items;
  items.reserve(renderers_.size());
  // Each z is read once, so all comparisons in the sort see the same value.
  for (RendererComponent* r : renderers_) items.push_back({r, r->GetTransform().Position().z});
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.r->sortingOrder_ != b.r->sortingOrder_) return a.r->sortingOrder_ < b.r->sortingOrder_;
    if (a.z != b.z) return a.z > b.z;  // farther from the camera first
    // Sequence numbers are unique within the system, so no two items tie and the plain sort gives
    // the same order every frame.
    return a.r->sequence_ < b.r->sequence_;
  });
  std::vector<RendererComponent*> out;
  out.reserve(items.size());
  for (const Item& i : items) out.push_back(i.r);
  return out;
}

void RenderSystem::Animate() {
  const float delta = Time::DeltaTime();
  // A renderer's Advance may not add or remove renderers, but copy to be safe
  // (into a borrowed member, whose capacity makes the copy free of allocations).
  std::vector<RendererComponent*> live = std::move(animateScratch_);
  live.assign(advancing_.begin(), advancing_.end());
  for (RendererComponent* r : live) {
    // The system check skips a renderer that left during an earlier Advance in this loop, since
    // the copy still lists it.
    if (r->system_ == this && !r->resting_) CallHook(*r, "Advance", [&] { r->Advance(delta); });
  }
  live.clear();
  // Handing the emptied vector back keeps its capacity for the next frame.
  animateScratch_ = std::move(live);
}

void RenderSystem::Render() {
  if (backend_) DrawFrame();
}

void RenderSystem::DrawFrame() {
  if (!backend_) return;
  Renderer& renderer = *backend_;
  // A window renderer follows the window; a headless one is the screen.
  const Vec2i size = renderer.OutputSize();
  Camera* camera = MainCamera();
  renderer.BeginFrame(camera != nullptr ? camera->BackgroundColor() : Color::Black());
  // A copy: an overlay may add or remove overlays while it draws.
  const std::vector<OverlayEntry> overlays = overlays_;
  const auto drawOverlays = [&](bool backdrops) {
    for (const OverlayEntry& o : overlays) {
      // One list serves both passes: order -1 is drawn only in the first, orders 0 and up only in
      // the second.
      if ((o.order < 0) != backdrops) continue;
      renderer.SetTransform({});
      renderer.SetClip(std::nullopt);
      o.draw(renderer);
    }
  };
  drawOverlays(true);
  // Without a camera the world is skipped, but overlays are still drawn on black.
  if (camera != nullptr) {
    const Affine2D worldToScreen = camera->WorldToScreenMatrix(size);
    for (RendererComponent* r : DrawOrder()) {
      // Set again for each renderer, because the one before may have changed the transform while
      // drawing.
      renderer.SetTransform(worldToScreen);
      CallHook(*r, "Draw", [&] { r->Draw(renderer, worldToScreen); });
    }
  }
  drawOverlays(false);
  renderer.EndFrame();
}

}  // namespace engine
