// The shipped levels, played as the `tarvix` executable plays them headless:
// every winning input under content/solutions/ (written by `tarvix-levels
// check`) still wins its level through the play driver, every level of the
// set has one, and every level opens with its enemies standing (nothing
// falls or dies in its first second without input).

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
#include "engine/scene/scene.h"
#include "game/level/level_container.h"
#include "game/level/level_switcher.h"
#include "tests/scenarios/shipped_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path SolutionsDir() { return fs::path(TARVIX_CONTENT_DIR) / "solutions"; }

// Solution files, found in the folder: "level07.input" plays level 7.
struct Solution {
  int level = 0;
  fs::path file;
};

std::vector<Solution> ShippedSolutions() {
  std::vector<Solution> out;
  for (auto& [level, file] : tarvix_test::NumberedFiles(SolutionsDir(), R"(level(\d+)\.input)")) out.push_back({level, file});
  return out;
}

// One run of the app on the shipped content, fresh each time, plus the size of the set.
struct ShippedGame : tarvix_test::ShippedGame {
  std::vector<std::string> Play(int level, const fs::path& input, int frames, int& exit) {
    return tarvix_test::ShippedGame::Play(level, input, frames, exit, "run" + std::to_string(++runs));
  }
  int runs = 0;

  // Levels in the shipped set (first and looping), read from the composed game scene.
  int LevelCount() {
    fs::create_directories(temp / "count");
    engine::platform::SetDataFolder((temp / "count").string());
    engine::log::LogCapture quiet;
    engine::Loop loop;
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    app::Application application(loop);
    application.Compose();
    if (!application.StartScene(app::Application::kGameScene)) return 0;
    loop.RunFrames(1);
    engine::Scene* scene = application.CurrentScene();
    auto* switcher = scene != nullptr ? scene->FindObjectOfType<Tarvix::LevelSwitcher>(true) : nullptr;
    const Tarvix::LevelContainer* c = switcher != nullptr ? switcher->GetLevelContainer() : nullptr;
    return c != nullptr ? static_cast<int>(c->FirstLevelCount() + c->LoopingLevelCount()) : 0;
  }
};

using tarvix_test::Is;

// The last frame a script names.
int LastFrame(const fs::path& file) {
  std::ifstream in(file);
  int last = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int frame = 0;
    if (line.empty() || line[0] == '#' || !(words >> frame)) continue;
    last = std::max(last, frame);
  }
  return last;
}

struct SolutionReplay : ShippedGame, ::testing::WithParamInterface<Solution> {};

TEST_P(SolutionReplay, WinsItsLevel) {
  const Solution& s = GetParam();
  // Time for the last bullet's flight and the level's grace after it.
  const int frames = LastFrame(s.file) + 600;
  int exit = -1;
  const std::vector<std::string> lines = Play(s.level, s.file, frames, exit);
  ASSERT_EQ(exit, 0) << ::testing::PrintToString(lines);
  const auto started = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return Is(l, "level_started"); });
  ASSERT_NE(started, lines.end());
  EXPECT_NE(started->find("\"level\":" + std::to_string(s.level) + "}"), std::string::npos) << *started;
  const auto result = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return Is(l, "level_won") || Is(l, "level_lost"); });
  ASSERT_NE(result, lines.end()) << "no result in " << frames << " frames: " << ::testing::PrintToString(lines);
  EXPECT_TRUE(Is(*result, "level_won")) << ::testing::PrintToString(lines);
}

// No solution at all is the next test's failure, not this suite's.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SolutionReplay);
INSTANTIATE_TEST_SUITE_P(Shipped, SolutionReplay, ::testing::ValuesIn(ShippedSolutions()),
                         [](const ::testing::TestParamInfo<Solution>& info) {
                           return "level" + std::to_string(info.param.level);
                         });

TEST_F(ShippedGame, EveryLevelHasASolutionAndNoSolutionOutlivesItsLevel) {
  const int count = LevelCount();
  ASSERT_GT(count, 0);
  std::vector<int> have;
  for (const Solution& s : ShippedSolutions()) have.push_back(s.level);
  for (int level = 1; level <= count; ++level) {
    EXPECT_TRUE(std::find(have.begin(), have.end(), level) != have.end())
        << "level " << level << " has no solution: run tarvix-levels check";
  }
  for (int level : have) EXPECT_LE(level, count) << "a solution for level " << level << ", which the set lacks";
}

TEST_F(ShippedGame, EveryLevelStartsWithItsEnemiesStanding) {
  const int count = LevelCount();
  ASSERT_GT(count, 0);
  const fs::path none = temp / "none.input";
  std::ofstream(none) << "# no input\n";
  for (int level = 1; level <= count; ++level) {
    int exit = -1;
    const std::vector<std::string> lines = Play(level, none, 60, exit);  // the first second
    ASSERT_EQ(exit, 0) << "level " << level << ": " << ::testing::PrintToString(lines);
    for (const std::string& line : lines) {
      EXPECT_FALSE(Is(line, "enemy_fell") || Is(line, "enemy_died") || Is(line, "level_won") ||
                   Is(line, "level_lost"))
          << "level " << level << " without input: " << line;
    }
  }
}

// One headless run of a level with its solution, as `tarvix` runs it, from
// whichever thread calls: the thread's screen, data folder and seed go to its
// own loop.
std::vector<std::string> PlayOnThisThread(const Solution& s, const fs::path& data) {
  fs::create_directories(data);
  engine::platform::SetDataFolder(data.string());
  engine::platform::Device::SetScreenSize(1280, 720);
  engine::random::Seed(1);
  std::ostringstream events, errors;
  int exit = -1;
  {
    engine::log::LogCapture quiet;
    engine::Loop loop;
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    app::Application application(loop);
    app::DriverOptions options;
    options.startScene = app::Application::kGameScene;
    options.level = s.level;
    options.inputFile = s.file.string();
    options.events = true;
    exit = app::RunDriver(application, options, true, LastFrame(s.file) + 600, events, errors);
  }
  engine::platform::SetDataFolder({});
  std::vector<std::string> lines;
  std::istringstream in(events.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  lines.push_back("exit " + std::to_string(exit) + " " + errors.str());
  return lines;
}

// Two games in one process, each composed in full in its own loop on its own
// thread, play two different levels at the same time and print, event for
// event and frame for frame, what each prints when it plays alone.
TEST_F(ShippedGame, TwoLevelsOnTwoThreadsPlayAsEachPlaysAlone) {
  const std::vector<Solution> all = ShippedSolutions();
  ASSERT_GE(all.size(), 3u);
  const Solution& first = all[0];
  const Solution& second = all[2];  // a ragdoll level: its dead bodies settle while the other plays
  const std::vector<std::string> aloneFirst = PlayOnThisThread(first, temp / "alone1");
  const std::vector<std::string> aloneSecond = PlayOnThisThread(second, temp / "alone2");
  ASSERT_TRUE(std::any_of(aloneFirst.begin(), aloneFirst.end(), [](const auto& l) { return Is(l, "level_won"); }));
  ASSERT_TRUE(std::any_of(aloneSecond.begin(), aloneSecond.end(), [](const auto& l) { return Is(l, "level_won"); }));

  std::vector<std::string> togetherFirst, togetherSecond;
  std::thread a([&] { togetherFirst = PlayOnThisThread(first, temp / "together1"); });
  std::thread b([&] { togetherSecond = PlayOnThisThread(second, temp / "together2"); });
  a.join();
  b.join();
  EXPECT_EQ(togetherFirst, aloneFirst);
  EXPECT_EQ(togetherSecond, aloneSecond);
}

}  // namespace
