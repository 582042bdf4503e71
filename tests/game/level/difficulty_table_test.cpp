/*
 * Checks the lookup from level number to difficulty row through the draw function it is handed.
 * The scripted draws record the bounds they are asked for, so a test sees both the row that came
 * back and whether chance took part. Levels 0 to 7 must give their own row without a draw; other
 * levels must make one draw and give the row it names. The last test uses the engine's seeded
 * random source instead.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/runtime/random.h"
#include "game/level/difficulty_table.h"
#include "tests/game/level/scripted_draws.h"

using game::DifficultyRow;
using game::DifficultyRowFor;
using level_test::ScriptedDraws;

namespace {

struct RowCase {
  int level;
  DifficultyRow row;
};

class DifficultyRows : public ::testing::TestWithParam<RowCase> {};

}  // namespace

TEST_P(DifficultyRows, LevelInTableTakesItsOwnRowWithoutADraw) {
  ScriptedDraws draws;
  EXPECT_EQ(DifficultyRowFor(GetParam().level, draws.Draw()), GetParam().row);
  EXPECT_TRUE(draws.asked.empty());
}

//                                              tiles up down right left
INSTANTIATE_TEST_SUITE_P(Table, DifficultyRows,
                         ::testing::Values(RowCase{0, {11, 0, 0, 0, 0}}, RowCase{1, {11, 1, 1, 0, 0}},
                                           RowCase{2, {11, 0, 0, 1, 0}}, RowCase{3, {11, 0, 0, 0, 1}},
                                           RowCase{4, {11, 0, 1, 1, 0}}, RowCase{5, {11, 0, 1, 0, 1}},
                                           RowCase{6, {11, 1, 0, 1, 0}}, RowCase{7, {11, 1, 0, 0, 1}}));

namespace {

struct RandomRowCase {
  int level;
  int drawn;   // what the one draw gives
  int rowOf;   // whose row comes back
};

class RandomDifficultyRow : public ::testing::TestWithParam<RandomRowCase> {};

}  // namespace

// The expected row comes from a second lookup of a level from 0 to 2, which lies in the table and
// so needs no scripted value.
TEST_P(RandomDifficultyRow, LevelOutsideTableTakesTheRowOfOneDrawFromZeroToTwo) {
  ScriptedDraws draws({GetParam().drawn});
  ScriptedDraws none;
  EXPECT_EQ(DifficultyRowFor(GetParam().level, draws.Draw()), DifficultyRowFor(GetParam().rowOf, none.Draw()));
  ASSERT_EQ(draws.asked.size(), 1u);
  EXPECT_EQ(draws.asked[0], std::make_pair(0, 3));
}

// Levels 8 and -1 are the nearest ones outside the table, INT_MIN and INT_MAX the furthest. In the
// last two cases a draw of 7 ends at row 2 and a draw of -4 at row 0.
INSTANTIATE_TEST_SUITE_P(OutsideTable, RandomDifficultyRow,
                         ::testing::Values(RandomRowCase{8, 0, 0}, RandomRowCase{9, 1, 1}, RandomRowCase{-1, 2, 2},
                                           RandomRowCase{100, 1, 1}, RandomRowCase{INT_MIN, 0, 0},
                                           RandomRowCase{INT_MAX, 2, 2},
                                           // a draw source that breaks its bounds still reads inside the table
                                           RandomRowCase{8, 7, 2}, RandomRowCase{8, -4, 0}));

// A curve up comes only from row 1 and a right turn only from row 2, so both sets reach {0, 1}
// only if both rows turn up within the 60 draws.
TEST(RandomDifficultyRow, TwoTracksOfTheSameLevelCanDiffer) {
  engine::Random::SetSeed(7);
  std::set<int> curveUps, rights;
  for (int i = 0; i < 60; ++i) {
    const DifficultyRow row = DifficultyRowFor(8, game::EngineDraw());
    EXPECT_EQ(row.tileCount, 11);
    EXPECT_EQ(row.leftTurnTileCount, 0);  // rows 0 to 2 have no left turn
    curveUps.insert(row.curveUpTileCount);
    rights.insert(row.rightTurnTileCount);
  }
  EXPECT_EQ(curveUps, (std::set<int>{0, 1}));
  EXPECT_EQ(rights, (std::set<int>{0, 1}));
}
