// The level checker on the shipped first level: it finds a one-bullet win,
// its ease is a share of the sweep, and what it writes is a script the play
// driver reads back shot for shot and that wins a fresh run of the game.
// A level's notes name what it needs and what stands in its way: the checker
// searches again without each such object and tells a needed one from one
// the level wins without, and one in the way from one it is no easier
// without.

#include "tools/levels/level_checker.h"

#include "app/driver.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct LevelChecker : ::testing::Test {
  fs::path temp = fs::temp_directory_path() / ("tarvix_level_checker_" + std::to_string(::getpid()));
  void SetUp() override { fs::remove_all(temp); }
  void TearDown() override { fs::remove_all(temp); }
};

TEST(LevelScript, TheDriverReadsBackEveryShot) {
  levels::LevelInfo level;
  level.number = 3;
  level.name = "Level03";
  level.bullets = 2;
  const std::vector<levels::Shot> shots = {{912.25f, 333.5f, 14, 12.0f}, {100.0f, 700.75f, 130, -170.5f}};
  std::istringstream in(levels::FormatScript(level, shots));
  std::vector<app::ScriptedPointer> read;
  std::string error;
  ASSERT_TRUE(app::ParseInputScript(in, "level03.input", read, error)) << error;
  const std::vector<app::ScriptedPointer> expected = {
      {12, app::PointerKind::Down, 912.25f, 333.5f, ""},
      {14, app::PointerKind::Up, 912.25f, 333.5f, ""},
      {128, app::PointerKind::Down, 100.0f, 700.75f, ""},
      {130, app::PointerKind::Up, 100.0f, 700.75f, ""},
  };
  EXPECT_EQ(read, expected);
  EXPECT_EQ(levels::SolutionFileName(3), "level03.input");
  EXPECT_EQ(levels::SolutionFileName(12), "level12.input");
}

TEST_F(LevelChecker, FindsAndWritesAOneShotWinForTheFirstLevel) {
  levels::CheckOptions options;
  options.contentDir = TARVIX_CONTENT_DIR;
  options.solutionsDir = temp / "solutions";
  options.onlyLevel = 1;
  options.sweepStep = 4.0f;  // a coarse sweep still finds the straight shot
  std::ostringstream progress;
  const levels::CheckReport report = levels::Check(options, progress);
  ASSERT_TRUE(report.failure.empty()) << report.failure;
  ASSERT_EQ(report.levels.size(), 1u);
  const levels::LevelReport& level = report.levels[0];
  EXPECT_TRUE(level.winnable) << level.note;
  EXPECT_EQ(level.bulletsUsed, 1);
  EXPECT_GT(level.ease, 0.0);
  EXPECT_LT(level.ease, 1.0);
  EXPECT_TRUE(report.AllWinnable());

  const fs::path file = options.solutionsDir / "level01.input";
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_NE(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none)
      << "a solution is content every user replays";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), level.solution);
  // Another seed than the checker's own ones.
  const levels::ReplayResult replay =
      levels::Replay(TARVIX_CONTENT_DIR, temp / "replay", 1, text.str(), 7, 400);
  EXPECT_EQ(replay.exitCode, 0) << replay.errors;
  EXPECT_TRUE(replay.won) << replay.events;
}

// Each level is checked in a game of its own, so the levels may run on any
// number of threads: the table and the solutions come out the same.
TEST_F(LevelChecker, AnyNumberOfJobsGivesTheSameTableAndSolutions) {
  auto run = [&](int jobs) {
    levels::CheckOptions options;
    options.contentDir = TARVIX_CONTENT_DIR;
    options.solutionsDir = temp / ("solutions" + std::to_string(jobs));
    options.levels = {1, 7};
    options.sweepStep = 8.0f;
    options.verifySeeds = {1};
    options.jobs = jobs;
    std::ostringstream progress, table;
    const levels::CheckReport report = levels::Check(options, progress);
    levels::PrintReport(report, table);
    std::string solutions;
    for (const char* file : {"level01.input", "level07.input"}) {
      std::ifstream in(options.solutionsDir / file);
      std::stringstream text;
      text << in.rdbuf();
      solutions += text.str();
    }
    return std::make_pair(table.str(), solutions);
  };
  const auto one = run(1);
  const auto three = run(3);
  EXPECT_NE(one.first.find("result: every level is winnable"), std::string::npos) << one.first;
  EXPECT_FALSE(one.second.empty());
  EXPECT_EQ(three.first, one.first);
  EXPECT_EQ(three.second, one.second);
}

