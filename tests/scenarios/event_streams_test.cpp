// What the game reports while a level's solution plays is the game's own
// record of the play, and the effects added for the player's eye and ear
// (trails, sparks, flashes, shake, the slow motion after the winning kill,
// the enemies' taunts and fears) must not move a line of it. Each file under
// tests/scenarios/streams/ is the stream of one shipped level's solution
// (levels whose layout and solution have not changed since they were
// recorded without those effects); today's run, its sound lines left out,
// must be the same line for line.

#include "tests/scenarios/shipped_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Recorded {
  int level = 0;
  fs::path file;
};

std::vector<Recorded> RecordedStreams() {
  std::vector<Recorded> out;
  for (auto& [level, file] : tarvix_test::NumberedFiles(fs::path(TARVIX_SOURCE_DIR) / "tests/scenarios/streams",
                                                        R"(level(\d+)\.events)"))
    out.push_back({level, file});
  return out;
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

int LastFrame(const fs::path& script) {
  int last = 0;
  for (const std::string& line : Lines(script)) {
    std::istringstream words(line);
    int frame = 0;
    if (words >> frame) last = std::max(last, frame);
  }
  return last;
}

struct EventStream : tarvix_test::ShippedGame, ::testing::WithParamInterface<Recorded> {};

TEST_P(EventStream, IsTheRecordedOneWithTheSoundsLeftOut) {
  const Recorded& r = GetParam();
  char name[32];
  std::snprintf(name, sizeof name, "level%02d.input", r.level);
  const fs::path solution = fs::path(TARVIX_CONTENT_DIR) / "solutions" / name;
  ASSERT_TRUE(fs::exists(solution)) << solution;
  int exit = -1;
  // As long as the solutions' replay: the last shot's flight, the win and the end screen.
  std::vector<std::string> lines = Play(r.level, solution, LastFrame(solution) + 600, exit);
  ASSERT_EQ(exit, 0) << ::testing::PrintToString(lines);
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return tarvix_test::Is(l, "sound"); }),
              lines.end());
  EXPECT_EQ(lines, Lines(r.file));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EventStream);
INSTANTIATE_TEST_SUITE_P(Shipped, EventStream, ::testing::ValuesIn(RecordedStreams()),
                         [](const ::testing::TestParamInfo<Recorded>& info) {
                           return "level" + std::to_string(info.param.level);
                         });

TEST(EventStreams, AreFound) {
  // An empty list would leave the suite above with nothing to play.
  EXPECT_FALSE(RecordedStreams().empty()) << "no streams under tests/scenarios/streams";
}

}  // namespace
