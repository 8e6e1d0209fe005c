// Stars by skill and the best stars kept per place of the level set.

#include "game/level/level_stars.h"

#include "engine/core/log.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using tarvix_test::TempDataFolder;

// Par 2 shows the steps: one shot gives three stars, three shots (one over) two, nine shots one. A
// par of 0 gives three stars even after seven shots.
TEST(Stars, AWinAtParEarnsThreeOneOverTwoAndMoreOne) {
  struct Case {
    int par, shots, stars;
  };
  const Case cases[] = {{1, 1, 3}, {1, 2, 2}, {1, 3, 1}, {2, 1, 3}, {2, 3, 2}, {2, 9, 1}, {0, 7, 3}};
  for (const Case& c : cases) EXPECT_EQ(Tarvix::StarsForWin(c.par, c.shots), c.stars) << c.par << " " << c.shots;
}

TEST(BestStars, KeepsTheBestPerPlaceAcrossRuns) {
  TempDataFolder data;
  {
    // This scope ends the first object before the second loads, so the values checked below must
    // come from disk.
    Tarvix::BestStars best;
    best.Load();
    EXPECT_EQ(best.Get(3), 0);
    EXPECT_TRUE(best.Record(3, 2));
    EXPECT_FALSE(best.Record(3, 1)) << "a worse win keeps the best";
    EXPECT_TRUE(best.Record(1, 3));
    // Place 0 and four stars are out of range; the final map shows that neither was stored.
    EXPECT_FALSE(best.Record(0, 3));
    EXPECT_FALSE(best.Record(2, 4));
  }
  Tarvix::BestStars again;
  again.Load();
  EXPECT_EQ(again.All(), (std::map<std::int32_t, std::int32_t>{{1, 3}, {3, 2}}));
}

TEST(BestStars, ABadFileIsMovedAsideAndNeverTakenForStars) {
  // Each text breaks one rule: repeated place, stars above 3, place below 1, missing stars,
  // trailing text, non-numeric place.
  const char* bad[] = {"1 3\n1 2\n", "1 4\n", "0 3\n", "1\n", "1 3 x\n", "two 3\n"};
  for (const char* text : bad) {
    std::map<std::int32_t, std::int32_t> read;
    EXPECT_NE(Tarvix::BestStars::Parse(text, read), "") << text;
  }
  std::map<std::int32_t, std::int32_t> read;
  EXPECT_EQ(Tarvix::BestStars::Parse("# note\n\n2 1\n10 3\n", read), "");
  EXPECT_EQ(read, (std::map<std::int32_t, std::int32_t>{{2, 1}, {10, 3}}));

  TempDataFolder data;
  const std::filesystem::path file = std::filesystem::path(data.Path()) / Tarvix::BestStars::kFileName;
  // The temporary stream closes at the end of this statement, so the text is on disk before Load
  // reads it.
  std::ofstream(file) << "1 9\n";
  engine::log::LogCapture log;
  Tarvix::BestStars best;
  best.Load();
  EXPECT_EQ(best.Get(1), 0);
  EXPECT_TRUE(best.Record(1, 2));
  // Read while `best` is still alive, so Record itself must have written the file.
  std::ifstream in(file);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(second, "1 2");
  int asides = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data.Path())) {
    // Counts by exclusion, so the test does not depend on the moved file's name.
    if (entry.path().filename() != Tarvix::BestStars::kFileName) ++asides;
  }
  EXPECT_EQ(asides, 1) << "the corrupt file is kept beside the new one";
}

}  // namespace
