// Sprite sheets: the shipped sheet loads clean; broken sheets say where and why.

#include "engine/core/log.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the sprite library from JSON text to drawable geometry: sheets are loaded from disk or
// from inline text, sprites are looked up by name, then tessellated or mapped through their slice.
// The library is one static store shared by all these tests, so the tests that look sprites up
// call Clear before loading. Malformed sheets go through a parameterised test that compares the
// whole error text, and a second parameterised test checks the slice arithmetic on a sprite built
// by hand. Colour parsing is tested directly, without a sheet.
TEST(SpriteSheet, ShippedSheetsLoadCleanAndTessellate) {
  engine::log::LogCapture capture;
  engine::SpriteLibrary::Clear();
  for (const char* sheet : {"basic", "enemies", "obstacles", "backgrounds"}) {
    ASSERT_TRUE(engine::SpriteLibrary::LoadSheet(std::string(TARVIX_CONTENT_DIR "/sprites/") + sheet + ".json")) << sheet;
  }
  // The capture was created before the loads, so an error logged by a sheet that still returned
  // true fails here.
  EXPECT_TRUE(capture.Texts(engine::log::Level::Error).empty());
  for (const std::string& name : engine::SpriteLibrary::Names()) {
    auto sprite = engine::SpriteLibrary::Find(name);
    ASSERT_NE(sprite, nullptr);
    std::vector<engine::Vertex> v;
    std::vector<std::uint32_t> i;
    engine::TessellateSprite(*sprite, v, i);
    EXPECT_FALSE(i.empty()) << name;
    // The indices form a triangle list, three per triangle, and each must point into the vertices
    // produced by the same call.
    EXPECT_EQ(i.size() % 3, 0u) << name;
    for (auto index : i) ASSERT_LT(index, v.size()) << name;
  }
  auto plank = engine::SpriteLibrary::Find("Plank");
  ASSERT_NE(plank, nullptr);
  // The bounds are relative to the pivot: 3 wide starting at -1.5 and 0.4 high starting at -0.2
  // puts the pivot at the plank's centre.
  EXPECT_EQ(plank->Bounds(), (engine::Rect{-1.5f, -0.2f, 3, 0.4f}));
  // Ground and walls are drawn over box colliders of the same size and
  // place, so their pivot is the centre.
  for (const char* name : {"Ground", "Wall"}) {
    auto sprite = engine::SpriteLibrary::Find(name);
    ASSERT_NE(sprite, nullptr) << name;
    EXPECT_FLOAT_EQ(sprite->pivot.x, 0.5f) << name;
    EXPECT_FLOAT_EQ(sprite->pivot.y, 0.5f) << name;
  }
  // The backgrounds fill a 16:9 screen.
  for (const char* name :
       {"BackgroundCity", "BackgroundDesert", "BackgroundHills", "BackgroundHarbour", "BackgroundSnow"}) {
    auto sprite = engine::SpriteLibrary::Find(name);
    ASSERT_NE(sprite, nullptr) << name;
    // The tolerance lets a rounded size through: 17.78 by 10 gives 1.778 against 1.7778 and
    // passes, while 17.8 by 10 is off by 0.002 and fails.
    EXPECT_NEAR(sprite->size.x / sprite->size.y, 16.0f / 9.0f, 1e-3f) << name;
  }
}

struct BadSheet {
  // One complete "name": {...} member with no trailing comma, since it is spliced into an open
  // "sprites" object.
  const char* json;
  const char* message;  // what the error must say, after the origin
};

class SpriteSheetErrors : public ::testing::TestWithParam<BadSheet> {};

TEST_P(SpriteSheetErrors, NameThePathAndAddNothing) {
  engine::SpriteLibrary::Clear();
  engine::log::LogCapture capture;
  std::string error;
  // A valid sprite comes before the bad one, so a loader that stored sprites as it went would
  // leave "Good" behind. The closing braces end "sprites" and the root object.
  const std::string json =
      std::string(R"({"sprites": {"Good": {"size": [1, 1], "shapes": []}, )") + GetParam().json + "}}";
  EXPECT_FALSE(engine::SpriteLibrary::LoadSheetText(json, "sheet.json", &error));
  const std::string expected = "sheet.json: " + std::string(GetParam().message);
  EXPECT_EQ(error, expected);
  // The failure must be logged with the same text even though the caller also receives it through
  // the error pointer.
  EXPECT_TRUE(capture.Contains(engine::log::Level::Error, error));
  EXPECT_EQ(engine::SpriteLibrary::Find("Good"), nullptr);  // the whole sheet is refused
}

