#pragma once
// Device: the facts about the machine the game runs on, and the few requests
// it may make of it. Each loop has its own (engine/core/loop.h): set it once
// the game's loop exists; everything else reads it.
//
// - Screen size is in pixels; the window (or the headless image) sets it and
//   a resize or rotation changes it between frames. Screen points, the safe
//   area and pointer positions share one frame: pixels, origin at the bottom
//   left, y up.
// - The safe area is the part of the screen not covered by notches and
//   rounded corners. A desktop has none of those, so it is the whole screen
//   unless `--safe-area` simulates a phone; a simulated one stays as given.
// - Orientation follows the screen's shape: wider than tall is landscape.
// - The running platform is the desktop unless `--platform` simulates a phone.
// - The target frame rate is the current loop's; sleep timeout and multi-touch
//   are kept and honoured where the desktop has an equivalent (the screen saver
//   is held off while the sleep timeout is `kNeverSleep`; the mouse is always
//   one finger).

#include "engine/core/math.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine::platform {

enum class Orientation : int {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,  // a request, never reported as the current orientation
};

enum class RuntimePlatform : int { Desktop = 0, Android = 1, IOS = 2 };

// A rectangle in screen pixels, origin bottom left.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

class Device {
 public:
  static constexpr int kNeverSleep = -1;
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  static int ScreenWidth();
  static int ScreenHeight();
  static Vec2i ScreenSize() { return {ScreenWidth(), ScreenHeight()}; }
  static ScreenRect SafeArea();
  static Orientation CurrentOrientation();
  static RuntimePlatform Platform();

  // The target frame rate of the current loop (60 when there is none);
  // 0 or less runs unpaced.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int SleepTimeout();
  static void SetSleepTimeout(int seconds);
  static bool MultiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);

  // Unscaled seconds since the loop started (the loop's clock, so headless
  // runs are repeatable).
  static double RealtimeSinceStartup();

  // Opens an http or https address in the system browser. The address is
  // passed as one argument to the desktop's opener, never through a shell;
  // anything else (file paths, other schemes, text that could read as an
  // option) is refused with an error. Returns whether it was handed over.
  static bool OpenURL(std::string_view url);
  // Replaces how addresses are opened (tests see the address here); an empty
  // function restores the system browser.
  static void SetUrlOpener(std::function<bool(const std::string&)> opener);

  // The per-user folder for saves (see data_folder.h).
  static std::string PersistentDataPath();

  // --- Set by the window, the command line and tests ---
  // A new screen size; the orientation follows, and so does the safe area
  // unless it is simulated. Sizes below 1 pixel are refused.
  static void SetScreenSize(int width, int height);
  // Simulates a phone's safe area; a rectangle of no area restores the whole screen.
  static void SimulateSafeArea(ScreenRect area);
  static void SimulatePlatform(RuntimePlatform platform);
  // Back to a 1280 x 720 desktop with default settings.
  static void Reset();
};

// Parses "1280x720" (also "1280X720"); false for anything else or sizes < 1.
bool ParseScreenSize(std::string_view text, Vec2i& size);
// Parses "x,y,w,h" in pixels; false for anything else or negative values.
bool ParseSafeArea(std::string_view text, ScreenRect& area);
// Parses "android", "ios" or "desktop" (any case).
bool ParsePlatform(std::string_view text, RuntimePlatform& platform);

const char* ToString(Orientation orientation);
const char* ToString(RuntimePlatform platform);

}  // namespace engine::platform
