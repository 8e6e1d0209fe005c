// The headless play driver end to end, composed as the app composes itself
// (the shipped project context and settings, scenes through the loader): a
// scripted session wins a small test level, events come out in order, a
// recorded session replays the same, and every way a run can fail ends with
// its exit code.

#include "app/application.h"
#include "app/driver.h"
#include "core/coins/coins_service.h"
#include "engine/inject/context.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "tests/game/level/game_scene_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using tarvix_test::GameScene;

// Two tests share this script: one plays it and expects shots at frames 15 and 41, the other
// compares its parsed lines with a recording. Moving a release in it means changing those frame
// numbers too.
std::string ScriptPath() { return std::string(TARVIX_SOURCE_DIR) + "/tests/scenarios/win_first_level.txt"; }

// The shipped project (context, prefabs, sounds...) seen through links and
// a copy of its settings; the scenes and levels are the test's own: a small
// game scene on the level flow's stand-ins, one first level and one looping.
void UseShippedProject(GameScene& g, bool autoContinue) {
  // Must run before the application is built on the same loop, so that the content is in place and
  // an audio device is open when composition starts.
  for (const auto& entry : fs::directory_iterator(TARVIX_CONTENT_DIR)) {
    const fs::path name = entry.path().filename();
    // These three get files of the test's own below. Were they linked as well, writing a level or
    // a scene would go through the link into the shipped content.
    if (name == "scenes" || name == "levels" || name == "project.json") continue;
    fs::create_directory_symlink(entry.path(), g.content.Root() / name);
  }
  // A copy rather than a link, because a case further down overwrites project.json with broken
  // settings.
  fs::copy_file(fs::path(TARVIX_CONTENT_DIR) / "project.json", g.content.Root() / "project.json");
  g.content.Write("levels/one.json", tarvix_test::LevelJson("One"));
  g.content.Write("levels/loop.json", tarvix_test::LevelJson("Loop"));
  g.content.Write("scenes/Tarvix.json",
                  tarvix_test::SceneJson({"levels/one.json"}, {"levels/loop.json"}, autoContinue));
  g.loop->System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
}

// Each test gets its own content, loop and event stream through `game`. Run builds an application
// on that loop, drives it for a number of frames and returns the exit code, leaving the printed
// events in `game.events` and the failure texts in `errors`.
class DriverScenario : public ::testing::Test {
 protected:
  void SetUp() override { UseShippedProject(game, true); }
  void TearDown() override { application.reset(); }
  // Overrides the caller's scene and events settings. Call it once per test: a second call would
  // construct the new application while the old one still stands on the same loop.
  int Run(app::DriverOptions options, int frames, std::string scene = "Tarvix") {
    options.startScene = std::move(scene);
    options.events = true;
    application = std::make_unique<app::Application>(*game.loop, tarvix_test::RegisterLevelDoubles);
    return app::RunDriver(*application, options, true, frames, game.events, errors);
  }
  GameScene game;
  std::ostringstream errors;
  // Members are destroyed in reverse order, so being declared after `game` is what keeps the loop
  // alive until the application is gone.
  std::unique_ptr<app::Application> application;  // goes before the game's loop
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
      R"({"frame":41,"event":"stars","level":1,"stars":3,"par":0,"shots":2})",
  };
  // The extra line is level 2's start, checked apart because its frame may vary by one. Stopping
  // here on a wrong count also keeps the indexing and `lines.back()` below in range.
  ASSERT_EQ(lines.size(), expected.size() + 1) << game.events.str();
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  // 2.6 s of real time later the screens continue into level 2, the looping one.
  int frame = -1;
  ASSERT_EQ(std::sscanf(lines.back().c_str(), R"({"frame":%d,"event":"level_started","level":2})", &frame), 1) << lines.back();
  // At 60 frames per second 2.6 s is 156 frames, so the win at frame 41 puts the next start at 197
  // or 198, well inside the 250 frames run.
  EXPECT_GE(frame, 41 + 156);
  EXPECT_LE(frame, 41 + 157);
  EXPECT_EQ(GameScene::SavedCounter(), 1);
}