// Each message starts with the path to the offending value, with array elements named by index. In
// the polygon case the edges to and from (1,-1) cross the bottom edge at x = 1.33 and x = 0.67. In
// the last case left + right is 0.6 + 0.5 = 1.1, more than the width of 1, while bottom + top
// fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteSheetErrors,
    ::testing::Values(
        BadSheet{R"("A": {"shapes": []})", "/sprites/A/size: expected two positive numbers"},
        BadSheet{R"("A": {"size": [1, 0], "shapes": []})", "/sprites/A/size: expected two positive numbers"},
        BadSheet{R"("A": {"size": [1, 1], "shapes": [{"type": "blob"}]})",
                 R"(/sprites/A/shapes/0/type: expected one of "rect", "roundedRect", "circle", "capsule", "polygon")"},
        BadSheet{R"("A": {"size": [1, 1], "shapes": [{"type": "circle", "radius": 0.5, "fill": "red"}]})",
                 R"(/sprites/A/shapes/0/fill: expected a colour "#rrggbb" or "#rrggbbaa")"},
        BadSheet{R"("A": {"size": [1, 1], "shapes": [{"type": "circle", "radius": -1}]})",
                 "/sprites/A/shapes/0/radius: expected a positive radius"},
        BadSheet{R"("A": {"size": [1, 1], "shapes": [{"type": "polygon", "points": [[0,0],[2,0],[2,2],[1,-1],[0,2]]}]})",
                 "/sprites/A/shapes/0/points: expected a simple polygon (its edges must not cross)"},
        BadSheet{R"("A": {"size": [1, 1], "shapes": [{"type": "rect", "size": [1, 1], "colour": "#fff"}]})",
                 "/sprites/A/shapes/0/colour: unknown key"},
        BadSheet{R"("A": {"size": [1, 1], "shapes": [{"type": "rect", "size": [1, 1],
                   "outline": {"color": "#000", "width": 0}}]})",
                 "/sprites/A/shapes/0/outline/width: expected a positive width"},
        BadSheet{R"("A": {"size": [1, 1], "slice": [0.1, 0.1, 0.1], "shapes": []})",
                 "/sprites/A/slice: expected four insets [left, bottom, right, top] of 0 or more"},
        BadSheet{R"("A": {"size": [1, 1], "slice": [0.1, -0.1, 0.1, 0.1], "shapes": []})",
                 "/sprites/A/slice: expected four insets [left, bottom, right, top] of 0 or more"},
        BadSheet{R"("A": {"size": [1, 2], "slice": [0.6, 0.1, 0.5, 0.1], "shapes": []})",
                 "/sprites/A/slice: expected insets that fit the size (left + right <= width, bottom + top <= height)"}));

// A slab of 1 x 1 with insets of 0.25 all round, its pivot at the centre.
struct SliceCase {
  engine::Vec2 point;  // pivot-relative sprite units
  // Width and height of the drawn picture; as the slab is 1 x 1, these are also its stretch
  // factors.
  engine::Vec2 drawn;
  engine::Vec2 expected;  // from the drawn picture's bottom-left corner
};

class SlicedPoints : public ::testing::TestWithParam<SliceCase> {};

