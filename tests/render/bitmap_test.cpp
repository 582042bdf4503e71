// The next smaller mip level, built on the CPU: its size, the mean of the blocks it covers, odd
// sides and single-pixel sides.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/bitmap.h"

using namespace engine;

namespace {

// A picture whose red and green channels hold the given values row by row, over a constant blue
// and an opaque alpha, so a channel mixed up with another shows.
Bitmap Reds(int w, int h, const std::vector<int>& reds) {
  Bitmap b;
  b.width = w;
  b.height = h;
  for (int r : reds) b.rgba.insert(b.rgba.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r), 7, 255});
  return b;
}

TEST(BitmapTest, HalfSizeAveragesTheBlockEachPixelCovers) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<int> in;
    int outW, outH;
    std::vector<int> out;
  };
  const Case cases[] = {
      {"two by two, rounded to nearest", 2, 2, {0, 1, 1, 0}, 1, 1, {1}},  // 0.5 rounds up
      {"two by two, rounded down", 2, 2, {0, 0, 1, 0}, 1, 1, {0}},
      {"four by two", 4, 2, {0, 4, 100, 200, 8, 4, 100, 0}, 2, 1, {4, 100}},
      {"odd width: the last column joins the block before", 3, 2, {0, 0, 90, 0, 0, 90}, 1, 1, {30}},
      {"three by three into one", 3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 90}, 1, 1, {18}},
      {"five by one: a side of one pixel stays one", 5, 1, {10, 20, 30, 40, 60}, 2, 1, {15, 43}},
      {"one by four", 1, 4, {0, 255, 100, 100}, 1, 2, {128, 100}},
      {"one by one stays", 1, 1, {77}, 1, 1, {77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bitmap half = HalfSize(Reds(c.w, c.h, c.in));
    ASSERT_EQ(half.width, c.outW);
    ASSERT_EQ(half.height, c.outH);
    ASSERT_EQ(half.rgba.size(), c.out.size() * 4);
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(half.rgba[i * 4], c.out[i]) << "pixel " << i;
      EXPECT_EQ(half.rgba[i * 4 + 1], c.out[i]) << "pixel " << i;
      EXPECT_EQ(half.rgba[i * 4 + 2], 7) << "pixel " << i;
      EXPECT_EQ(half.rgba[i * 4 + 3], 255) << "pixel " << i;
    }
  }
}

TEST(BitmapTest, ANewPictureHoldsItsFillInEveryPixel) {
  const Bitmap orange(3, 2, Color{1.0f, 0.5f, 0.0f, 1.0f});
  const Bitmap clear(2, 2);
  ASSERT_EQ(orange.rgba.size(), 24u);
  for (std::size_t i = 0; i < orange.rgba.size(); i += 4) {
    SCOPED_TRACE(i / 4);
    EXPECT_EQ(orange.rgba[i], 255);
    EXPECT_EQ(orange.rgba[i + 1], 128);
    EXPECT_EQ(orange.rgba[i + 2], 0);
    EXPECT_EQ(orange.rgba[i + 3], 255);
  }
  EXPECT_EQ(clear.rgba, std::vector<std::uint8_t>(16, 0));
  EXPECT_TRUE(Bitmap(-1, 4).Empty());
  EXPECT_TRUE(Bitmap(-1, 4).rgba.empty());
}

TEST(BitmapTest, HalfSizeOfNothingOrOfABrokenPictureIsEmpty) {
  EXPECT_TRUE(HalfSize(Bitmap()).Empty());
  Bitmap broken = Reds(2, 2, {1, 2, 3});  // a pixel short
  EXPECT_TRUE(HalfSize(broken).Empty());
}

TEST(BitmapTest, RepeatedHalvingEndsAtOnePixelOfTheWholeMean) {
  Bitmap level(16, 4, Color{0.2f, 0.4f, 0.6f, 1.0f});
  level.Set(0, 0, Color{1, 1, 1, 1});
  int steps = 0;
  while (level.width > 1 || level.height > 1) {
    level = HalfSize(level);
    ++steps;
  }
  EXPECT_EQ(steps, 4) << "16x4, 8x2, 4x1, 2x1, 1x1";
  // 63 pixels of 51 and one of 255 make 54.2 on average; each step's rounding may add a half.
  EXPECT_NEAR(level.rgba[0], 54, 2);
  EXPECT_EQ(level.rgba[3], 255);
}

}  // namespace
