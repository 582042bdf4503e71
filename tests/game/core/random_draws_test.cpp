// The random draws: the integer form includes its first bound and excludes its second, in either
// order; the real form includes both. One seeded source, so a run replays.
#include "game/core/random_draws.h"

#include <gtest/gtest.h>

#include <climits>

TEST(RandomDrawsTest, EachDrawStaysWithinItsBoundsAndReachesBothEnds) {
  struct IntCase {
    int first, second;
    int lowest, highest;
    bool reachesBoth;  // false where the span is too wide to see its ends by sampling
  };
  const IntCase ints[] = {
      {-25, -30, -29, -25, true},  // first bound larger: runs from -25 down to -29
      {-4, 4, -4, 3, true},
      {3, 10, 3, 9, true},
      {10, 3, 4, 10, true},
      {0, 1, 0, 0, true},
      {1, 0, 1, 1, true},
      {7, 7, 7, 7, true},  // equal bounds give that bound
      {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1, false},
      {INT_MAX, INT_MIN, INT_MIN + 1, INT_MAX, false},
  };
  engine::Random::SetSeed(2024);
  for (const IntCase& c : ints) {
    SCOPED_TRACE(testing::Message() << "RandomRange(" << c.first << ", " << c.second << ")");
    int low = INT_MAX, high = INT_MIN;
    for (int i = 0; i < 2000; ++i) {
      const int v = game::RandomRange(c.first, c.second);
      low = std::min(low, v);
      high = std::max(high, v);
    }
    EXPECT_GE(low, c.lowest);
    EXPECT_LE(high, c.highest);
    if (c.reachesBoth) {
      EXPECT_EQ(low, c.lowest);
      EXPECT_EQ(high, c.highest);
    }
  }

  // These seeds make the next real draw come out exactly at its bottom and at its top.
  constexpr std::uint32_t kBottomSeed = 21928221, kTopSeed = 72572132;
  struct RealCase {
    float first, second;
  };
  for (const RealCase c : {RealCase{-2.5f, 4.0f}, RealCase{4.0f, -2.5f}, RealCase{0.3f, 0.7f}, RealCase{1.5f, 1.5f}}) {
    SCOPED_TRACE(testing::Message() << "RandomRange(" << c.first << "f, " << c.second << "f)");
    const float lowest = std::min(c.first, c.second), highest = std::max(c.first, c.second);
    engine::Random::SetSeed(kBottomSeed);
    EXPECT_EQ(game::RandomRange(c.first, c.second), c.first);
    engine::Random::SetSeed(kTopSeed);
    EXPECT_EQ(game::RandomRange(c.first, c.second), c.second);
    for (int i = 0; i < 2000; ++i) {
      const float v = game::RandomRange(c.first, c.second);
      ASSERT_GE(v, lowest);
      ASSERT_LE(v, highest);
    }
  }
}

TEST(RandomDrawsTest, TheSameSeedReplaysTheSameDraws) {
  auto run = [](std::uint32_t seed) {
    engine::Random::SetSeed(seed);
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(static_cast<float>(game::RandomRange(3, 10)));
      out.push_back(game::RandomRange(-1.0f, 1.0f));
    }
    return out;
  };
  const auto first = run(7);
  EXPECT_EQ(run(7), first);
  EXPECT_NE(run(8), first);
  EXPECT_EQ(engine::Random::Seed(), 8u);

  // The draws are our own mapping of the standard's fixed generator, not a standard library's
  // distribution, so a recorded run replays on every platform: these values hold everywhere.
  engine::Random::SetSeed(1);
  std::vector<int> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(game::RandomRange(0, 100));
  EXPECT_EQ(draws, (std::vector<int>{45, 39, 24, 68, 63, 13}));
}