TEST_F(LevelChecker, ALevelTheSetLacksIsAFailureNotACrash) {
  levels::CheckOptions options;
  options.contentDir = TARVIX_CONTENT_DIR;
  options.onlyLevel = 999;
  std::ostringstream progress;
  const levels::CheckReport report = levels::Check(options, progress);
  EXPECT_NE(report.failure.find("there is no level 999"), std::string::npos) << report.failure;
  EXPECT_FALSE(report.AllWinnable());
}

// A copy of the content whose first level has a screen in front of its
// enemy, and notes that name its ceiling as needed (a straight shot wins
// without it), the screen as in the way (it is) and the ceiling as in the
// way (the level is no easier without it).
TEST_F(LevelChecker, TellsNeededAndHinderingObjectsFromOnesThatAreNot) {
  const fs::path content = temp / "content";
  fs::create_directories(temp);
  fs::copy(TARVIX_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path file = content / "levels/level01.json";
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  const std::string shipped = text.str();
  // After the LevelService object, however the file lays it out.
  const auto withNotes = [&](const std::string& notes) {
    std::string level = shipped;
    const std::size_t notesAt = level.find(R"({"type": "LevelNotes")");
    const std::size_t notesEnd = level.find('}', notesAt);
    if (notesAt == std::string::npos || notesEnd == std::string::npos) return std::string();
    level.replace(notesAt, notesEnd + 1 - notesAt, notes);
    const std::size_t ceiling = level.find(R"("name": "Ceiling")");
    const std::size_t walls = level.rfind('{', ceiling);
    if (ceiling == std::string::npos) return std::string();
    level.insert(walls, R"({"name": "Screen", "layer": "Wall", "transform": {"position": [1, -4.1]},
        "components": [{"type": "BoxCollider2D", "size": [0.6, 0.8]}]}, )");
    return level;
  };
  const std::string level = withNotes(
      R"({"type": "LevelNotes", "_mechanic": "straight | shot", "_needs": ["Walls/Ceiling"],)"
      R"( "_hinders": ["Walls/Screen", "Walls/Ceiling"]})");
  ASSERT_FALSE(level.empty());
  std::ofstream(file, std::ios::trunc) << level;

  levels::CheckOptions options;
  options.contentDir = content;
  options.onlyLevel = 1;
  options.sweepStep = 4.0f;
  options.checkNeeds = true;
  std::ostringstream progress;
  const levels::CheckReport report = levels::Check(options, progress);
  ASSERT_TRUE(report.failure.empty()) << report.failure;
  ASSERT_EQ(report.levels.size(), 1u);
  const levels::LevelReport& first = report.levels[0];
  EXPECT_TRUE(first.winnable) << first.note << " (a search without an object must not change the level itself)";
  ASSERT_EQ(first.needs.size(), 1u);
  EXPECT_TRUE(first.needs[0].found);
  EXPECT_FALSE(first.needs[0].needed) << "a straight shot wins without the ceiling";
  ASSERT_EQ(first.hinders.size(), 2u);
  const levels::HinderReport& screen = first.hinders[0];
  EXPECT_TRUE(screen.Hinders());
  EXPECT_GT(screen.easeWithout, screen.easeWith) << "more straight shots win without the screen";
  EXPECT_DOUBLE_EQ(screen.easeWith, first.ease);
  EXPECT_EQ(screen.fewestWith, 1);
  EXPECT_EQ(screen.fewestWithout, 1);
  EXPECT_FALSE(first.hinders[1].Hinders()) << "no more shots win without the ceiling";
  EXPECT_FALSE(report.AllNeedsShown());
  std::ostringstream table;
  levels::PrintReport(report, table);
  EXPECT_NE(table.str().find(fmt::format("Walls/Screen hinders (ease {:.1f}% -> {:.1f}%, fewest 1 -> 1, killing shots "
                                         "{:.1f}% -> {:.1f}% without it)",
                                         screen.easeWith * 100.0, screen.easeWithout * 100.0,
                                         screen.strikingWith * 100.0, screen.strikingWithout * 100.0)),
            std::string::npos)
      << table.str();
  EXPECT_NE(table.str().find("Walls/Ceiling does NOT hinder"), std::string::npos) << table.str();

  // On a level no one shot wins, fewer shots or more killing shots show an
  // object in the way; without a win beside it, nothing does.
  struct Case {
    double easeWith, easeWithout;
    int fewestWith, fewestWithout;
    double strikingWith, strikingWithout;
    bool hinders;
  };
  const Case cases[] = {
      {0.0, 0.0, 2, 1, 0.1, 0.1, true},    // one shot fewer
      {0.0, 0.0, 0, 2, 0.0, 0.0, true},    // a win where the search found none
      {0.0, 0.0, 2, 2, 0.05, 0.1, true},   // more single shots kill an enemy
      {0.05, 0.05, 1, 1, 0.1, 0.1, false},
      {0.05, 0.02, 1, 1, 0.1, 0.05, false},
      {0.05, 0.0, 1, 0, 0.1, 0.2, false},  // no win without it: that object is needed, not in the way
  };
  for (const Case& c : cases) {
    levels::HinderReport h{"Walls/X",      true,          c.easeWith,     c.easeWithout,
                           c.fewestWith,   c.fewestWithout, c.strikingWith, c.strikingWithout};
    ASSERT_FALSE(h.killsAlone);
    EXPECT_EQ(h.Hinders(), c.hinders) << c.easeWith << " -> " << c.easeWithout << ", " << c.fewestWith << " -> "
                                      << c.fewestWithout;
    h.killsAlone = true;
    EXPECT_FALSE(h.Hinders()) << "an enemy that dies with no shot shows nothing about aim";
    h.killsAlone = false;
    h.found = false;
    EXPECT_FALSE(h.Hinders());
  }

  // An object that holds the enemy up is not in the way, however much
  // easier the level is once the enemy has fallen to its death.
  std::string raised = withNotes(R"({"type": "LevelNotes", "_hinders": ["Walls/Plinth"]})");
  const std::string enemyAt = R"("position": [4.5, -4.5])";
  const std::size_t enemy = raised.find(enemyAt);
  ASSERT_NE(enemy, std::string::npos);
  raised.replace(enemy, enemyAt.size(), R"("position": [4.5, -1.5])");
  raised.insert(raised.find(R"({"name": "Screen")"), R"({"name": "Plinth", "layer": "Ground",
      "transform": {"position": [4.5, -3]}, "components": [{"type": "BoxCollider2D", "size": [1.2, 3]}]}, )");
  std::ofstream(file, std::ios::trunc) << raised;
  const levels::CheckReport plinth = levels::Check(options, progress);
  ASSERT_TRUE(plinth.failure.empty()) << plinth.failure;
  ASSERT_EQ(plinth.levels.size(), 1u);
  ASSERT_EQ(plinth.levels[0].hinders.size(), 1u);
  EXPECT_TRUE(plinth.levels[0].hinders[0].killsAlone);
  EXPECT_FALSE(plinth.AllNeedsShown());

  // Notes that name an object the level lacks are a content error, named.
  std::ofstream(file, std::ios::trunc) << withNotes(R"({"type": "LevelNotes", "_hinders": ["Walls/Tree"]})");
  const levels::CheckReport misnamed = levels::Check(options, progress);
  EXPECT_NE(misnamed.failure.find("_hinders name 'Walls/Tree', which is not an object of the level"),
            std::string::npos)
      << misnamed.failure;
  EXPECT_FALSE(misnamed.AllWinnable());
  std::ofstream(file, std::ios::trunc) << level;

  std::ostringstream markdown;
  levels::PrintMarkdown(report, markdown);
  EXPECT_NE(markdown.str().find("| 1 | Level01 | straight \\| shot | 3 | 1 | 1 | "), std::string::npos) << markdown.str();

  // The shipped stone level cannot be won without its stone.
  options.contentDir = TARVIX_CONTENT_DIR;
  options.onlyLevel = 24;
  const levels::CheckReport stone = levels::Check(options, progress);
  ASSERT_EQ(stone.levels.size(), 1u);
  ASSERT_EQ(stone.levels[0].needs.size(), 1u);
  EXPECT_TRUE(stone.levels[0].needs[0].needed);
  EXPECT_TRUE(stone.AllNeedsShown());
}

}  // namespace

