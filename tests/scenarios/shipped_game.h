#pragma once
// The shipped game played as `tarvix --headless --start-scene Tarvix --level
// N --input FILE --events --seed 1` plays it: a fresh app and loop per run on
// the checked-in content, a 1280 x 720 screen, the null audio device, and the
// data folder of the fixture (kept between runs of one test, so a second run
// sees the first one's saves; pass a new folder name to start fresh).

#include "app/application.h"
#include "app/driver.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/random.h"
#include "engine/data/loader.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace tarvix_test {

struct ShippedGame : ::testing::Test {
  std::filesystem::path temp = std::filesystem::temp_directory_path() /
                               ("tarvix_shipped_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::path previousRoot = engine::DefaultContentRoot();

  void SetUp() override {
    std::filesystem::remove_all(temp);
    engine::SetDefaultContentRoot(TARVIX_CONTENT_DIR);
    engine::platform::Device::SetScreenSize(1280, 720);
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
  }
  void TearDown() override {
    engine::SetDefaultContentRoot(previousRoot);
    engine::platform::SetDataFolder({});
    engine::platform::Input::Reset();
    std::filesystem::remove_all(temp);
  }

  // The data folder of runs named `data` (created when missing).
  std::filesystem::path DataFolder(const std::string& data = "data") const { return temp / data; }

  // One run: the driver's event lines; the exit code goes to `exit`. An
  // empty `scene` starts the shipped game scene; `level` 0 keeps the saved
  // counter.
  std::vector<std::string> Play(int level, const std::filesystem::path& input, int frames, int& exit,
                                const std::string& data = "data", const std::string& scene = {}) {
    std::filesystem::create_directories(DataFolder(data));
    engine::platform::SetDataFolder(DataFolder(data).string());
    engine::random::Seed(1);
    std::ostringstream events, errors;
    {
      engine::log::LogCapture quiet;
      engine::Loop loop;
      loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
      app::Application application(loop);
      app::DriverOptions options;
      options.startScene = scene.empty() ? std::string(app::Application::kGameScene) : scene;
      options.level = level;
      options.inputFile = input.string();
      options.events = true;
      options.playLevel = playLevel;
      exit = app::RunDriver(application, options, true, frames, events, errors);
      warnings = quiet.Texts(engine::log::Level::Warning);
    }
    engine::platform::Input::Reset();
    std::vector<std::string> lines;
    std::istringstream in(events.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (exit != 0) lines.push_back("errors: " + errors.str());
    return lines;
  }

  // The same with the script given as text.
  std::vector<std::string> PlayScript(int level, const std::string& script, int frames,
                                      const std::string& data = "data", const std::string& scene = {}) {
    std::filesystem::create_directories(temp);
    const std::filesystem::path file = temp / ("script" + std::to_string(++scripts) + ".input");
    std::ofstream(file) << script;
    int exit = -1;
    std::vector<std::string> lines = Play(level, file, frames, exit, data, scene);
    EXPECT_EQ(exit, 0) << ::testing::PrintToString(lines);
    return lines;
  }

  std::string playLevel;               // the player's level the runs play (--play-level), if any
  std::vector<std::string> warnings;  // of the last run
  int scripts = 0;
};

// The files of `dir` whose names match `pattern` (one group: the level's
// number), as (number, path), by number.
inline std::vector<std::pair<int, std::filesystem::path>> NumberedFiles(const std::filesystem::path& dir,
                                                                       const std::string& pattern) {
  std::vector<std::pair<int, std::filesystem::path>> out;
  std::error_code ec;
  const std::regex name(pattern);
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::smatch m;
    const std::string file = entry.path().filename().string();
    if (std::regex_match(file, m, name)) out.emplace_back(std::stoi(m[1].str()), entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline bool Is(const std::string& line, const std::string& event) {
  return line.find("\"event\":\"" + event + "\"") != std::string::npos;
}

// The frame of the first line of `event` (containing `detail`, if given) at or after `from`; -1 if none.
inline int FrameOf(const std::vector<std::string>& lines, const std::string& event, const std::string& detail = {},
                   int from = 0) {
  for (const std::string& line : lines) {
    int frame = -1;
    if (!Is(line, event) || std::sscanf(line.c_str(), "{\"frame\":%d", &frame) != 1) continue;
    if (frame >= from && (detail.empty() || line.find(detail) != std::string::npos)) return frame;
  }
  return -1;
}

}  // namespace tarvix_test
