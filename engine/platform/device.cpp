/*
 * Answers questions about the device, such as screen size, safe area, platform, frame rate and
 * sleep timeout, from a State record fetched through S() for the current loop. Setters and the
 * Simulate calls write that record, and getters read it afresh at each call, so a change shows at
 * once. Frame rate, screen saver and web addresses also reach beyond it, to the Loop, SDL or an
 * installed opener. The Parse functions turn text into the values those setters take and write
 * their result only on success.
 */
#include "engine/platform/device.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/data_folder.h"
#include "engine/time/time.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace engine::platform {
namespace {

struct State {
  int width = Device::kDefaultWidth;
  int height = Device::kDefaultHeight;
  ScreenRect simulatedSafeArea{};
  bool safeAreaSimulated = false;
  RuntimePlatform platform = RuntimePlatform::Desktop;
  int sleepTimeout = 0;  // the system's setting until the game asks otherwise
  bool multiTouch = true;
  // Answers TargetFrameRate only when no loop is current; otherwise the loop's own settings do.
  int fallbackFrameRate = 60;
  std::function<bool(const std::string&)> opener;
};

// The current loop's (engine/core/loop.h).
State& S() { return CurrentLoopLocal<State>(); }

bool SystemOpenUrl(const std::string& url) {
  // SDL starts the desktop's opener as a separate process with the address
  // as its one argument; no shell sees the text.
  if (SDL_OpenURL(url.c_str()) != 0) {
    log::Error("Could not open {}: {}", url, SDL_GetError());
    return false;
  }
  return true;
}

bool IsSafeWebAddress(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  std::size_t host = 0;
  if (startsWith("https://")) host = 8;
  else if (startsWith("http://")) host = 7;
  else return false;
  if (url.size() <= host) return false;
  // Control characters and spaces never belong in an address.
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Compared as unsigned, bytes from 0x80 up pass, so UTF-8 text is accepted; as a signed char
    // they would be negative and fall below 0x21.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x21 || u == 0x7f;
  });
}

// The whole text must be one decimal number that fits an int. from_chars stops at the first
// character it cannot use, so "12px" leaves result.ptr short of the end and fails, though value
// may already hold 12.
bool ParseInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

int Device::ScreenWidth() { return S().width; }
int Device::ScreenHeight() { return S().height; }

ScreenRect Device::SafeArea() {
  if (S().safeAreaSimulated) return S().simulatedSafeArea;
  return {0, 0, static_cast<float>(S().width), static_cast<float>(S().height)};
}

Orientation Device::CurrentOrientation() {
  // A square screen counts as landscape.
  return S().width >= S().height ? Orientation::LandscapeLeft : Orientation::Portrait;
}

RuntimePlatform Device::Platform() { return S().platform; }

int Device::TargetFrameRate() {
  if (Loop* loop = Loop::Current()) return loop->Settings().targetFrameRate;
  return S().fallbackFrameRate;
}

void Device::SetTargetFrameRate(int fps) {
  S().fallbackFrameRate = fps;
  if (Loop* loop = Loop::Current()) loop->SetTargetFrameRate(fps);
}

int Device::SleepTimeout() { return S().sleepTimeout; }

void Device::SetSleepTimeout(int seconds) {
  S().sleepTimeout = seconds;
  // Without SDL's video subsystem only the value is stored. The number of seconds never reaches
  // SDL: anything but kNeverSleep just allows the screen saver.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    if (seconds == kNeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
  }
}

bool Device::MultiTouchEnabled() { return S().multiTouch; }
void Device::SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }

double Device::RealtimeSinceStartup() { return Time::RealtimeSinceStartup(); }

bool Device::OpenURL(std::string_view url) {
  if (!IsSafeWebAddress(url)) {
    log::Error("Refused to open \"{}\": only http and https addresses open in the browser", url);
    return false;
  }
  // A string_view need not end in a null, which SDL_OpenURL needs. The check above comes first, so
  // an installed opener also gets only accepted addresses.
  const std::string address(url);
  return S().opener ? S().opener(address) : SystemOpenUrl(address);
}

void Device::SetUrlOpener(std::function<bool(const std::string&)> opener) { S().opener = std::move(opener); }

std::string Device::PersistentDataPath() { return DataFolder(); }

void Device::SetScreenSize(int width, int height) {
  if (width < 1 || height < 1) {
    log::Error("Refused screen size {} x {}: both sides must be at least one pixel", width, height);
    return;
  }
  S().width = width;
  S().height = height;
}

void Device::SimulateSafeArea(ScreenRect area) {
  // A refused area ends the simulation, and SafeArea goes back to the full screen. The finite
  // tests are needed because infinity would pass the size comparisons.
  const bool valid = std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.width) &&
                     std::isfinite(area.height) && area.width > 0 && area.height > 0;
  S().safeAreaSimulated = valid;
  S().simulatedSafeArea = valid ? area : ScreenRect{};
}

void Device::SimulatePlatform(RuntimePlatform platform) { S().platform = platform; }

// Also drops the installed opener, so OpenURL goes to SDL again.
void Device::Reset() { S() = State{}; }

bool ParseScreenSize(std::string_view text, Vec2i& size) {
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  int w = 0, h = 0;
  // "1920x1080" splits at index 4 into 1920 and 1080; "1x2x3" fails because "2x3" is not a whole
  // number.
  if (!ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h) || w < 1 || h < 1) return false;
  size = {w, h};
  return true;
}

bool ParseSafeArea(std::string_view text, ScreenRect& area) {
  int values[4];
  for (int i = 0; i < 4; ++i) {
    const auto comma = text.find(',');
    const bool last = i == 3;
    // The first three numbers need a comma after them and the fourth must have none: "1,2,3" fails
    // at i = 2, "1,2,3,4,5" at i = 3.
    if (last != (comma == std::string_view::npos)) return false;
    if (!ParseInt(last ? text : text.substr(0, comma), values[i]) || values[i] < 0) return false;
    if (!last) text.remove_prefix(comma + 1);
  }
  area = {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]),
          static_cast<float>(values[3])};
  return true;
}

bool ParsePlatform(std::string_view text, RuntimePlatform& platform) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "android") platform = RuntimePlatform::Android;
  else if (lower == "ios") platform = RuntimePlatform::IOS;
  else if (lower == "desktop") platform = RuntimePlatform::Desktop;
  else return false;
  return true;
}

const char* ToString(Orientation orientation) {
  switch (orientation) {
    case Orientation::Portrait: return "Portrait";
    case Orientation::PortraitUpsideDown: return "PortraitUpsideDown";
    case Orientation::LandscapeLeft: return "LandscapeLeft";
    case Orientation::LandscapeRight: return "LandscapeRight";
    case Orientation::AutoRotation: return "AutoRotation";
    // Leaves the switch for the shared return, which also covers values outside the enumeration.
    case Orientation::Unknown: break;
  }
  return "Unknown";
}

const char* ToString(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IOS: return "IOS";
    case RuntimePlatform::Desktop: break;
  }
  return "Desktop";
}

}  // namespace engine::platform
