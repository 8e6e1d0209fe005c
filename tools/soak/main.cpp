// tarvix-soak: thousands of random shots across every shipped level, headless,
// with a verdict on errors, stalls and memory (see soak.h).
//
//   tarvix-soak [--shots N] [--seed S] [--data-dir DIR] [--content-dir DIR]
//               [--warmup N] [--rss-tolerance-mib X] [--rss-tolerance-percent P]
//               [--allow-error TEXT]... [--verbose]
//
// Exit 0 when the run passed, 1 when it failed, 2 on a bad command line.

#include "tools/soak/soak.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "usage: tarvix-soak [--shots N] [--seed S] [--data-dir DIR] [--content-dir DIR] [--warmup N]\n"
    "                   [--rss-tolerance-mib X] [--rss-tolerance-percent P] [--allow-error TEXT]... [--verbose]\n";

// from_chars takes no leading space or plus sign and reports overflow through ec. The ptr test
// demands that the whole text was used: "12x" stops at the x and is refused, as is an empty text.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// strtod stops at the first character it cannot use, so end must reach the text's last position:
// "1.5" passes, "1.5MB" does not. An empty text would leave end at the start and look fully read,
// hence its own test. The range test also refuses NaN, since a comparison with it is false.
bool ParseDouble(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && out >= 0;
}

}  // namespace

// Options are applied from left to right over the defaults in SoakOptions, so a repeated one
// overwrites the earlier value, except --allow-error, which collects. Help ends the program as
// soon as it is reached, and a bad option before it exits 2 first.
int main(int argc, char** argv) {
  soak::SoakOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Steps i past the value, so the for loop goes on with the next option. With nothing left it
    // returns false and the && chains below stop before they parse.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--shots") {
      ok = value(v) && ParseNumber(v, options.shots) && options.shots > 0;
    } else if (arg == "--seed") {
      ok = value(v) && ParseNumber(v, options.seed);
    } else if (arg == "--warmup") {
      ok = value(v) && ParseNumber(v, options.warmupShots) && options.warmupShots >= 0;
    } else if (arg == "--data-dir") {
      ok = value(v) && !v.empty();
      options.dataDir = v;
    } else if (arg == "--content-dir") {
      ok = value(v) && !v.empty();
      options.contentDir = v;
    } else if (arg == "--rss-tolerance-mib") {
      ok = value(v) && ParseDouble(v, options.rssToleranceMiB);
    } else if (arg == "--rss-tolerance-percent") {
      ok = value(v) && ParseDouble(v, options.rssTolerancePercent);
    } else if (arg == "--allow-error") {
      ok = value(v) && !v.empty();
      options.allowedErrors.push_back(v);
    } else {
      std::cerr << "tarvix-soak: unknown option '" << arg << "'\n" << kUsage;
      return 2;
    }
    if (!ok) {
      std::cerr << "tarvix-soak: " << arg << " needs a valid value\n" << kUsage;
      return 2;
    }
  }
  // Progress goes to stderr and the report to stdout, so the report can be piped on its own.
  const soak::SoakReport report = soak::RunSoak(options, std::cerr);
  soak::PrintReport(report, std::cout);
  return report.failure.empty() ? 0 : 1;
}
