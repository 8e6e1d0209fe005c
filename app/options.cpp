/*
 * Turns the command line into an Options. ParseOptions binds each option to a field of the struct,
 * so the parse itself fills it, and validators refuse bad values on the way with messages of their
 * own. Rules that span several options are tested once the parse is over. Each outcome becomes one
 * int, -1 to go on or an exit code, and the text for the user is already printed by then.
 */
#include "app/options.h"

#include "engine/platform/device.h"
#include "tarvix_version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <iostream>
#include <string>

namespace app {
namespace {

// Keeps an error message short when the argument is long: 40 characters are shown whole, while 41
// become the first 37 and three dots, which makes 40 again.
std::string Quoted(const std::string& text) {
  return "'" + (text.size() > 40 ? text.substr(0, 37) + "..." : text) + "'";
}

// A whole number from 0 to `max` in plain digits: "-1", "1e3", "abc" and
// numbers past `max` are refused naming the range in digits (the library's
// own checks would name a range of 300-digit doubles, or wrap -1 round).
CLI::Validator WholeNumber(std::uint64_t max) {
  // The lambda copies `max`, because the validator lives on in the option after this call has
  // returned.
  return CLI::Validator(
      [max](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        // all_of is true for an empty string, so emptiness is tested apart. The cast matters too:
        // isdigit is undefined for a negative char.
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
        // from_chars reports a number too big for 64 bits through `error`. With `max` at
        // UINT64_MAX that is the only sign, as no value can exceed `max`; with INT_MAX, 2147483648
        // parses well and is refused by the comparison instead.
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (!digits || error != std::errc() || stop != end || value > max) {
          return "expected a whole number from 0 to " + std::to_string(max) + ", found " + Quoted(text);
        }
        // For CLI11 an empty string means the value passed; other text is the error to show.
        return {};
      },
      "0.." + std::to_string(max));
}

// A path or name given on the command line is never empty: an empty
// --data-dir would quietly fall back to the player's own save folder.
const CLI::Validator kNotEmpty(
    [](std::string& text) -> std::string { return text.empty() ? "expected a path or a name, found nothing" : ""; },
    "");

}  // namespace

// Options are registered first and parsed in one go at the end. CLI11 keeps references to the
// bound variables, so `options` and the local `seed` must stay alive until parse() has returned.
int ParseOptions(int argc, char** argv, Options& options) {
  namespace platform = engine::platform;
  CLI::App cli{
      "Tarvix: a physics puzzle shooter\n"
      "Aim with the mouse (a finger on a touch screen) and release to fire. Bullets\n"
      "ricochet off walls, enemies collapse as ragdolls, planks break and charges go\n"
      "off in chains; clear each level with the bullets it gives, and never hit a\n"
      "hostage. Without options the game opens in a window; the options below also\n"
      "run it without one, replay input and check the content.",
      "tarvix"};
  cli.set_version_flag("--version", std::string("tarvix ") + kTarvixVersion, "Print the version and exit");
  cli.add_flag("--headless", options.headless, "Run without a window, with a fixed frame delta");
  // The field is an int, so INT_MAX is the largest count it can hold.
  cli.add_option("--frames", options.frames, "Exit after this many frames")->check(WholeNumber(INT_MAX));
  // Parsed into a plain local, not into the optional, so that `options.seed` stays empty unless
  // the option was given. That keeps an explicit --seed 0 apart from no seed at all.
  std::uint64_t seed = 0;
  auto* seedOption = cli.add_option("--seed", seed, "Seed the random source to reproduce a run")
                         ->check(WholeNumber(UINT64_MAX));
  cli.add_option("--data-dir", options.dataDir, "Folder for save files (default: $XDG_DATA_HOME/tarvix)")
      ->check(kNotEmpty);
  cli.add_flag("--check-content", options.checkContent,
               "Load every file under the content folder, print every error, exit 1 if there is any");
  cli.add_option("--content-dir", options.contentDir,
                 "Content folder (default: $TARVIX_CONTENT, else share/tarvix/content beside the program's folder, "
                 "else the checked-in content/)")
      ->check(kNotEmpty);
  cli.add_option("--start-scene", options.startScene,
                 "Open this scene first, by its file name under content/scenes/ (default: Splash)")
      ->check(kNotEmpty);
  // The range starts at 1, which leaves the default 0 to mean "not given"; the --edit rule after
  // the parse relies on this.
  cli.add_option("--level", options.level,
                 "Start the game scene on this level, one-based (writes the saved counter; use with --data-dir); "
                 "with --edit, the level to edit")
      ->check(CLI::Range(1, 1000000));
  cli.add_option("--input", options.inputFile,
                 "Replay pointer input from this file: FRAME down|drag|up|click X Y, screen pixels from the top left")
      ->check(kNotEmpty);
  cli.add_option("--record", options.recordFile, "Write the pointer input seen to this file, in the --input format")
      ->check(kNotEmpty);
  // The flag's handle is kept so that --new can require it: --new without --edit is a parse error.
  auto* editFlag = cli.add_flag("--edit", options.edit,
                                "Open the level editor on the level of --level N, or on a new level (--new NAME)");
  cli.add_option("--new", options.newLevel,
                 "With --edit: a new level called NAME (letters, digits, '-', '_'), saved in the data folder's levels/")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // No dot, slash or space passes, so "my-level_2" is accepted and "../x" is refused.
            const bool ok = !text.empty() && text.size() <= 64 &&
                            std::all_of(text.begin(), text.end(), [](char c) {
                              return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
                            });
            return ok ? std::string() : "expected 1 to 64 letters, digits, '-' or '_', found " + Quoted(text);
          },
          "NAME"))
      ->needs(editFlag);
  cli.add_flag("--events", options.events, "Print what happens in the game as one JSON object per line");
  cli.add_option("--audio-wav", options.audioWav,
                 "Write the mixed sound of the run to this WAV file (headless too; a failed write exits 1)")
      ->check(kNotEmpty);
  cli.add_option("--import-level", options.importLevel,
                 "Check a level file and add it to your levels (data folder levels/, named by the file), then exit")
      ->check(kNotEmpty);
  // Takes exactly two values, so the vector ends up empty or with NAME and FILE in that order. The
  // check runs on each of the two.
  cli.add_option("--export-level", options.exportLevel,
                 "Write your level NAME to FILE as one self-contained level file, then exit")
      ->expected(2)
      ->type_name("NAME FILE")
      ->check(kNotEmpty);
  cli.add_option("--play-level", options.playLevel,
                 "Play your level NAME (data folder levels/NAME.json) in the game scene")
      ->check(kNotEmpty);
  cli.add_option("--screenshot", options.screenshot, "Write the last frame to this PNG file")->check(kNotEmpty);
  cli.add_option("--screen", options.screen, "Screen size in pixels, WxH (default 1280x720)")
      ->check(CLI::Validator(
          [](std::string& text) {
            // Only the verdict is used and the parsed size is dropped. The field keeps the text,
            // which main parses again when it sets up the device.
            engine::Vec2i size;
            return platform::ParseScreenSize(text, size) ? std::string() : "expected WxH, such as 1080x2280";
          },
          "WxH"));
  cli.add_option("--safe-area", options.safeArea, "Simulated safe area x,y,w,h in pixels from the bottom left")
      ->check(CLI::Validator(
          [](std::string& text) {
            platform::ScreenRect area;
            return platform::ParseSafeArea(text, area) ? std::string() : "expected x,y,w,h, such as 0,102,1080,2076";
          },
          "X,Y,W,H"));
  // Case is ignored, so "Android" passes as well; check() only tests, and the text is stored as
  // typed.
  cli.add_option("--platform", options.platform, "Simulated platform")
      ->check(CLI::IsMember({"android", "ios", "desktop"}, CLI::ignore_case));
  cli.add_flag("--software-render", options.softwareRender, "Draw the window with the software renderer");
  cli.add_flag("--log-input", options.logInput, "Log pointer presses and releases with their world points");
  // Read by people and by the build, which turns this help into the manual page:
  // a line ending in ':' starts a section, indented lines are its entries.
  cli.footer(
      "Environment:\n"
      "  TARVIX_CONTENT              Content folder when --content-dir is not given\n"
      "  XDG_DATA_HOME               Saves go to $XDG_DATA_HOME/tarvix (default: ~/.local/share/tarvix)\n"
      "\n"
      "Files:\n"
      "  share/tarvix/content/       Scenes, levels, sprites and sounds, beside the program's folder\n"
      "  $XDG_DATA_HOME/tarvix/      Progress and settings; installing or removing the game never touches them\n"
      "  $XDG_DATA_HOME/tarvix/levels/  Your levels (--import-level, --export-level, --play-level)");
  // CLI11 reports --help and --version by throwing types derived from ParseError, so their
  // handlers must come before the general one. Otherwise asking for help would print to stderr and
  // exit with 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << "tarvix: " << e.what() << "\n\n" << cli.help();
    return 2;
  }
  // The count tells whether --seed appeared, which the value cannot.
  if (seedOption->count() > 0) options.seed = seed;
  // Equal sides mean both or neither was given, and both cases are refused. With --level 3 alone
  // it compares true with false and goes on; with --new added it is true against true.
  if (options.edit && (options.level > 0) == !options.newLevel.empty()) {
    std::cerr << "tarvix: --edit opens one level: give --level N or --new NAME\n\n" << cli.help();
    return 2;
  }
  return -1;
}

}  // namespace app
