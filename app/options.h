#pragma once
// The `tarvix` command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;              // no window; frames advance by a fixed delta
  int frames = -1;                    // frames to run before exiting; -1: until quit
  std::optional<std::uint64_t> seed;  // seeds the game's random source
  std::string dataDir;                // overrides the per-user data folder
  std::string screenshot;             // writes the last frame here as PNG
  std::string screen;                 // "WxH": the window's (or image's) size, simulating a phone
  std::string safeArea;               // "x,y,w,h" in pixels from the bottom left
  std::string platform;               // "android" or "ios" (default: the desktop)
  bool softwareRender = false;        // draw the window with SDL's software renderer
  bool logInput = false;              // log each pointer press and release with its world point
  bool checkContent = false;          // load every content file, report every error, exit 1 if any
  std::string contentDir;             // overrides the checked-in content folder
  std::string startScene;             // scene to open first (default: the splash)
  int level = 0;                      // one-based level the game scene starts on (sets the saved counter); 0: as saved
  std::string inputFile;              // pointer script to replay (FRAME down|drag|up|click X Y)
  std::string recordFile;             // writes the pointer events seen, in the same format
  bool events = false;                // prints the game's events as JSON lines on standard output
  std::string audioWav;               // writes the mixed sound output of the run here (16-bit stereo WAV)
  bool edit = false;                  // opens the level editor on --level N or --new NAME
  std::string newLevel;               // --new NAME: a new level of the player's
  std::string importLevel;            // checks a level file and adds it to the player's levels, then exits
  std::vector<std::string> exportLevel;  // NAME FILE: writes the player's level NAME to FILE, then exits
  std::string playLevel;              // plays the player's level NAME (data folder levels/NAME.json)
};

// Parses argv into `options`. Returns -1 to go on, or the exit code to leave
// with: 0 after --help or --version ("tarvix X.Y.Z", the project's version
// at build time), 2 after a bad argument (the usage is printed).
int ParseOptions(int argc, char** argv, Options& options);

}  // namespace app
