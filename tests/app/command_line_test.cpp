// The play driver's command line, through the real `tarvix` program: event
// lines alone on standard output (the log goes to standard error), --level
// writing the saved counter before the app composes, and a malformed --input
// script stopping the run with its line number and exit 2; --check-content
// finding the game's own rules broken (levels, pool, enemy points, trigger
// names).

#include "core/persistence/records.h"
#include "core/persistence/save_load_service.h"
#include "engine/audio/audio_clip.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs tarvix with `args`, without a shell; its two streams go to files in `folder`.
Outcome RunGame(const std::vector<std::string>& args, const std::string& folder) {
  const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) ::_exit(127);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(TARVIX_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::execv(TARVIX_EXE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = Slurp(out);
  outcome.err = Slurp(err);
  return outcome;
}

TEST(CommandLine, EventsAloneOnStandardOutputAndTheLevelCounterWrittenFirst) {
  tarvix_test::TempDataFolder data;
  const Outcome run = RunGame(
      {"--headless", "--start-scene", "Reception", "--level", "4", "--events", "--frames", "3", "--data-dir", data.Path()},
      data.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"frame\":0,\"event\":\"scene_loaded\",\"scene\":\"Reception\"}\n") << run.err;
  EXPECT_EQ(Core::SaveLoadService().GameData->TarvixData->LevelsCompleted, 3);
}

// The loudest sample of the recording's frames [first, last) at 60 a second.
float Peak(const engine::AudioClip& clip, int first, int last) {
  const auto rate = static_cast<std::size_t>(clip.SampleRate());
  const std::size_t from = std::min(clip.Frames(), first * rate / 60), to = std::min(clip.Frames(), last * rate / 60);
  float peak = 0;
  for (std::size_t i = from * 2; i < to * 2; ++i) peak = std::max(peak, std::abs(clip.Samples()[i]));
  return peak;
}

// A headless run records what it mixed: with the music off, the recording
// is silent until the shot's frame and loud from it, and the events name
// the catalogue sounds played: the shot in its frame, the enemy's death cry
// in the frame it dies.
TEST(CommandLine, AudioWavRecordsTheHeadlessRunAndEventsNameTheSoundsPlayed) {
  tarvix_test::TempDataFolder data;
  {
    Core::SaveLoadService save;
    save.SettingsData->IsMusic = false;
    save.SaveSettings();
  }
  // Level 1's winning aim (content/solutions/level01.input), fired after the
  // pistol's start sound has died away.
  const std::string script = data.Path() + "/shot.input";
  std::ofstream(script) << "30 down 459.42 574.74\n32 up 459.42 574.74\n";
  const std::string wav = data.Path() + "/run.wav";
  const Outcome run = RunGame({"--headless", "--start-scene", "Tarvix", "--level", "1", "--seed", "1", "--input", script,
                               "--events", "--frames", "120", "--audio-wav", wav, "--data-dir", data.Path()},
                              data.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("{\"frame\":0,\"event\":\"sound\",\"name\":\"PistolStart\"}"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("{\"frame\":32,\"event\":\"sound\",\"name\":\"Shot\"}"), std::string::npos) << run.out;
  // The enemy's death cry, in the frame it dies.
  const std::size_t died = run.out.find("\"event\":\"enemy_died\"");
  ASSERT_NE(died, std::string::npos) << run.out;
  const std::size_t line = run.out.rfind('{', died);
  const std::string frame = run.out.substr(line, run.out.find(',', line) - line);  // {"frame":N
  EXPECT_NE(run.out.find(frame + ",\"event\":\"sound\",\"name\":\"EnemyDeath\"}"), std::string::npos) << run.out;
  const engine::ClipLoad recorded = engine::LoadWav(wav);
  ASSERT_TRUE(recorded) << recorded.error;
  EXPECT_EQ(recorded.clip->Frames(), static_cast<std::size_t>(recorded.clip->SampleRate()) * 2) << "120 frames";
  EXPECT_GT(Peak(*recorded.clip, 0, 4), 0.05f) << "the pistol's start sound";
  EXPECT_EQ(Peak(*recorded.clip, 15, 32), 0.0f) << "silence before the shot";
  EXPECT_GT(Peak(*recorded.clip, 32, 34), 0.05f) << "the shot, in its own frame";
}

// A recording that cannot be written ends the run with exit 1, naming the
// file and the reason: one that cannot be created stops it before it
// starts, one whose writes fail (a full disk) when the run ends.
TEST(CommandLine, AudioWavThatCannotBeWrittenFailsTheRun) {
  struct Row {
    const char* what;
    std::string path;
    const char* reason;
  };
  tarvix_test::TempDataFolder data;
  const Row rows[] = {
      {"no such folder", data.Path() + "/missing/run.wav", "No such file or directory"},
      {"full disk", "/dev/full", "No space left on device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome run = RunGame({"--headless", "--start-scene", "Reception", "--frames", "30", "--audio-wav", row.path,
                                 "--data-dir", data.Path()},
                                data.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(row.path + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
  }
}

TEST(CommandLine, AMalformedInputScriptStopsTheRunWithItsLine) {
  tarvix_test::TempDataFolder data;
  const std::string script = data.Path() + "/shots.txt";
  std::ofstream(script) << "# aim and fire\n10 down 700 300\n12 drag 760\n";
  const Outcome run = RunGame({"--headless", "--input", script, "--events", "--data-dir", data.Path()}, data.Path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("shots.txt:3: 3 fields"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(CommandLine, CheckContentReadsTheProjectSettingsFirstAndChecksTheGameScene) {
  namespace fs = std::filesystem;
  struct Row {
    const char* what;
    const char* projectJson;  // null: the shipped one
    const char* gameScene;    // scenes/Tarvix.json; null: the shipped one
    const char* said;
    const char* levelFile = nullptr;  // an extra file levels/extra.json
  };
  // A game scene the loader takes but whose levels could never be played.
  const char* emptyLooping = R"({"name": "Tarvix", "objects": [{"name": "LevelSwitcher", "components": [
      {"type": "LevelSwitcher"}, {"type": "LevelContainer", "_firstLevelsContainer": "LevelSwitcher/First",
       "_loopingLevelsContainer": "LevelSwitcher/Looping"}],
      "children": [{"name": "First"}, {"name": "Looping"}]}]})";
  // A pool too small for a level's bullet budget would grow in mid-level.
  const char* smallPool = R"({"name": "Tarvix", "objects": [{"name": "Camera"}, {"name": "Bullets", "components": [
      {"type": "BulletAudioFacade"}, {"type": "BulletsPool", "_capacity": 2}]}]})";
  const char* bigBudget = R"({"name": "Big", "components": [{"type": "LevelService", "_bulletsForLevel": 12}]})";
  // An enemy point whose type has no variant would never spawn.
  const char* noVariant = R"({"name": "NoVariant", "components": [{"type": "LevelService", "_bulletsForLevel": 1}],
      "children": [{"name": "Enemies", "components": [{"type": "EnemiesService", "_enemiesList": [{"Type": "Red",
        "LeftSided": {"template": "prefabs/enemy_red_left.json", "component": "RagdollEnemy"},
        "RightSided": {"template": "prefabs/enemy_red_right.json", "component": "RagdollEnemy"}}]}],
        "children": [{"name": "Red0", "components": [{"type": "EnemyPoint", "_enemyType": "Red"}]},
                     {"name": "Green0", "components": [{"type": "EnemyPoint", "_enemyType": "Green"}]}]}]})";
  // A trigger name that the animator's state machine does not have would set nothing.
  const char* badTrigger = R"({"name": "Rigged", "components": [{"type": "AnimationNamesInspector",
      "_animator": {"path": "Skeleton", "component": "Animator"},
      "Fear": ["Fear"], "Dance": ["Dance", "Jig"], "Win": ["Win"], "Idle": "Idle", "Die": "Die"}],
      "children": [{"name": "Skeleton", "components": [{"type": "Animator", "controller": "enemy_rig.controller.json"}]}]})";
  const Row rows[] = {
      {"bad project settings", R"({"layers": []})", nullptr, "project.json: $.layers: expected an array of 32 layer names"},
      {"game scene with nothing to loop", nullptr, emptyLooping,
       "scenes/Tarvix.json: /objects/0/components/1/_loopingLevelsContainer"},
      {"pool smaller than the shipped levels' budgets", nullptr, smallPool,
       "scenes/Tarvix.json: /objects/1/components/1/_capacity: a bullet pool capacity of at least"},
      {"pool smaller than a new level's budget", nullptr, nullptr,
       "scenes/Tarvix.json: /objects/4/components/1/_capacity: a bullet pool capacity of at least 12 (the budget of "
       "levels/extra.json)",
       bigBudget},
      {"enemy point of a type without a variant", nullptr, nullptr,
       "levels/extra.json: /children/0/children/1/components/0/_enemyType: an enemy type with a variant, but the point "
       "'Green0' of type Green has no variant in the EnemiesService on 'Enemies'",
       noVariant},
      {"animation name that is no trigger", nullptr, nullptr,
       "levels/extra.json: /components/0/Dance/1: a trigger of the state machine \"enemy_rig.controller.json\", but "
       "\"Jig\" is none of its triggers",
       badTrigger},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    tarvix_test::TempDataFolder scratch;
    const fs::path content = fs::path(scratch.Path()) / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "levels");
    for (const auto& entry : fs::directory_iterator(TARVIX_CONTENT_DIR)) {
      const fs::path name = entry.path().filename();
      if (name != "scenes" && name != "levels" && name != "project.json") {
        fs::create_directory_symlink(entry.path(), content / name);
      }
    }
    for (const char* folder : {"scenes", "levels"}) {
      for (const auto& entry : fs::directory_iterator(fs::path(TARVIX_CONTENT_DIR) / folder)) {
        fs::create_symlink(entry.path(), content / folder / entry.path().filename());
      }
    }
    if (row.levelFile != nullptr) std::ofstream(content / "levels/extra.json") << row.levelFile;
    if (row.projectJson != nullptr) {
      std::ofstream(content / "project.json") << row.projectJson;
    } else {
      fs::copy_file(fs::path(TARVIX_CONTENT_DIR) / "project.json", content / "project.json");
    }
    if (row.gameScene != nullptr) {
      fs::remove(content / "scenes/Tarvix.json");
      std::ofstream(content / "scenes/Tarvix.json") << row.gameScene;
    }
    const Outcome run = RunGame({"--check-content", "--content-dir", content.string()}, scratch.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
  }
}

