/*
 * Renders UTF-8 text to SDL surfaces and measures it by rendering it. RenderText and Available
 * lock FontMutex and go through Open, which starts SDL_ttf when first needed, finds the file and
 * caches the outcome by name, weight and pixel size. MeasureText renders at one fixed size and
 * scales the surface's dimensions. Changing a folder closes the cached fonts, so later calls
 * search again.
 */
#include "engine/render/text.h"

#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/render/font_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace engine {
namespace {

// Text measures are taken at this many pixels per em and scaled, so a
// measure does not depend on the zoom it will be drawn at.
constexpr int kMeasurePixels = 64;

struct FontState {
  std::string folder = (DefaultContentRoot() / "fonts").string();
  std::string systemFolder = TARVIX_SYSTEM_FONT_DIR;
  // Owns the fonts. A null entry records a failed attempt, so the disk is not searched again for
  // it until SetFolder clears the map.
  std::map<std::tuple<std::string, bool, int>, TTF_Font*> open;
  std::set<std::string> reported;
  bool initialised = false;
  bool initFailed = false;

  // Fonts have to be closed while SDL_ttf is still running, hence before TTF_Quit.
  ~FontState() {
    for (auto& [key, font] : open) {
      if (font != nullptr) TTF_CloseFont(font);
    }
    if (initialised) TTF_Quit();
  }
};

FontState& F() {
  static FontState state;
  return state;
}
// The fonts are shared by every loop of the process; SDL_ttf is used by one
// thread at a time.
std::recursive_mutex& FontMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// The exact text is the key, so a failure repeated on every frame is logged once, until SetFolder
// empties the set.
void ReportOnce(const std::string& message, bool warning = false) {
  if (!F().reported.insert(message).second) return;
  if (warning) log::Warning(message);
  else log::Error(message);
}

// A font is a name in the fonts folder, never a path.
bool IsFontName(const std::string& font) {
  return !font.empty() && font.find('/') == std::string::npos && font.find("..") == std::string::npos;
}

// The font file and whether bold must be synthesised; empty when no folder
// holds it. The content's own fonts/ comes first, so a build tree draws with
// the checked-in copy; then the system's font folder, where an installed game
// finds the fonts its package depends on instead of shipping copies.
std::pair<std::string, bool> FontFile(const std::string& font, bool bold) {
  if (!IsFontName(font)) return {{}, false};
  const auto find = [](const std::string& name) {
    std::error_code ec;
    for (const std::string* folder : {&F().folder, &F().systemFolder}) {
      if (folder->empty()) continue;
      std::string path = *folder + "/" + name;
      if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return std::string();
  };
  // A real bold file in either folder wins over a bold synthesised from the regular file; the flag
  // tells Open which one it got.
  if (bold) {
    if (std::string path = find(font + "-Bold.ttf"); !path.empty()) return {path, false};
  }
  return {find(font + ".ttf"), bold};
}

// Call with FontMutex held. The cache keeps ownership, so callers must not close the result, nor
// keep it past the lock, as SetFolder may close it.
TTF_Font* Open(const std::string& font, bool bold, int pixels) {
  FontState& s = F();
  if (!s.initialised && !s.initFailed) {
    if (TTF_Init() != 0) {
      s.initFailed = true;
      ReportOnce(std::string("Cannot start the font renderer: ") + TTF_GetError());
    } else {
      s.initialised = true;
    }
  }
  if (!s.initialised) return nullptr;
  const auto key = std::make_tuple(font, bold, pixels);
  if (auto it = s.open.find(key); it != s.open.end()) return it->second;
  const auto [file, synthBold] = FontFile(font, bold);
  TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixels);
  if (f == nullptr) {
    std::string why;
    if (!IsFontName(font)) {
      why = "a font is a name in the fonts folder";
    } else if (file.empty()) {
      why = "no " + font + ".ttf in " + s.folder + (s.systemFolder.empty() ? "" : " or " + s.systemFolder);
    } else {
      why = file + ": " + TTF_GetError();
    }
    ReportOnce("Cannot open the font \"" + font + "\": " + why);
  } else {
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // The style sticks to the font object; `bold` is part of the key, so regular text does not get
    // it.
    if (synthBold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  }
  s.open[key] = f;
  return f;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const auto n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // "é" is C3 A9: 0x03 shifted left by 6, with 0x29 added, gives 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point each length may hold, indexed by length. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong; ED A0 80 gives the surrogate 0xD800 and is refused too.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

namespace fonts {

// The caller owns the surface and frees it with SDL_FreeSurface. Null means there is nothing to
// draw: empty or invalid text, no font, or a failed render.
SDL_Surface* RenderText(std::string_view utf8, const TextStyle& style, int pixelSize, int wrapPixels) {
  if (utf8.empty()) return nullptr;
  const std::lock_guard<std::recursive_mutex> lock(FontMutex());
  if (!IsValidUtf8(utf8)) {
    ReportOnce("Text is not valid UTF-8 and is not drawn: \"" + std::string(utf8) + "\"", true);
    return nullptr;
  }
  TTF_Font* font = Open(style.font, style.bold, std::clamp(pixelSize, 1, 1024));
  if (font == nullptr) return nullptr;
  const int align = style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                    : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                      : TTF_WRAPPED_ALIGN_LEFT;
  // Set on each call, because styles with different alignments share one cached font.
  TTF_SetFontWrappedAlign(font, align);
  const std::string text(utf8);
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(std::max(0, wrapPixels)));
  if (surface == nullptr) ReportOnce(std::string("Cannot render text: ") + TTF_GetError());
  return surface;
}

}  // namespace fonts

Vec2 Fonts::MeasureText(std::string_view utf8, const TextStyle& style) {
  if (!(style.size > 0)) return {0, 0};
  const float scale = style.size / static_cast<float>(kMeasurePixels);
  // At size 16 the scale is 0.25, so a wrap width of 100 becomes 400 pixels, and a surface 200
  // wide measures 50. A tiny width is held at 1, since 0 would turn wrapping by width off.
  const int wrap = style.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(style.wrapWidth / scale))) : 0;
  SDL_Surface* s = fonts::RenderText(utf8, style, kMeasurePixels, wrap);
  if (s == nullptr) return {0, 0};
  const Vec2 size{static_cast<float>(s->w) * scale, static_cast<float>(s->h) * scale};
  SDL_FreeSurface(s);
  return size;
}

bool Fonts::Available(const std::string& font, bool bold) {
  const std::lock_guard<std::recursive_mutex> lock(FontMutex());
  return Open(font, bold, kMeasurePixels) != nullptr;
}

void Fonts::SetFolder(std::string folder) {
  const std::lock_guard<std::recursive_mutex> lock(FontMutex());
  FontState& s = F();
  // The key does not hold the folder, so fonts from the old one would still be served if they
  // stayed open.
  for (auto& [key, f] : s.open) {
    if (f != nullptr) TTF_CloseFont(f);
  }
  s.open.clear();
  s.reported.clear();
  s.folder = folder.empty() ? (DefaultContentRoot() / "fonts").string() : std::move(folder);
}

const std::string& Fonts::Folder() { return F().folder; }

void Fonts::SetSystemFolder(std::string folder) {
  Fonts::SetFolder(F().folder);  // closes what is open, keeps the content folder
  F().systemFolder = std::move(folder);
}

const std::string& Fonts::SystemFolder() { return F().systemFolder; }

}  // namespace engine
