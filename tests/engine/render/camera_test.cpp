// Orthographic camera: screen <-> world for several screens and framings.

#include "engine/core/loop.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::Vec2i;
using engine::Vec3;

// Checks the orthographic camera's conversions between screen pixels and world units. Each Framing
// is one parameter set: the parameterised test builds a camera from it, checks the centre and the
// visible extent, then sends points to the world and back and compares them with the renderer's
// matrix. Two plain tests add hand-computed points, the choice of the main camera and the refusal
// of unusable sizes. Most conversions are given the screen size explicitly; one relies on the
// global Device size and resets it afterwards.
struct Framing {
  Vec2i screen;
  float size;
  Vec3 position;
  float rotation;
};

class CameraConversion : public ::testing::TestWithParam<Framing> {};

TEST_P(CameraConversion, RoundTripsAndFitsTheAspect) {
  const Framing f = GetParam();
  engine::Loop loop;
  auto& go = loop.CreateScene("S").CreateObject("Camera");
  go.GetTransform().SetPosition(f.position);
  go.GetTransform().SetRotation(f.rotation);
  auto& cam = go.AddComponent<engine::Camera>();
  cam.SetOrthographicSize(f.size);

  // The screen's centre is the camera's position; the view is 2 x size high
  // and as wide as the aspect says.
  const Vec3 centre = cam.ScreenToWorldPoint({f.screen.x / 2.0f, f.screen.y / 2.0f, 0}, f.screen);
  EXPECT_NEAR(centre.x, f.position.x, 1e-3);
  EXPECT_NEAR(centre.y, f.position.y, 1e-3);
  // Screen z is a distance from the camera, so 0 lands on the camera's own z.
  EXPECT_FLOAT_EQ(centre.z, f.position.z);
  const Vec3 bottomLeft = cam.ScreenToWorldPoint({0, 0, 0}, f.screen);
  const Vec3 topRight = cam.ScreenToWorldPoint({float(f.screen.x), float(f.screen.y), 0}, f.screen);
  // The distance between opposite corners does not change when the camera turns, so one formula
  // serves the rotated framings too. For 1280 x 720 at size 5 it is 10 * hypot(1.778, 1), about
  // 20.4 units.
  const float diagonal = std::hypot(topRight.x - bottomLeft.x, topRight.y - bottomLeft.y);
  // Without the casts, integer division would turn 1280 / 720 into 1.
  const float aspect = float(f.screen.x) / float(f.screen.y);
  EXPECT_NEAR(diagonal, 2 * f.size * std::hypot(aspect, 1.0f), 1e-3 * diagonal);

  for (Vec3 screen : {Vec3{0, 0, 0}, Vec3{17, 400, 10}, Vec3{float(f.screen.x), 3, 0},
                      Vec3{f.screen.x * 0.25f, f.screen.y * 0.9f, -2}}) {
    const Vec3 world = cam.ScreenToWorldPoint(screen, f.screen);
    const Vec3 back = cam.WorldToScreenPoint(world, f.screen);
    EXPECT_NEAR(back.x, screen.x, 1e-2) << "screen x " << screen.x;
    EXPECT_NEAR(back.y, screen.y, 1e-2);
    EXPECT_NEAR(back.z, screen.z, 1e-4);
    // The renderer's map agrees with the conversion.
    const Vec3 viaMatrix = cam.WorldToScreenMatrix(f.screen).Apply({world.x, world.y, 0});
    // Only x and y are compared: the matrix is a flat map and carries no depth, which is why it is
    // given z = 0.
    EXPECT_NEAR(viaMatrix.x, screen.x, 1e-2);
    EXPECT_NEAR(viaMatrix.y, screen.y, 1e-2);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraConversion,
                         ::testing::Values(Framing{{1280, 720}, 5, {0, 0, -10}, 0},
                                           Framing{{1920, 1080}, 7.5f, {3, -2, -10}, 0},
                                           Framing{{1080, 2280}, 12, {-4, 8, 0}, 0},
                                           Framing{{800, 800}, 1, {0.5f, 0.5f, -1}, 30},
                                           Framing{{2400, 1080}, 5, {100, 50, -10}, -90}));

TEST(Camera, KnownPointsOnALandscapeScreen) {
  engine::Loop loop;
  auto& cam = loop.CreateScene("S").CreateObject("Camera").AddComponent<engine::Camera>();
  const Vec2i screen{1280, 720};
  // size 5: 10 units high, 17.78 wide, 72 pixels per unit.
  const Vec3 topRight = cam.ScreenToWorldPoint({1280, 720, 0}, screen);
  // No size was set, so the default of 5 applies: half the height is 5 and half the width 5 * 1280
  // / 720, about 8.89.
  EXPECT_NEAR(topRight.x, 5 * 1280.0f / 720.0f, 1e-4);
  EXPECT_NEAR(topRight.y, 5, 1e-4);
  const Vec3 p = cam.WorldToScreenPoint({2.5f, -2.5f, 0}, screen);
  // 640 + 180 = 820 across and, below, 360 - 180 = 180 up: screen y grows upward, so a point under
  // the centre has a smaller y.
  EXPECT_NEAR(p.x, 640 + 2.5f * 72, 1e-3);
  EXPECT_NEAR(p.y, 360 - 2.5f * 72, 1e-3);
}

TEST(Camera, MainIsTheFirstLiveCameraAndRefusesBadSizes) {
  engine::Loop loop;
  EXPECT_EQ(engine::Camera::Main(), nullptr);
  auto& scene = loop.CreateScene("S");
  auto& a = scene.CreateObject("A").AddComponent<engine::Camera>();
  auto& b = scene.CreateObject("B").AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(), &a);
  // Disabling the first camera must hand the role to the next enabled one at once, with no frame
  // run in between.
  a.SetEnabled(false);
  EXPECT_EQ(engine::Camera::Main(), &b);
  // NaN is in the list because it compares false with everything, so a plain "size <= 0" test
  // would let it through.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    b.SetOrthographicSize(bad);
    EXPECT_EQ(b.OrthographicSize(), engine::Camera::kDefaultSize);
  }
  // The device's screen is what conversions use by default.
  engine::platform::Device::SetScreenSize(1000, 500);
  // Aspect 2 and half-height 5 put the right edge at x = 10.
  EXPECT_NEAR(b.ScreenToWorldPoint({1000, 500, 0}).x, 10, 1e-4);
  // The size is global and would otherwise carry over into later tests.
  engine::platform::Device::Reset();
}

}  // namespace
