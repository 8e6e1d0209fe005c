// The headless play driver end to end: a scripted session wins a small test
// level, events come out in order, a recorded session replays the same, and
// a malformed script stops the run with its line number.

#include "app/driver.h"
#include "tests/game/level/game_scene_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using tarvix_test::GameScene;

std::string ScriptPath() { return std::string(TARVIX_SOURCE_DIR) + "/tests/scenarios/win_first_level.txt"; }

class DriverScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    game.content.Write("levels/one.json", tarvix_test::LevelJson("One"));
    game.content.Write("levels/loop.json", tarvix_test::LevelJson("Loop"));
    game.content.Write("scenes/Tarvix.json", tarvix_test::SceneJson({"levels/one.json"}, {"levels/loop.json"}, true));
  }
  int Run(app::DriverOptions options, int frames) {
    options.startScene = "Tarvix";
    options.events = true;
    return app::RunDriver(*game.loop, game.registry, options, true, frames, game.events, errors);
  }
  GameScene game;
  std::ostringstream errors;
};

TEST_F(DriverScenario, ScriptedShotsWinTheLevelAndTheNextOneStarts) {
  app::DriverOptions options;
  options.level = 1;
  options.inputFile = ScriptPath();
  ASSERT_EQ(Run(options, 250), 0) << errors.str();
  const std::vector<std::string> lines = game.EventLines();
  const std::vector<std::string> expected = {
      R"({"frame":0,"event":"scene_loaded","scene":"Tarvix"})",
      R"({"frame":0,"event":"level_started","level":1})",
      R"({"frame":15,"event":"shot","bullets_left":1})",
      R"({"frame":15,"event":"enemy_died","alive":1})",
      R"({"frame":41,"event":"shot","bullets_left":0})",
      R"({"frame":41,"event":"enemy_died","alive":0})",
      R"({"frame":41,"event":"level_won"})",
  };
  ASSERT_EQ(lines.size(), expected.size() + 1) << game.events.str();
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  // 2.6 s of real time later the screens continue into level 2, the looping one.
  int frame = -1;
  ASSERT_EQ(std::sscanf(lines.back().c_str(), R"({"frame":%d,"event":"level_started","level":2})", &frame), 1) << lines.back();
  EXPECT_GE(frame, 41 + 156);
  EXPECT_LE(frame, 41 + 157);
  EXPECT_EQ(GameScene::SavedCounter(), 1);
}

TEST_F(DriverScenario, RecordedSessionHasTheSameEvents) {
  const std::string recorded = game.data.Path() + "/session.txt";
  app::DriverOptions options;
  options.inputFile = ScriptPath();
  options.recordFile = recorded;
  ASSERT_EQ(Run(options, 60), 0) << errors.str();

  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::vector<app::ScriptedPointer> events;
    std::string error;
    EXPECT_TRUE(app::ParseInputScript(in, path, events, error)) << error;
    return events;
  };
  EXPECT_EQ(read(recorded), read(ScriptPath()));
}

TEST(InputScript, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1 down 1 2\n\n# note\n2 tap 1 2\n", "s.txt:4: unknown action 'tap'"},
      {"1 down 1\n", "s.txt:1: 3 fields"},
      {"x down 1 2\n", "s.txt:1: bad frame 'x'"},
      {"-1 down 1 2\n", "s.txt:1: bad frame '-1'"},
      {"1 up 1 two\n", "s.txt:1: bad Y 'two'"},
      {"5 down 1 2\n4 up 1 2\n", "s.txt:2: frame 4 comes after frame 5"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    std::vector<app::ScriptedPointer> events;
    std::string error;
    EXPECT_FALSE(app::ParseInputScript(in, "s.txt", events, error)) << c.text;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  std::istringstream ok("0 click 10.5 20\r\n   \n3 drag 1 2\n");
  std::vector<app::ScriptedPointer> events;
  std::string error;
  ASSERT_TRUE(app::ParseInputScript(ok, "s.txt", events, error)) << error;
  EXPECT_EQ(events, (std::vector<app::ScriptedPointer>{{0, app::PointerKind::Click, 10.5f, 20},
                                                       {3, app::PointerKind::Drag, 1, 2}}));
}

TEST_F(DriverScenario, MalformedScriptStopsBeforeTheSceneStartsWithExitTwo) {
  const std::string script = game.data.Path() + "/bad.txt";
  std::ofstream(script) << "1 down 1 2\n2 down 1\n";
  app::DriverOptions options;
  options.inputFile = script;
  EXPECT_EQ(Run(options, 10), 2);
  EXPECT_NE(errors.str().find("bad.txt:2:"), std::string::npos) << errors.str();
  EXPECT_EQ(game.events.str(), "");
}

}  // namespace
