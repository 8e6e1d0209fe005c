#pragma once
// A loop with one scene and one canvas on a screen of the reference size, and
// a helper that adds laid-out elements under it.

#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <string>

namespace ui_test {

struct RectLayout {
  engine::Vec2 anchorMin{0.5f, 0.5f};
  engine::Vec2 anchorMax{0.5f, 0.5f};
  engine::Vec2 pivot{0.5f, 0.5f};
  engine::Vec2 position{0, 0};
  engine::Vec2 size{100, 100};
};

struct UiFixture {
  UiFixture() { engine::platform::Device::SetScreenSize(1920, 1080); }
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("UI");
  engine::EventSystem& events = loop.System<engine::EventSystem>();
  engine::GameObject& root = scene.CreateObject("Canvas");
  engine::Canvas& canvas = root.AddComponent<engine::Canvas>();

  engine::GameObject& Element(const std::string& name, engine::GameObject* parent, RectLayout layout = {}) {
    engine::GameObject& o = scene.CreateObject(name, parent != nullptr ? parent : &root);
    auto& rect = engine::EnsureRectTransform(o);
    rect.SetAnchorMin(layout.anchorMin);
    rect.SetAnchorMax(layout.anchorMax);
    rect.SetPivot(layout.pivot);
    rect.SetAnchoredPosition(layout.position);
    rect.SetSizeDelta(layout.size);
    return o;
  }
  // An element with an Image that catches presses.
  engine::GameObject& Panel(const std::string& name, engine::GameObject* parent, RectLayout layout = {}) {
    engine::GameObject& o = Element(name, parent, layout);
    o.AddComponent<engine::Image>();
    return o;
  }
  static engine::RectTransform& Rect(engine::GameObject& o) { return *o.GetComponent<engine::RectTransform>(); }
};

}  // namespace ui_test