// Level files no designer would write but an attacker might: each is refused
// with its file and JSON pointer, by the check and by the game when it loads
// the level, and neither crashes, overflows its stack or fills memory.
TEST(CommandLine, HostileLevelsAreRefusedByTheCheckAndByPlay) {
  namespace fs = std::filesystem;
  std::ifstream shippedFile(fs::path(TARVIX_CONTENT_DIR) / "levels/level01.json");
  const std::string shipped((std::istreambuf_iterator<char>(shippedFile)), std::istreambuf_iterator<char>());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = shipped;
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += R"({"children": [)";
  deep += "{}";
  for (int i = 0; i < 50000; ++i) deep += "]}";
  struct Row {
    const char* what;
    std::string level;  // empty: a FIFO in the level file's place
    const char* said;
  };
  const Row rows[] = {
      {"a position past the world's edge", replaced("[0, -5.5]", "[1e308, -1e308]"),
       "levels/level01.json: /children/0/children/0/transform/position/0: expected a number from -10000 to 10000, "
       "found number 1e+308"},
      {"children nested 50,000 deep", replaced(R"("children": [)", R"("children": [)" + deep + ","),
       "levels/level01.json: /children/0/children/0/children/0/"},
      {"a bullet budget of 2147483647", replaced(R"("_bulletsForLevel": 3)", R"("_bulletsForLevel": 2147483647)"),
       "levels/level01.json: /components/0/_bulletsForLevel: expected 32-bit integer from 1 to 100, found number "
       "2147483647"},
      {"a bullet budget of none, which can be neither won nor lost",
       replaced(R"("_bulletsForLevel": 3)", R"("_bulletsForLevel": 0)"),
       "levels/level01.json: /components/0/_bulletsForLevel: expected 32-bit integer from 1 to 100, found number 0"},
      {"a collider of no size", replaced(R"("size": [24, 2]})", R"("size": [24, 0]})"),
       "levels/level01.json: /children/0/children/0/components/0/size/1: expected a number above 0 and at most 10000"},
      {"a FIFO that no one writes", "", "levels/level01.json: /: cannot read the file: a FIFO, not a regular file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(row.level, shipped);
    tarvix_test::TempDataFolder scratch;
    const fs::path content = fs::path(scratch.Path()) / "content";
    fs::copy(TARVIX_CONTENT_DIR, content, fs::copy_options::recursive);
    if (row.level.empty()) {
      fs::remove(content / "levels/level01.json");
      ASSERT_EQ(::mkfifo((content / "levels/level01.json").c_str(), 0600), 0);
    } else {
      std::ofstream(content / "levels/level01.json", std::ios::trunc) << row.level;
    }
    const Outcome check = RunGame({"--check-content", "--content-dir", content.string()}, scratch.Path());
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_NE(check.err.find(row.said), std::string::npos) << check.err.substr(0, 2000);
    const Outcome play = RunGame({"--headless", "--start-scene", "Tarvix", "--frames", "5", "--content-dir",
                                  content.string(), "--data-dir", scratch.Path()},
                                 scratch.Path());
    EXPECT_EQ(play.exitCode, 1) << play.err.substr(0, 2000);
    EXPECT_NE(play.err.find(row.said), std::string::npos) << play.err.substr(0, 2000);
  }
}

TEST(CommandLine, CheckContentPassesTheShippedContent) {
  tarvix_test::TempDataFolder scratch;
  const Outcome run = RunGame({"--check-content", "--content-dir", TARVIX_CONTENT_DIR}, scratch.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// --edit opens exactly one level, and says why when it cannot; the saved
// counter is never written by it.
TEST(CommandLine, EditRefusesWhatItCannotOpen) {
  tarvix_test::TempDataFolder data;
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"--edit"}, 2, "give --level N or --new NAME"},
      {{"--edit", "--level", "2", "--new", "mine"}, 2, "give --level N or --new NAME"},
      {{"--new", "mine"}, 2, "--new requires --edit"},
      {{"--edit", "--new", "../outside"}, 2, "expected 1 to 64 letters, digits"},
      {{"--edit", "--new", ""}, 2, "expected 1 to 64 letters, digits"},
      {{"--edit", "--level", "100000"}, 2, "there is no level 100000"},
      {{"--edit", "--level", "3", "--frames", "2"}, 0, ""},
      {{"--edit", "--new", "mine", "--frames", "2"}, 0, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--headless", "--data-dir", data.Path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = RunGame(args, data.Path());
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args.back() << ": " << run.err;
  }
  EXPECT_EQ(Core::SaveLoadService().GameData->TarvixData->LevelsCompleted, 0) << "--level N of --edit is no counter";
  // Nothing is saved until the designer saves.
  EXPECT_FALSE(std::filesystem::exists(data.Path() + "/levels/mine.json"));
}

}  // namespace
