// Save costs: one AddCoins (event plus atomic save of the progress file), one
// load of both files, and, for scale, a bare write + rename of the same bytes
// with and without the fsync that makes a save survive a power cut.
// The figures depend on the file system of $TMPDIR (default /tmp).
//
// BM_CreditOverBareWrite interleaves a credit with a bare write + rename of
// the same bytes, one after the other in every iteration, and reports
//   ratio_fsync   credit / bare write + fsync + rename: the baseline the
//                 target names (target <= 1.5),
//   ratio         credit / bare write + rename, without any sync, and
//   ratio_synced  credit / bare write + fsync + rename + folder fsync, the
//                 bare form with the same guarantee as the save's.

#include "core/coins/coins_service.h"
#include "core/persistence/records.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A temporary data folder with both files as a first start leaves them.
class Folder : public tarvix_test::TempDataFolder {
 public:
  Folder() {
    if (!Core::save_file::Write(Core::GameData{}, {}, Progress()) ||
        !Core::save_file::Write(Core::SettingsData{}, {}, Settings())) {
      std::abort();
    }
  }
};

void BM_AddCoins(benchmark::State& state) {
  Folder folder;
  Core::SaveLoadService saveLoad;
  Core::SessionProgressService progress(saveLoad);
  Core::CoinsService coins(progress);
  coins.Initialize();
  std::int64_t heard = 0;
  coins.OnCoinsCountUpdated.Add([&heard](std::int32_t n) { heard += n; });
  for (auto _ : state) coins.AddCoins(1);
  benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_AddCoins)->Unit(benchmark::kMicrosecond);

void BM_LoadBothFiles(benchmark::State& state) {
  Folder folder;
  for (auto _ : state) {
    Core::SaveLoadService service;
    benchmark::DoNotOptimize(service.GameData->CoinsCount);
  }
}
BENCHMARK(BM_LoadBothFiles)->Unit(benchmark::kMicrosecond);

// The progress file's bytes written to a temporary name and renamed over it;
// with `sync`, the file is synced before the rename, and with `syncFolder`
// its folder after it, as a save does.
bool WriteRename(const std::vector<std::uint8_t>& bytes, const std::string& folder, const std::string& path,
                 bool sync, bool syncFolder) {
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (sync) ::fsync(fd);
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) return false;
  if (syncFolder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

std::vector<std::uint8_t> ProgressBytes() {
  Core::GameData data;
  data.CoinsCount = 12345;
  const auto bytes = Core::save_file::Encrypt(Core::save_file::Encode(data).value(), {}).value();
  return {bytes.begin(), bytes.end()};
}

void BareWriteRename(benchmark::State& state, bool sync) {
  Folder folder;
  const auto bytes = ProgressBytes();
  const std::string path = folder.Progress();
  const std::string dir = std::filesystem::path(path).parent_path().string();
  for (auto _ : state) {
    if (!WriteRename(bytes, dir, path, sync, sync)) {
      state.SkipWithError("write failed");
      break;
    }
  }
}
void BM_BareWriteRename(benchmark::State& state) { BareWriteRename(state, false); }
void BM_BareWriteFsyncRename(benchmark::State& state) { BareWriteRename(state, true); }
BENCHMARK(BM_BareWriteRename)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWriteFsyncRename)->Unit(benchmark::kMicrosecond);

void BM_CreditOverBareWrite(benchmark::State& state) {
  Folder folder;
  Core::SaveLoadService saveLoad;
  Core::SessionProgressService progress(saveLoad);
  Core::CoinsService coins(progress);
  coins.Initialize();
  const auto bytes = ProgressBytes();
  const std::string bare = (std::filesystem::path(folder.Progress()).parent_path() / "Bare.gd").string();
  const std::string dir = std::filesystem::path(bare).parent_path().string();
  using Clock = std::chrono::steady_clock;
  double credit = 0, plain = 0, fsynced = 0, synced = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    coins.AddCoins(1);
    const auto t1 = Clock::now();
    const bool a = WriteRename(bytes, dir, bare, false, false);
    const auto t2 = Clock::now();
    const bool b = WriteRename(bytes, dir, bare, true, true);
    const auto t3 = Clock::now();
    const bool c = WriteRename(bytes, dir, bare, true, false);
    const auto t4 = Clock::now();
    if (!a || !b || !c) {
      state.SkipWithError("write failed");
      return;
    }
    credit += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
    synced += std::chrono::duration<double>(t3 - t2).count();
    fsynced += std::chrono::duration<double>(t4 - t3).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio_fsync"] = credit / fsynced;
  state.counters["ratio"] = credit / plain;
  state.counters["ratio_synced"] = credit / synced;
  state.counters["credit_us"] = 1e6 * credit / n;
  state.counters["bare_us"] = 1e6 * plain / n;
  state.counters["bare_fsync_us"] = 1e6 * fsynced / n;
  state.counters["bare_synced_us"] = 1e6 * synced / n;
}
BENCHMARK(BM_CreditOverBareWrite)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