namespace {

// The par goes into the root's LevelService and the file comes back in the
// level form, so `tarvix-level-format` finds nothing to change in it.
TEST(LevelPar, IsWrittenIntoTheLevelServiceInTheLevelForm) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"a file not in the form",
       R"({"name": "L", "components": [{"type": "LevelService", "_bulletsForLevel": 3}], "children": []})",
       "{\n  \"name\": \"L\",\n  \"components\": [{\"type\": \"LevelService\", \"_bulletsForLevel\": 3, \"_par\": 2}],\n"
       "  \"children\": []\n}\n"},
      {"a par that was there, a par-like text and another component's par",
       "{\n  \"components\": [\n    {\"type\": \"LevelService\", \"_par\": 3, \"_note\": \"{\\\"_par\\\": 9}\"},\n"
       "    {\"type\": \"X\", \"_par\": 5}\n  ]\n}\n",
       "{\n  \"components\": [\n    {\"type\": \"LevelService\", \"_par\": 2, \"_note\": \"{\\\"_par\\\": 9}\"},\n"
       "    {\"type\": \"X\", \"_par\": 5}\n  ]\n}\n"},
  };
  const fs::path file = fs::temp_directory_path() / ("tarvix_par_" + std::to_string(::getpid()) + ".json");
  const auto read = [&] {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.before;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    std::string error;
    ASSERT_TRUE(levels::WriteLevelPar(file, 2, error)) << c.name << ": " << error;
    EXPECT_EQ(read(), c.after) << c.name;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read) << c.name;
  }
  // A shipped level written with the par it has is the same bytes.
  std::ifstream shipped(fs::path(TARVIX_CONTENT_DIR) / "levels/level01.json", std::ios::binary);
  std::ostringstream level01;
  level01 << shipped.rdbuf();
  std::ofstream(file, std::ios::trunc | std::ios::binary) << level01.str();
  std::string error;
  ASSERT_TRUE(levels::WriteLevelPar(file, 1, error)) << error;
  EXPECT_EQ(read(), level01.str());

  const std::pair<const char*, const char*> refused[] = {
      {R"({"components": [{"type": "Other"}]})", "no LevelService component"},
      {R"({"children": [{"components": [{"type": "LevelService"}]}]})", "no LevelService component"},
      {R"({"components": [{"type": "LevelService",)", "line 1"},
  };
  for (const auto& [text, message] : refused) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(levels::WriteLevelPar(file, 2, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_EQ(read(), text) << "a refused file is left as it was";
  }
  fs::remove(file);
  EXPECT_FALSE(levels::WriteLevelPar(file, 2, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
