// Device facts as the game reads them, simulated the way --screen,
// --safe-area and --platform simulate a phone.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/device.h"

#include <gtest/gtest.h>

namespace {

using engine::platform::Device;
using engine::platform::Orientation;
using engine::platform::RuntimePlatform;
using engine::platform::ScreenRect;

// Checks the device facts a game can read by simulating them through Device's static setters and
// reading them back. Those values outlive a single test, so the fixture resets them after each
// one. Web addresses go to a recording opener instead of a browser, and refused input is confirmed
// by counting the errors logged. The command line parsers are tested without the fixture, since
// they only fill in the variable passed to them.
struct DeviceTest : ::testing::Test {
  void TearDown() override { Device::Reset(); }
};

TEST_F(DeviceTest, ScreenSafeAreaAndOrientationAreReportedAsSimulated) {
  // Nothing has been simulated yet, so these are the defaults, with the safe area equal to the
  // whole screen.
  EXPECT_EQ(Device::ScreenSize(), (engine::Vec2i{1280, 720}));
  EXPECT_EQ(Device::SafeArea(), (ScreenRect{0, 0, 1280, 720}));
  EXPECT_EQ(Device::CurrentOrientation(), Orientation::LandscapeLeft);

  // A phone held upright with a notch: the safe area stays as given.
  Device::SetScreenSize(1080, 2280);
  Device::SimulateSafeArea({0, 102, 1080, 2076});
  // Orientation follows from the size: 1080 x 2280 is taller than wide, hence portrait, and
  // swapping the two gives landscape.
  EXPECT_EQ(Device::CurrentOrientation(), Orientation::Portrait);
  EXPECT_EQ(Device::SafeArea(), (ScreenRect{0, 102, 1080, 2076}));
  // Rotating it changes the size and orientation between frames.
  Device::SetScreenSize(2280, 1080);
  EXPECT_EQ(Device::CurrentOrientation(), Orientation::LandscapeLeft);
  EXPECT_EQ(Device::SafeArea(), (ScreenRect{0, 102, 1080, 2076}));
  // No area: back to the whole screen, which follows the size.
  Device::SimulateSafeArea({});
  EXPECT_EQ(Device::SafeArea(), (ScreenRect{0, 0, 2280, 1080}));

  engine::log::LogCapture capture;
  // A zero width refuses the whole call: the previous width stays and one error is logged.
  Device::SetScreenSize(0, 100);
  EXPECT_EQ(Device::ScreenWidth(), 2280);
  EXPECT_EQ(capture.Texts(engine::log::Level::Error).size(), 1u);

  EXPECT_EQ(Device::Platform(), RuntimePlatform::Desktop);
  Device::SimulatePlatform(RuntimePlatform::Android);
  EXPECT_EQ(Device::Platform(), RuntimePlatform::Android);
}

TEST_F(DeviceTest, FrameRateGoesToTheLoopAndSettingsAreKept) {
  engine::Loop loop;
  Device::SetTargetFrameRate(30);
  // The rate must reach the running loop's settings as well as Device's own getter.
  EXPECT_EQ(loop.Settings().targetFrameRate, 30);
  EXPECT_EQ(Device::TargetFrameRate(), 30);
  Device::SetSleepTimeout(Device::kNeverSleep);
  EXPECT_EQ(Device::SleepTimeout(), -1);
  Device::SetMultiTouchEnabled(false);
  EXPECT_FALSE(Device::MultiTouchEnabled());
  // Six frames make 0.1 s, or 1/60 s each, although the target is 30. The target rate therefore
  // does not alter the time step here; at 1/30 s the clock would read 0.2.
  loop.RunFrames(6);
  EXPECT_NEAR(Device::RealtimeSinceStartup(), 0.1, 1e-9);  // the loop's clock, not the wall's
}

TEST_F(DeviceTest, OnlyWebAddressesOpenAndTheyArriveExactly) {
  std::vector<std::string> opened;
  // Stands in for the real opener and records what it is given; returning true reports success,
  // which OpenURL passes on.
  Device::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(Device::OpenURL("https://example.org/policy"));
  // The scheme is accepted in capitals, and the address must arrive with its case and characters
  // unchanged.
  EXPECT_TRUE(Device::OpenURL("HTTP://example.org/terms?a=1&b=$(x)"));  // no shell ever sees it
  engine::log::LogCapture capture;
  // Eight strings, each refused with one error: other schemes, option-like text, a bare path, an
  // empty string, a missing host, and a space or line break inside an address.
  for (const char* bad : {"file:///etc/passwd", "--help", "javascript:alert(1)", "https://", "http://a b", "",
                          "/usr/bin/xterm", "https://x\n--version"}) {
    EXPECT_FALSE(Device::OpenURL(bad)) << bad;
  }
  // Just the two accepted addresses are here, so no refused one reached the opener.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/policy", "HTTP://example.org/terms?a=1&b=$(x)"}));
  EXPECT_EQ(capture.Texts(engine::log::Level::Error).size(), 8u);
}

TEST(DeviceParsing, CommandLineValues) {
  struct SizeCase {
    const char* text;
    bool ok;
    engine::Vec2i size;
  };
  // Either case of the letter x separates the numbers. Both must be present, positive and free of
  // other characters.
  for (const SizeCase& c : {SizeCase{"1280x720", true, {1280, 720}}, SizeCase{"1080X2280", true, {1080, 2280}},
                            SizeCase{"0x720", false, {}}, SizeCase{"1280x", false, {}}, SizeCase{"x720", false, {}},
                            SizeCase{"12a0x720", false, {}}, SizeCase{"-5x5", false, {}}, SizeCase{"", false, {}}}) {
    engine::Vec2i size{-1, -1};
    EXPECT_EQ(engine::platform::ParseScreenSize(c.text, size), c.ok) << c.text;
    // Rows that must fail carry a placeholder size, so the output is compared only on success.
    if (c.ok) {
      EXPECT_EQ(size, c.size) << c.text;
    }
  }
  ScreenRect area;
  EXPECT_TRUE(engine::platform::ParseSafeArea("0,102,1080,2076", area));
  EXPECT_EQ(area, (ScreenRect{0, 102, 1080, 2076}));
  // Exactly four numbers are required: too few, too many, a negative, letters, a gap between
  // commas and empty text all fail.
  for (const char* bad : {"0,102,1080", "0,102,1080,2076,5", "0,-1,10,10", "a,b,c,d", "0,,1,1", ""}) {
    EXPECT_FALSE(engine::platform::ParseSafeArea(bad, area)) << bad;
  }
  RuntimePlatform p;
  EXPECT_TRUE(engine::platform::ParsePlatform("Android", p));
  EXPECT_EQ(p, RuntimePlatform::Android);
  // Lower case is accepted here and a capital above, so the spelling need not match the
  // enumerator's.
  EXPECT_TRUE(engine::platform::ParsePlatform("ios", p));
  EXPECT_EQ(p, RuntimePlatform::IOS);
  EXPECT_FALSE(engine::platform::ParsePlatform("windows", p));
}

}  // namespace
