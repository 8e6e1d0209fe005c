// The level select's pages: groups under their headings, row by row, a new
// page when a row no longer fits.

#include "game/ui/level_select.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Tarvix::LayOutLevelSelect;
using Tarvix::LevelSelectMetrics;
using Tarvix::LevelSelectSlot;

// What each page holds: "H0" for group 0's heading, then its places' count.
std::map<int, std::string> Pages(const std::vector<LevelSelectSlot>& slots) {
  std::map<int, std::string> pages;
  std::map<std::pair<int, int>, int> counts;
  for (const LevelSelectSlot& s : slots) {
    if (s.place < 0) {
      pages[s.page] += "H" + std::to_string(s.group) + ":";
    } else {
      ++counts[{s.page, s.group}];
    }
  }
  for (auto& [key, n] : counts) pages[key.first] += std::to_string(key.second) + "x" + std::to_string(n) + " ";
  return pages;
}

TEST(LevelSelectLayout, GroupsGoUnderTheirHeadingsAndPagesBreakWhereARowNoLongerFits) {
  const LevelSelectMetrics shipped{10, 140.0f, 60.0f, 560.0f};  // three rows under a heading
  struct Case {
    std::vector<std::int32_t> groups;
    int pages;
    std::map<int, std::string> held;
  };
  const Case cases[] = {
      // The shipped set: 30 first levels, then 10 more with the looping 10 below them.
      {{40, 10}, 2, {{0, "H0:0x30 "}, {1, "H0:H1:0x10 1x10 "}}},
      // A heading never stands alone at a page's foot.
      {{30, 5}, 2, {{0, "H0:0x30 "}, {1, "H1:1x5 "}}},
      // An empty group takes no room; a short set is one page.
      {{7, 0, 3}, 1, {{0, "H0:H2:0x7 2x3 "}}},
      // A long group goes on over pages, its heading on each.
      {{65}, 3, {{0, "H0:0x30 "}, {1, "H0:0x30 "}, {2, "H0:0x5 "}}},
  };
  for (const Case& c : cases) {
    std::int32_t pages = 0;
    const std::vector<LevelSelectSlot> slots = LayOutLevelSelect(c.groups, shipped, pages);
    EXPECT_EQ(pages, c.pages) << ::testing::PrintToString(c.groups);
    EXPECT_EQ(Pages(slots), c.held) << ::testing::PrintToString(c.groups);
    for (const LevelSelectSlot& s : slots) {
      const float half = s.place < 0 ? shipped.headingHeight / 2 : shipped.spacing / 2;
      EXPECT_GE(s.centre.y - half, 0.0f);
      EXPECT_LE(s.centre.y + half, shipped.height) << "page " << s.page << " place " << s.place;
    }
  }
}

TEST(LevelSelectLayout, PlacesFillRowsFromTheLeftAndAHeadingSitsAboveItsFirstRow) {
  std::int32_t pages = 0;
  const std::vector<LevelSelectSlot> slots = LayOutLevelSelect({12}, {5, 100.0f, 50.0f, 1000.0f}, pages);
  ASSERT_EQ(slots.size(), 13u);
  EXPECT_EQ(slots[0].place, -1);
  EXPECT_FLOAT_EQ(slots[0].centre.y, 25.0f);
  EXPECT_FLOAT_EQ(slots[1].centre.x, -200.0f);  // five columns centred on the grid
  EXPECT_FLOAT_EQ(slots[1].centre.y, 100.0f);
  EXPECT_FLOAT_EQ(slots[11].centre.x, -200.0f);  // the third row starts at the left again
  EXPECT_FLOAT_EQ(slots[11].centre.y, 300.0f);
}

}  // namespace
