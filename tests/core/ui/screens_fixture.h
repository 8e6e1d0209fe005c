#pragma once
// A loop with one scene, and screens built in code: a plain screen, and an
// animated one whose controller closes in a chosen number of seconds.

#include "core/ui/screen.h"
#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace screens_test {

// A concrete screen that counts how often each operation ran.
class PlainScreen final : public Core::UI::Screen {
 public:
  int activations = 0;
  void Activate() override {
    ++activations;
    Screen::Activate();
  }
};

class TestAnimatedScreen final : public Core::UI::AnimatedScreen {};

// "Open" (default, 0.3 s) and "Close" (entered by the trigger, `closeSeconds`),
// scaling the child "Panel".
inline std::string ScreenController(double closeSeconds) {
  return fmt::format(R"({{
    "parameters": [{{"name": "Close", "type": "trigger"}}],
    "clips": [
      {{"name": "open", "length": 0.3, "curves": [{{"path": "Panel", "property": "scale.x", "keys": [[0, 0.5], [0.3, 1]]}}]}},
      {{"name": "close", "length": {}, "curves": [{{"path": "Panel", "property": "scale.x", "keys": [[0, 1], [{}, 0]]}}]}}
    ],
    "layers": [{{"name": "Base", "default": "Open",
      "states": [{{"name": "Open", "clip": "open"}}, {{"name": "Close", "clip": "close"}}],
      "transitions": [{{"from": "Any", "to": "Close", "conditions": [{{"parameter": "Close"}}]}}]}}]
  }})",
                     closeSeconds, closeSeconds);
}

// A hidden screen of type T with a RectTransform, under `parent` (or a root).
template <class T>
T& MakeScreenIn(engine::Scene& scene, const std::string& name, engine::GameObject* parent = nullptr) {
  engine::GameObject& o = scene.CreateObject(name, parent);
  o.SetActive(false);
  engine::EnsureRectTransform(o);
  return o.AddComponent<T>();
}

class ScreensFixture : public testing::Test {
 protected:
  ScreensFixture() { engine::platform::Device::SetScreenSize(1920, 1080); }

  // A hidden screen of type T under the canvas.
  template <class T>
  T& MakeScreen(const std::string& name) {
    return MakeScreenIn<T>(scene, name, &canvasRoot);
  }

  // A hidden animated screen with a canvas group and an animator that closes in `closeSeconds`.
  TestAnimatedScreen& MakeAnimatedScreen(const std::string& name, double closeSeconds) {
    TestAnimatedScreen& screen = MakeScreen<TestAnimatedScreen>(name);
    engine::GameObject& o = screen.GetGameObject();
    panel = &scene.CreateObject("Panel", &o);
    engine::EnsureRectTransform(*panel);
    auto& group = o.AddComponent<engine::CanvasGroup>();
    auto& animator = o.AddComponent<engine::Animator>();
    animator.SetController(engine::ParseAnimatorController(ScreenController(closeSeconds), name));
    screen.SetParts(&animator, &group);
    return screen;
  }

  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Screens");
  engine::GameObject& canvasRoot = [this]() -> engine::GameObject& {
    engine::GameObject& o = scene.CreateObject("Canvas");
    engine::EnsureRectTransform(o);
    o.AddComponent<engine::Canvas>();
    return o;
  }();
  engine::GameObject* panel = nullptr;  // the latest animated screen's panel
};

}  // namespace screens_test
