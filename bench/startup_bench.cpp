// Start-up.
//
//   BM_ProcessToFirstHubFrame  `tarvix --headless --start-scene Reception
//                              --frames 1` from spawn to exit: process start,
//                              dynamic linking, the sprite sheets, the
//                              project context, the hub's first frame and the
//                              exit. Target: 100 ms.
//   BM_ComposeToFirstHubFrame  the same inside this process (a Loop, the
//                              Application composed, the hub's first frame):
//                              what of the above is ours rather than the
//                              system's.
//   BM_HubToGame               on the hub, the Tarvix scene asked for through
//                              the scene loader, up to the end of the frame in
//                              which the game scene runs with its level
//                              created. Target: 50 ms. "cold_ms" is the first
//                              switch of the process (the game's templates
//                              and assets read for the first time), "warm_ms"
//                              the mean of the others.
// Each spawned run gets a fresh data folder (a first start, no save yet).

#include "bench/game_session.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void BM_ProcessToFirstHubFrame(benchmark::State& state) {
  const std::string data = (bench::fs::temp_directory_path() / "tarvix-bench-startup").string();
  std::vector<std::string> args = {TARVIX_EXECUTABLE, "--headless", "--start-scene", "Reception", "--frames", "1",
                                   "--data-dir", data};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    state.PauseTiming();
    bench::fs::remove_all(data);
    state.ResumeTiming();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot spawn tarvix");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("tarvix failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  bench::fs::remove_all(data);
}
BENCHMARK(BM_ProcessToFirstHubFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ComposeToFirstHubFrame(benchmark::State& state) {
  for (auto _ : state) {
    bench::SessionOptions options;
    options.scene = "Reception";
    auto session = std::make_unique<bench::GameSession>(options);
    session->RunFrame();
    if (session->Scene() == nullptr || session->Scene()->Name() != "Reception") {
      state.SkipWithError("the hub did not open in its first frame");
      break;
    }
    state.PauseTiming();  // the teardown is not start-up
    session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ComposeToFirstHubFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HubToGame(benchmark::State& state) {
  bench::SessionOptions options;
  options.scene = "Reception";
  bench::GameSession session(options);
  for (int i = 0; i < 5; ++i) session.RunFrame();
  int frames = 0;
  double cold = 0, warm = 0;
  long switches = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    session.App().StartScene("Tarvix");
    frames = 0;
    while (session.Switcher() == nullptr || session.Level() == nullptr) {
      session.RunFrame();
      if (++frames > 60) {
        state.SkipWithError("the game scene did not open");
        return;
      }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    (switches++ == 0 ? cold : warm) += ms;
    state.PauseTiming();
    session.App().StartScene("Reception");
    for (int i = 0; i < 3; ++i) session.RunFrame();
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
  state.counters["cold_ms"] = cold;
  state.counters["warm_ms"] = switches > 1 ? warm / static_cast<double>(switches - 1) : 0.0;
}
BENCHMARK(BM_HubToGame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
