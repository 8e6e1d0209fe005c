// tarvix: the game's executable.

#include "app/options.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/platform/data_folder.h"
#include "engine/scene/scene.h"

#include <chrono>

int main(int argc, char** argv) {
  app::Options options;
  if (const int exit = app::ParseOptions(argc, argv, options); exit >= 0) return exit;

  if (!options.dataDir.empty()) engine::platform::SetDataFolder(options.dataDir);
  engine::random::Seed(options.seed ? *options.seed
                                    : static_cast<std::uint64_t>(
                                          std::chrono::steady_clock::now().time_since_epoch().count()));

  engine::Loop loop;
  loop.CreateScene("Empty");
  if (options.headless) {
    loop.RunFrames(options.frames < 0 ? 1 : options.frames);
  } else {
    int frame = 0;
    loop.RunRealtime([&] { return options.frames < 0 || frame++ < options.frames; });
  }
  return 0;
}
