// Peak resident size of a headless run through all levels. Target: 64 MiB.
//
// BM_PeakResidentAllLevels runs this program again as a child
// (`memory_bench --run-all-levels`), which composes the game on level 1 and
// plays every level of the game scene in turn (each for 5 s of game time,
// then the next through the switcher's skip, the path a lost level takes),
// round to the first looping level once more; the parent reads the child's
// peak resident size from the kernel (wait4). A fresh process, so nothing
// of the benchmark library's own state counts. "peak_mib" and "levels".

#include "bench/game_session.h"

#include "game/level/level_container.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--run-all-levels";
std::string g_self;

// The child: every level in turn; exits with the number of levels played.
int RunAllLevels() {
  bench::GameSession session;
  session.RunUntilPlaying();
  auto* container = session.Switcher()->GetLevelContainer();
  const int levels = static_cast<int>(container->FirstLevelCount() + container->LoopingLevelCount()) + 1;
  for (int level = 0; level < levels; ++level) {
    for (int frame = 0; frame < 300; ++frame) session.RunFrame();
    session.Switcher()->SkipLevel();
  }
  for (int frame = 0; frame < 60; ++frame) session.RunFrame();
  return levels;
}

void BM_PeakResidentAllLevels(benchmark::State& state) {
  long peakKib = 0;
  int levels = 0;
  for (auto _ : state) {
    std::string flag = kChildFlag;
    char* argv[] = {g_self.data(), flag.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot run the child");
      return;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 0) {
      state.SkipWithError("the child failed");
      return;
    }
    levels = WEXITSTATUS(status);
    peakKib = std::max(peakKib, usage.ru_maxrss);  // kibibytes on Linux
  }
  state.counters["peak_mib"] = static_cast<double>(peakKib) / 1024.0;
  state.counters["levels"] = levels;
}
BENCHMARK(BM_PeakResidentAllLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) {
    try {
      return RunAllLevels();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 0;
    }
  }
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  g_self = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv[0]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
