// The live verdict on tiny levels built as the editor builds them: an enemy
// in the open is winnable in one shot, the same enemy shut in a box of
// walls is not, a level with a content error gets --check-content's message
// and no search, and a change made while a check runs supersedes it.
// Frames advance with a fixed delta; the tests wait only for the worker.

#include "editor/level_document.h"
#include "editor/level_verdict.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using editor::Json;
using editor::LevelDocument;
using editor::LevelVerdict;
using editor::LevelVerdictService;

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kFile = "levels/verdict_test.json";

const editor::PaletteEntry& Entry(const std::string& label) {
  const auto& palette = editor::Palette();
  const auto it = std::find_if(palette.begin(), palette.end(), [&](const auto& e) { return e.label == label; });
  EXPECT_NE(it, palette.end()) << label;
  return *it;
}

LevelDocument EnemyInTheOpen() {
  LevelDocument doc = LevelDocument::NewLevel("VerdictTest");
  doc.Place(Entry("Red enemy"), 4.5, -4.5);
  doc.Set("/components/0/_bulletsForLevel", 1);
  return doc;
}

// The enemy of EnemyInTheOpen behind walls on both sides and a roof.
LevelDocument EnemyInABox() {
  LevelDocument doc = EnemyInTheOpen();
  for (const double x : {3.0, 6.0}) {
    const std::string wall = doc.Place(Entry("Wall"), x, -2.5);
    doc.Set(wall + "/components/0/size", Json::array({0.6, 4.2}));
  }
  const std::string roof = doc.Place(Entry("Wall"), 4.5, -0.4);
  doc.Set(roof + "/components/0/size", Json::array({3.6, 0.6}));
  return doc;
}

// Options that keep a check to a few dozen trials.
editor::VerdictOptions Quick() {
  editor::VerdictOptions options;
  options.sweepStep = 10.0f;
  options.maxTrials = 200;
  return options;
}

// Runs frames until the change has settled and been sent, waits for the
// worker, and takes its verdict.
const LevelVerdict& Settle(LevelVerdictService& service) {
  for (int frame = 0; frame < 40; ++frame) service.Update(kFrame);
  service.WaitUntilIdle();
  service.Update(kFrame);
  EXPECT_TRUE(service.Latest().has_value());
  static const LevelVerdict none;
  return service.Latest() ? *service.Latest() : none;
}

TEST(LevelVerdict, AnEnemyInTheOpenIsWonInOneShotAndOneInABoxIsNot) {
  LevelVerdictService service(Quick());
  std::vector<std::uint64_t> announced;
  service.Checked.Add([&](const LevelVerdict& v) { announced.push_back(v.revision); });

  const LevelDocument open = EnemyInTheOpen();
  service.Edited(kFile, open.Write(), open.Revision());
  const LevelVerdict& won = Settle(service);
  EXPECT_EQ(won.revision, open.Revision());
  EXPECT_TRUE(won.Clean()) << won.errors.front();
  EXPECT_TRUE(won.searched);
  EXPECT_TRUE(won.winnable) << won.note;
  EXPECT_EQ(won.fewestShots, 1);
  EXPECT_EQ(won.Par(), 1);
  EXPECT_EQ(won.budget, 1);
  EXPECT_GT(won.ease, 0.0);
  ASSERT_EQ(won.shots.size(), 1u);
  // The shot goes right, toward the enemy, from the character's pivot on the left.
  EXPECT_LT(won.pivotX, 0.0f);
  EXPECT_LT(std::abs(won.shots[0].angle), 60.0f);
  // Its bullet's flight: from the character to the enemy at x 4.5.
  ASSERT_EQ(won.flights.size(), 1u);
  ASSERT_GE(won.flights[0].size(), 2u);
  EXPECT_LT(won.flights[0].front().x, 0.0f);
  EXPECT_GT(won.flights[0].back().x, 3.5f);
  const LevelVerdict first = won;

  const LevelDocument boxed = EnemyInABox();
  service.Edited(kFile, boxed.Write(), open.Revision() + 10);
  EXPECT_EQ(service.GetStatus(), LevelVerdictService::Status::Settling);
  const LevelVerdict& lost = Settle(service);
  EXPECT_EQ(lost.revision, open.Revision() + 10);
  EXPECT_TRUE(lost.Clean());
  EXPECT_TRUE(lost.searched);
  EXPECT_FALSE(lost.winnable);
  EXPECT_EQ(lost.Par(), 0);
  EXPECT_EQ(lost.ease, 0.0);
  EXPECT_FALSE(lost.note.empty());
  EXPECT_TRUE(lost.shots.empty());
  EXPECT_EQ(service.GetStatus(), LevelVerdictService::Status::Idle);
  EXPECT_EQ(announced, (std::vector<std::uint64_t>{first.revision, lost.revision}));

  // The same text again is judged the same: the first verdict, shot for shot.
  service.Edited(kFile, open.Write(), open.Revision() + 20);
  const LevelVerdict& again = Settle(service);
  EXPECT_EQ(again.winnable, first.winnable);
  EXPECT_EQ(again.ease, first.ease);
  ASSERT_EQ(again.shots.size(), first.shots.size());
  EXPECT_EQ(again.shots[0].angle, first.shots[0].angle);
  EXPECT_EQ(again.shots[0].releaseFrame, first.shots[0].releaseFrame);
}

