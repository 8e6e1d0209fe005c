#include "app/options.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace app {

int ParseOptions(int argc, char** argv, Options& options) {
  CLI::App cli{"Tarvix: a physics puzzle shooter", "tarvix"};
  cli.add_flag("--headless", options.headless, "Run without a window, with a fixed frame delta");
  cli.add_option("--frames", options.frames, "Exit after this many frames")->check(CLI::NonNegativeNumber);
  std::uint64_t seed = 0;
  auto* seedOption = cli.add_option("--seed", seed, "Seed the random source to reproduce a run");
  cli.add_option("--data-dir", options.dataDir, "Folder for save files (default: $XDG_DATA_HOME/tarvix)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << "tarvix: " << e.what() << "\n\n" << cli.help();
    return 2;
  }
  if (seedOption->count() > 0) options.seed = seed;
  return -1;
}

}  // namespace app
