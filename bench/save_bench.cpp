// Save costs: one AddCoins (event plus atomic save of the progress file), one
// load of both files, and, for scale, a bare write + rename of the same bytes
// with and without the fsync that makes a save survive a power cut.
// The figures depend on the file system of $TMPDIR (default /tmp).

#include "core/coins/coins_service.h"
#include "core/persistence/records.h"
#include "core/persistence/save_file.h"
#include "core/persistence/save_load_service.h"
#include "core/persistence/session_progress_service.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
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

// The progress file's bytes written to a temporary name and renamed over it.
void BareWriteRename(benchmark::State& state, bool sync) {
  Folder folder;
  Core::GameData data;
  data.CoinsCount = 12345;
  const auto bytes = Core::save_file::Encrypt(Core::save_file::Encode(data).value(), {}).value();
  const std::string path = folder.Progress();
  const std::string temp = path + ".tmp";
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("write failed");
      break;
    }
    if (sync) ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), path.c_str());
  }
}
void BM_BareWriteRename(benchmark::State& state) { BareWriteRename(state, false); }
void BM_BareWriteFsyncRename(benchmark::State& state) { BareWriteRename(state, true); }
BENCHMARK(BM_BareWriteRename)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWriteFsyncRename)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
