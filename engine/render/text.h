#pragma once
// Fonts and text measuring, over SDL2_ttf. Fonts are files <name>.ttf of
// content/fonts/ (DejaVu Sans is checked in there, with its licence) or, when
// the content has none by that name, of the system's font folder (the
// installed game uses the system's DejaVu and ships no copy);
// <name>-Bold.ttf serves bold text. Text is UTF-8; any script the font covers
// (Latin, Cyrillic, Greek, ...) renders. Fonts open on first use and stay open
// for the run; measuring needs no renderer, so layout works headless.
// Main thread only.

#include "engine/core/math.h"
#include "engine/render/renderer.h"

#include <string>
#include <string_view>

namespace engine {

class Fonts {
 public:
  // The block that DrawText would cover, in the style's units (its size
  // scales the font's em height). Empty or invalid UTF-8 gives (0, 0).
  static Vec2 MeasureText(std::string_view utf8, const TextStyle& style);
  // Whether the font file (and so its text) can be used.
  static bool Available(const std::string& font, bool bold = false);
  // Where font files are looked up (default: the content folder's fonts/).
  static void SetFolder(std::string folder);
  static const std::string& Folder();
  // The system's font folder, searched after Folder() (default: the build's
  // TARVIX_SYSTEM_FONT_DIR, where Debian installs DejaVu); empty: none.
  static void SetSystemFolder(std::string folder);
  static const std::string& SystemFolder();
};

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace engine