TEST_P(SlicedPoints, InsetsKeepTheirShapeAndTheMiddleStretches) {
  engine::Sprite slab;
  // The pivot is left at its default, and the expected values depend on that being the centre: {0,
  // 0} must land halfway along both axes.
  slab.size = {1, 1};
  slab.slice = engine::SpriteSlice{0.25f, 0.25f, 0.25f, 0.25f};
  const engine::Vec2 p = engine::SlicedPoint(slab, GetParam().point, GetParam().drawn);
  EXPECT_NEAR(p.x, GetParam().expected.x, 1e-5f);
  EXPECT_NEAR(p.y, GetParam().expected.y, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlicedPoints,
    ::testing::Values(
        // At its own aspect a sliced sprite is a plain scale.
        SliceCase{{0.5f, 0.5f}, {2, 2}, {2, 2}}, SliceCase{{-0.3f, 0.1f}, {2, 2}, {0.4f, 1.2f}},
        // Twenty times taller: the side insets stay 0.25, the top and bottom bands
        // too; the middle takes the rest of the height.
        SliceCase{{-0.25f, -0.25f}, {1, 20}, {0.25f, 0.25f}}, SliceCase{{0.25f, 0.25f}, {1, 20}, {0.75f, 19.75f}},
        SliceCase{{0.5f, 0.5f}, {1, 20}, {1, 20}}, SliceCase{{0, 0}, {1, 20}, {0.5f, 10}},
        SliceCase{{-0.4f, 0.4f}, {1, 20}, {0.1f, 19.9f}},
        // Thinner than the sprite: the insets shrink with the smaller stretch (0.6).
        SliceCase{{-0.25f, 0.25f}, {0.6f, 12}, {0.15f, 11.85f}}));

TEST(SpriteSheet, ASliceLoadsAndAnUnslicedSpriteStretchesPlainly) {
  engine::SpriteLibrary::Clear();
  // The insets run left, bottom, right, top. Zero is allowed, and left + right = 1 fits the width
  // of 2.
  ASSERT_TRUE(engine::SpriteLibrary::LoadSheetText(
      R"({"sprites": {"S": {"size": [2, 1], "slice": [0.5, 0, 0.5, 0.25], "shapes": []},
                      "P": {"size": [2, 1], "shapes": []}}})",
      "sheet.json"));
  const auto sliced = engine::SpriteLibrary::Find("S");
  ASSERT_TRUE(sliced->slice.has_value());
  EXPECT_EQ(*sliced->slice, (engine::SpriteSlice{0.5f, 0, 0.5f, 0.25f}));
  const auto plain = engine::SpriteLibrary::Find("P");
  EXPECT_FALSE(plain->slice.has_value());
  // The point lies 0.5 from the left edge and the width stretches 2 to 8, so x = 0.5 * 4 = 2.
  // Insets of 0.5 like those of "S" would have held it at 0.5.
  const engine::Vec2 p = engine::SlicedPoint(*plain, {-0.5f, 0.5f}, {8, 1});
  EXPECT_NEAR(p.x, 2, 1e-5f);
  EXPECT_NEAR(p.y, 1, 1e-5f);
}

TEST(SpriteSheet, NotJsonAndMissingFilesAreReported) {
  std::string error;
  EXPECT_FALSE(engine::SpriteLibrary::LoadSheetText("{", "x.json", &error));
  // Searching backwards from position 0 can only match at the start, so this checks a prefix and
  // leaves the rest of the message free.
  EXPECT_EQ(error.rfind("x.json: /: not valid JSON", 0), 0u) << error;
  EXPECT_FALSE(engine::SpriteLibrary::LoadSheet("/nonexistent/sheet.json", &error));
  EXPECT_EQ(error, "/nonexistent/sheet.json: /: cannot read the file");
}

TEST(SpriteSheet, ColoursParse) {
  engine::Color c;
  EXPECT_TRUE(engine::ParseColor("#ff8000", c));
  // Six digits leave alpha at 1; 0x80 is 128, so green is 128 / 255 rather than exactly one half.
  EXPECT_EQ(c, (engine::Color{1, 128 / 255.0f, 0, 1}));
  EXPECT_TRUE(engine::ParseColor("#00000080", c));
  EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
  EXPECT_TRUE(engine::ParseColor("#fff", c));
  EXPECT_EQ(c, engine::Color::White());
  // Covers empty text, a missing "#", a non-hex digit and digit counts of 2, 5 and 9.
  for (const char* bad : {"", "fff", "#ff", "#ggg", "#12345", "#123456789"}) {
    EXPECT_FALSE(engine::ParseColor(bad, c)) << bad;
  }
}

}  // namespace
