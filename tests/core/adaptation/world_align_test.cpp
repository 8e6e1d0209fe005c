// The two UI elements that follow the screen's shape rather than its class:
// an element kept over the world (a tutorial's hand) and a backdrop that
// covers any screen at its own aspect. Each is checked on the shapes where
// they matter: 16:9 as authored, a portrait phone with the camera pulled
// back, a 21:9 phone, and a 4:3 tablet with the camera raised, the element's
// parent following a safe area on the phones.

#include "core/ui/ratio/ui_ratio.h"
#include "core/ui/ratio/ui_ratio_service.h"
#include "core/ui/ratio/ui_world_align.h"
#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::platform::Device;
using engine::platform::ScreenRect;

struct Shape {
  int width, height;
  float cameraSize;
  Vec2 cameraAt;
  ScreenRect safe;  // what the hand's parent covers; empty: the whole screen
};

const Shape kShapes[] = {
    {1920, 1080, 6.0f, {0, 0}, {}},
    {1080, 2340, 23.18f, {0, 2}, {0, 60, 1080, 2160}},
    {2520, 1080, 6.0f, {0, 0}, {110, 0, 2300, 1080}},
    {2048, 1536, 8.025f, {0, 2}, {}},
};

struct Stage {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("UI");
  engine::Camera* camera = nullptr;
  engine::GameObject* canvas = nullptr;

  explicit Stage(const Shape& s) {
    Device::Reset();
    Device::SetScreenSize(s.width, s.height);
    Device::SimulateSafeArea(s.safe);
    loop.System<engine::RenderSystem>();
    loop.System<engine::EventSystem>();
    auto& cam = scene.CreateObject("Main Camera");
    cam.GetTransform().SetPosition({s.cameraAt.x, s.cameraAt.y, -10});
    camera = &cam.AddComponent<engine::Camera>();
    camera->SetOrthographicSize(s.cameraSize);
    canvas = &scene.CreateObject("Canvas");
    canvas->SetActive(false);
    engine::EnsureRectTransform(*canvas);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<Core::UI::UIRatioService>();
  }
  ~Stage() { Device::Reset(); }

  engine::GameObject& Element(const std::string& name, engine::GameObject& parent) {
    auto& o = scene.CreateObject(name, &parent);
    engine::EnsureRectTransform(o);
    return o;
  }
  static engine::RectTransform& Rect(engine::GameObject& o) { return *o.GetComponent<engine::RectTransform>(); }
  // A full-canvas element that follows the device's safe area.
  engine::GameObject& SafeArea() {
    auto& safe = Element("SafeArea", *canvas);
    Rect(safe).SetAnchorMin({0, 0});
    Rect(safe).SetAnchorMax({1, 1});
    Rect(safe).SetSizeDelta({0, 0});
    safe.AddComponent<Core::UI::UISafeArea>();
    return safe;
  }
};

std::string Name(const Shape& s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

TEST(UIWorldAlign, EveryPointOfTheElementStaysOverTheWorldPointItCoveredOnTheReferenceScreen) {
  // On the 1920 x 1080 reference, with the camera at size 6 on the origin, a
  // canvas unit is 1/90 of a world unit and the canvas centre is the origin.
  const Vec2 authored{-50, -50};
  const Vec2 points[] = {{0, 0}, {700, 300}, {1500, 900}};
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(Name(s));
    Stage stage(s);
    auto& safe = stage.SafeArea();
    auto& hand = stage.Element("Hand", safe);
    auto& rect = Stage::Rect(hand);
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition(authored);
    auto& align = hand.AddComponent<Core::UI::UIWorldAlign>();
    stage.canvas->SetActive(true);
    stage.loop.RunFrames(2);
    align.Align();  // after the canvas laid the safe area out

    const float scale = stage.canvas->GetComponent<engine::Canvas>()->ScaleFactor();
    for (const Vec2 p : points) {
      const Vec3 c = rect.ToCanvas().Apply({p.x, p.y, 0});
      const Vec3 world = stage.camera->ScreenToWorldPoint({c.x * scale, c.y * scale, 0}, {s.width, s.height});
      const Vec2 expected = (authored + p - Vec2{960, 540}) / 90.0f;
      EXPECT_NEAR(world.x, expected.x, 0.01f) << p.x << ", " << p.y;
      EXPECT_NEAR(world.y, expected.y, 0.01f) << p.x << ", " << p.y;
    }
  }
}

TEST(UIWorldAlign, WithoutFollowingTheScaleOnlyTheOriginStaysOverItsWorldPointAndTheSizeIsKept) {
  // A caption whose top centre lies under the ground line (world y -4.6) on the reference screen.
  const Vec2 authored{960, 126};
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(Name(s));
    Stage stage(s);
    auto& safe = stage.SafeArea();
    auto& caption = stage.Element("Caption", safe);
    auto& rect = Stage::Rect(caption);
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0.5f, 1.0f});
    rect.SetSizeDelta({900, 80});
    rect.SetAnchoredPosition(authored);
    auto& align = caption.AddComponent<Core::UI::UIWorldAlign>();
    align.SetFollowScale(false);
    stage.canvas->SetActive(true);
    stage.loop.RunFrames(2);
    align.Align();

    const float scale = stage.canvas->GetComponent<engine::Canvas>()->ScaleFactor();
    const Vec3 origin = rect.ToCanvas().Apply({0, 0, 0});
    const Vec3 world = stage.camera->ScreenToWorldPoint({origin.x * scale, origin.y * scale, 0}, {s.width, s.height});
    EXPECT_NEAR(world.x, 0.0f, 0.01f);
    EXPECT_NEAR(world.y, (126.0f - 540.0f) / 90.0f, 0.01f);
    EXPECT_EQ(caption.GetTransform().LocalScale().x, 1.0f);
    EXPECT_NEAR(rect.ScreenRect().width, 900.0f * scale, 0.5f) << "drawn at the canvas's own scale";
  }
}

TEST(UIAspectCover, TheBackdropKeepsItsAspectAndCoversTheWholeScreen) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(Name(s));
    Stage stage(s);
    auto& picture = stage.Element("Picture", *stage.canvas);
    picture.AddComponent<Core::UI::UIAspectCover>().SetAspect(16.0f / 9.0f);
    stage.canvas->SetActive(true);
    stage.loop.RunFrames(1);
    stage.loop.System<engine::EventSystem>().LayoutAll();

    const engine::UiRect r = Stage::Rect(picture).ScreenRect();
    EXPECT_NEAR(r.width / r.height, 16.0f / 9.0f, 1e-3f);
    EXPECT_LE(r.x, 0.5f);
    EXPECT_LE(r.y, 0.5f);
    EXPECT_GE(r.x + r.width, static_cast<float>(s.width) - 0.5f);
    EXPECT_GE(r.y + r.height, static_cast<float>(s.height) - 0.5f);
    // The smallest such rectangle: it fits one of the screen's sides.
    EXPECT_TRUE(std::abs(r.width - static_cast<float>(s.width)) < 1.0f ||
                std::abs(r.height - static_cast<float>(s.height)) < 1.0f);
  }
}

}  // namespace