// A change is checked only once it has stood still for the settle time,
// counted in the editor's frames; each further change starts the wait again.
TEST(LevelVerdict, WaitsHalfASecondOfFramesAfterTheLastChange) {
  LevelVerdictService service(Quick());
  LevelDocument doc = LevelDocument::NewLevel("VerdictTest");
  doc.Set("/components/0/_firstDelay", 700);  // out of range: the check is quick
  service.Edited(kFile, doc.Write(), doc.Revision());
  for (int frame = 0; frame < 20; ++frame) service.Update(kFrame);
  doc.Set("/components/0/_firstDelay", 800);
  service.Edited(kFile, doc.Write(), doc.Revision());
  for (int frame = 0; frame < 25; ++frame) service.Update(kFrame);
  EXPECT_EQ(service.GetStatus(), LevelVerdictService::Status::Settling) << "25 frames are not half a second";
  service.WaitUntilIdle();
  service.Update(0);
  EXPECT_FALSE(service.Latest().has_value()) << "nothing was checked before the level stood still";
  for (int frame = 0; frame < 6; ++frame) service.Update(kFrame);
  EXPECT_NE(service.GetStatus(), LevelVerdictService::Status::Settling);
  service.WaitUntilIdle();
  service.Update(0);
  ASSERT_TRUE(service.Latest().has_value());
  EXPECT_EQ(service.Latest()->revision, doc.Revision());
  ASSERT_EQ(service.Latest()->errors.size(), 1u);
  EXPECT_NE(service.Latest()->errors[0].find("800"), std::string::npos) << service.Latest()->errors[0];
}

// Content errors are --check-content's own messages, naming the level's file
// and the JSON path, and nothing is played.
TEST(LevelVerdict, AContentErrorIsReportedAndNotPlayed) {
  LevelVerdictService service(Quick());
  LevelDocument doc = EnemyInTheOpen();
  doc.Set("/components/0/_bulletsForLevel", 0);
  doc.Set("/children/4/children/0/components/0/_enemyType", "Blue");
  service.Edited(kFile, doc.Write(), doc.Revision());
  const LevelVerdict& v = Settle(service);
  EXPECT_FALSE(v.searched);
  EXPECT_FALSE(v.winnable);
  ASSERT_FALSE(v.Clean());
  EXPECT_EQ(v.errors[0].rfind(std::string(kFile) + ": /components/0/_bulletsForLevel: ", 0), 0u) << v.errors[0];

  // A budget larger than the game's bullet pool holds.
  LevelDocument many = EnemyInTheOpen();
  many.Set("/components/0/_bulletsForLevel", 90);
  service.Edited(kFile, many.Write(), doc.Revision() + 1);
  const LevelVerdict& m = Settle(service);
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_NE(m.errors[0].find("scenes/Tarvix.json: "), std::string::npos) << m.errors[0];
  EXPECT_NE(m.errors[0].find("/_capacity: a bullet pool capacity of at least 90 (the budget of levels/verdict_test.json), not 10"),
            std::string::npos)
      << m.errors[0];

  // A level without the services every level needs.
  LevelDocument bare;
  std::string error;
  ASSERT_TRUE(bare.Open(R"({"name": "Bare", "components": [{"type": "LevelService"}]})", error)) << error;
  service.Edited(kFile, bare.Write(), doc.Revision() + 2);
  const LevelVerdict& b = Settle(service);
  ASSERT_EQ(b.errors.size(), 1u);
  EXPECT_NE(b.errors[0].find("every level needs"), std::string::npos) << b.errors[0];
}

// A change made while a level is being searched cancels that search: the
// verdict that comes is the newer revision's, and no older one is announced.
TEST(LevelVerdict, ANewerRevisionSupersedesACheckUnderWay) {
  editor::VerdictOptions slow;
  slow.sweepStep = 1.0f;  // long enough to be under way when the change comes
  LevelVerdictService service(slow);
  std::vector<std::uint64_t> announced;
  service.Checked.Add([&](const LevelVerdict& v) { announced.push_back(v.revision); });
  const LevelDocument boxed = EnemyInABox();
  service.Edited(kFile, boxed.Write(), 5);
  for (int frame = 0; frame < 40; ++frame) service.Update(kFrame);
  EXPECT_EQ(service.GetStatus(), LevelVerdictService::Status::Checking);

  LevelDocument bad = EnemyInTheOpen();
  bad.Set("/components/0/_firstDelay", -1);
  service.Edited(kFile, bad.Write(), 6);
  for (int frame = 0; frame < 40; ++frame) service.Update(kFrame);
  service.WaitUntilIdle();
  service.Update(kFrame);
  ASSERT_TRUE(service.Latest().has_value());
  EXPECT_EQ(service.Latest()->revision, 6u);
  EXPECT_FALSE(service.Latest()->Clean());
  EXPECT_EQ(announced, std::vector<std::uint64_t>{6});
}

}  // namespace