// What is compared is the pointer input, not the printed events. The 60 frames have to reach past
// the script's last line, since input that was never played cannot be in the recording.
TEST_F(DriverScenario, RecordedSessionHasTheSameEvents) {
  const std::string recorded = game.data.Path() + "/session.txt";
  app::DriverOptions options;
  options.inputFile = ScriptPath();
  options.recordFile = recorded;
  ASSERT_EQ(Run(options, 60), 0) << errors.str();

  // Both files go through the parser, so comments, blank lines and number formatting cannot make
  // them differ.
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
      {"1 down 1 2\n\n# note\n2 hop 1 2\n", "s.txt:4: unknown action 'hop'"},
      {"1 down 1\n", "s.txt:1: 3 fields"},
      {"1 down 1 2 3\n", "s.txt:1: 5 fields"},
      {"1 key\n", "s.txt:1: 2 fields"},
      {"1 key Hyper\n", "s.txt:1: unknown key 'Hyper'"},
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
    // Only the start of the message is compared, so the parser may add further detail after it.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  // Accepted input: a Windows line ending, a line of spaces, two entries on the same frame, and
  // names containing spaces, which are kept whole.
  std::istringstream ok("0 click 10.5 20\r\n   \n3 drag 1 2\n4 key escape\n4 key AC Back\n5 tap Level 1\n");
  std::vector<app::ScriptedPointer> events;
  std::string error;
  ASSERT_TRUE(app::ParseInputScript(ok, "s.txt", events, error)) << error;
  // Key and tap entries carry a name and leave the position at 0, 0; pointer entries do the
  // reverse.
  EXPECT_EQ(events, (std::vector<app::ScriptedPointer>{{0, app::PointerKind::Click, 10.5f, 20, ""},
                                                       {3, app::PointerKind::Drag, 1, 2, ""},
                                                       {4, app::PointerKind::Key, 0, 0, "escape"},
                                                       {4, app::PointerKind::Key, 0, 0, "AC Back"},
                                                       {5, app::PointerKind::Tap, 0, 0, "Level 1"}}));
}

TEST_F(DriverScenario, TheProjectsCoinServiceIsWatchedAndTheDriverGoesQuietWhenDestroyed) {
  application = std::make_unique<app::Application>(*game.loop, tarvix_test::RegisterLevelDoubles);
  app::DriverOptions options;
  options.events = true;
  // Held by pointer so that the test can destroy the driver while the application, its scene and
  // its services live on.
  auto driver = std::make_unique<app::Driver>(*application, options, game.events);
  std::string error;
  ASSERT_TRUE(driver->Prepare(error)) << error;
  auto& coins = application->ProjectContext().Resolve<Core::CoinsService>();
  // Prepare has already run, so this change is seen although no scene has started; with no frame
  // run yet, it is printed as frame 0.
  coins.AddCoins(25);
  ASSERT_TRUE(driver->StartScene("Tarvix"));
  game.loop->RunFrames(2);
  driver.reset();
  coins.AddCoins(5);  // the scene and the services outlive the driver: nothing more is printed
  game.loop->RunFrames(2);
  EXPECT_EQ(game.EventLines(), (std::vector<std::string>{R"({"frame":0,"event":"coins","balance":25})",
                                                         R"({"frame":0,"event":"scene_loaded","scene":"Tarvix"})",
                                                         R"({"frame":0,"event":"level_started","level":1})"}));
}

TEST_F(DriverScenario, ARunThatCannotStartEndsWithItsExitCode) {
  struct Case {
    const char* name;
    std::function<void(GameScene&)> spoil;
    const char* scene;
    int exit;
    const char* message;  // in the error stream or the error and warning log
  };
  // The scenes folder is not linked, so Tarvix is the one scene here and any other name is
  // missing.
  const Case cases[] = {
      {"no such scene", [](GameScene&) {}, "Hoskel", 1, "Scene not found: Hoskel"},
      {"bad project settings",
       [](GameScene& g) { g.content.Write("project.json", R"({"layers": ["Default"]})"); }, "Tarvix", 1,
       "project.json: $.layers: expected an array of 32 layer names"},
      {"game scene whose looping holder is empty",
       [](GameScene& g) {
         // Replaces the scene UseShippedProject wrote, putting an entry that is no level in the
         // second, looping list.
         g.content.Write("scenes/Tarvix.json", tarvix_test::SceneJson({"levels/one.json"}, {"plain"}));
       },
       "Tarvix", 1, "holds no level with a LevelService"},
  };
  for (const Case& c : cases) {
    // A fresh game for each case, so one case's spoiled content cannot reach the next.
    GameScene g;
    UseShippedProject(g, false);
    c.spoil(g);
    std::ostringstream runErrors;
    // Capturing starts before the application exists, so messages logged while it is composed
    // count too.
    engine::log::LogCapture log;
    int exit = -1;
    {
      app::Application app(*g.loop, tarvix_test::RegisterLevelDoubles);
      app::DriverOptions options;
      options.startScene = c.scene;
      options.events = true;
      exit = app::RunDriver(app, options, true, 5, g.events, runErrors);
    }
    EXPECT_EQ(exit, c.exit) << c.name;
    // The reason may come out on either channel, so both are joined before the search.
    std::string seen = runErrors.str();
    for (const std::string& text : log.Texts(engine::log::Level::Error)) seen += text + "\n";
    for (const std::string& text : log.Texts(engine::log::Level::Warning)) seen += text + "\n";
    EXPECT_NE(seen.find(c.message), std::string::npos) << c.name << ": " << seen;
    // Whatever else was printed by then, play must not have begun.
    EXPECT_EQ(g.events.str().find("level_started"), std::string::npos) << c.name;
  }
}

// The first line is valid and the second lacks its Y. The whole script is refused up front, so not
// even the scene's loading is printed; exit code 2 sets a bad script apart from the 1 of a scene
// that cannot start.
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
