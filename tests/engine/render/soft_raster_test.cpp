// The headless image's rasteriser: blends exact to the rounding of the
// textbook formula (vector and scalar paths alike), seams between triangles
// blended once, nothing written outside the clip, pictures the right way up.

#include "engine/render/soft_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

using engine::soft::Picture;
using engine::soft::Point;
using engine::soft::Target;

std::uint32_t Round255(std::uint32_t x) { return (2 * x + 255) / 510; }  // round(x / 255)
std::uint32_t Channel(std::uint32_t p, int c) { return (p >> (8 * c)) & 0xff; }

// Straight tint times a premultiplied source, then over the target: per channel, by the book.
std::uint32_t Reference(std::uint32_t src, std::uint32_t dst, std::uint32_t tint) {
  const std::uint32_t ta = tint >> 24;
  std::uint32_t s[4], out = 0;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t k = c == 3 ? ta : Round255(Channel(tint, c) * ta);
    s[c] = Round255(Channel(src, c) * k);
  }
  for (int c = 0; c < 4; ++c) out |= (s[c] + Round255(Channel(dst, c) * (255 - s[3]))) << (8 * c);
  return out;
}

TEST(SoftRaster, BlitsMatchTheFormulaForEveryWidthAndTint) {
  // Premultiplied sources: no channel above its alpha.
  const std::uint32_t sources[] = {0x00000000, 0xff2040c0, 0x80402010, 0x01010101, 0x7f7f0000, 0xfefe00fe};
  const std::uint32_t targets[] = {0xff000000, 0xffffffff, 0x80c08040, 0x00000000};
  const std::uint32_t tints[] = {0xffffffff, 0x80ffffff, 0xff00ff80, 0x40102030, 0x00ffffff};
  for (int width = 1; width <= 9; ++width) {  // the four-pixel path and its tail
    std::vector<std::uint32_t> picture;
    for (int i = 0; i < width; ++i) picture.push_back(sources[i % 6]);
    for (std::uint32_t tint : tints) {
      for (std::uint32_t dst : targets) {
        std::vector<std::uint32_t> image(16, dst);
        engine::soft::Blit({image.data(), 16, 0, 0, 16, 1}, {picture.data(), width, 1}, 0, 0, 3, 0, width, 1, tint);
        for (int x = 0; x < 16; ++x) {
          const bool covered = x >= 3 && x < 3 + width;
          const std::uint32_t want = covered ? Reference(picture[std::size_t(x - 3)], dst, tint) : dst;
          ASSERT_EQ(image[std::size_t(x)], want) << "width " << width << " x " << x << std::hex << " tint " << tint
                                                 << " dst " << dst;
        }
      }
    }
  }
  EXPECT_EQ(engine::soft::Premultiply(0x80ff4000), 0x80802000u);
}

// A square cut into triangles in two ways, in a half-transparent colour over
// black: every covered pixel is blended exactly once (no seam darker or
// lighter), and the covered count is the square's area.
TEST(SoftRaster, SharedEdgesAreBlendedOnce) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<int> indices;
  };
  auto at = [](float x, float y) { return Point{x, y, 1, 1, 1, 0.5f, 0, 0}; };
  const float x0 = 2.3f, y0 = 1.7f, x1 = 22.3f, y1 = 21.7f;  // 20 x 20, off the pixel grid
  const Case cases[] = {
      {"diagonal", {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)}, {0, 1, 2, 0, 2, 3}},
      {"fan about an inner point",
       {at(12.5f, 11.5f), at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)},
       {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> image(32 * 32, 0xff000000);
    engine::soft::FillTriangles({image.data(), 32, 0, 0, 32, 32}, c.points, c.indices, nullptr);
    std::set<std::uint32_t> values(image.begin(), image.end());
    EXPECT_EQ(values, (std::set<std::uint32_t>{0xff000000, 0xff808080})) << c.name;
    const long covered = std::count(image.begin(), image.end(), 0xff808080u);
    EXPECT_EQ(covered, 400) << c.name;
  }
}

TEST(SoftRaster, NothingOutsideTheClipAndNoCrashOnWildPoints) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<Point>> triangles = {
      {{-100, -100}, {300, -100}, {-100, 300}},    // covers the whole clip
      {{-1e30f, 5}, {1e30f, 6}, {5, 1e30f}},       // enormous
      {{nan, 5}, {8, 8}, {5, 9}},                  // not a number
      {{inf, 5}, {8, 8}, {5, 9}},
      {{4, 4}, {8, 8}, {12, 12}},                  // no area
  };
  std::vector<std::uint32_t> pic(4, 0xffffffff);
  const Picture picture{pic.data(), 2, 2};
  for (const auto& tri : triangles) {
    for (const Picture* p : {static_cast<const Picture*>(nullptr), &picture}) {
      std::vector<std::uint32_t> image(16 * 16, 0);
      engine::soft::FillTriangles({image.data(), 16, 4, 5, 12, 11}, tri, std::vector<int>{0, 1, 2}, p);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const bool inClip = x >= 4 && x < 12 && y >= 5 && y < 11;
          if (!inClip) {
            ASSERT_EQ(image[std::size_t(y * 16 + x)], 0u) << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST(SoftRaster, PicturesKeepTheirTopRowOnTop) {
  // 2 x 2 picture: red, green on top; blue, white below.
  const std::vector<std::uint32_t> pic = {0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff};
  const Picture picture{pic.data(), 2, 2};
  const std::vector<Point> quad = {{0, 0, 1, 1, 1, 1, 0, 0}, {8, 0, 1, 1, 1, 1, 1, 0}, {8, 8, 1, 1, 1, 1, 1, 1},
                                   {0, 8, 1, 1, 1, 1, 0, 1}};
  std::vector<std::uint32_t> image(64, 0xff000000);
  engine::soft::FillTriangles({image.data(), 8, 0, 0, 8, 8}, quad, std::vector<int>{0, 1, 2, 0, 2, 3}, &picture);
  EXPECT_EQ(image[1 * 8 + 1], pic[0]);
  EXPECT_EQ(image[1 * 8 + 6], pic[1]);
  EXPECT_EQ(image[6 * 8 + 1], pic[2]);
  EXPECT_EQ(image[6 * 8 + 6], pic[3]);
}

}  // namespace
