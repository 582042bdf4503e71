/*
 * Checks the pure layout logic in the order a track is made: PlanKinds draws tile indices into one
 * list for each kind, ChooseTile turns an index into a template source and updates the running
 * state, and LayTile adds the copy's length to give a position and turn. ChooseTile has to come
 * before LayTile for the same index, and indices have to rise, because positions and heights build
 * on the tiles before. Scripted draws fix the numbers and record the bounds asked for, so the
 * number and order of the draws are tested along with the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime/random.h"
#include "game/level/difficulty_table.h"
#include "game/level/track_layout.h"
#include "tests/game/level/scripted_draws.h"

using game::TileKind;
using game::TileSource;
using game::TileTurn;
using game::TrackLayout;
using level_test::ScriptedDraws;
using List = std::vector<int>;
using Bounds = std::vector<std::pair<int, int>>;

// ---------------------------------------------------------------- planning the kinds

namespace {

// The draws are the answers given to the requests in turn, and wantAsked holds the bounds each
// request must have. A row therefore fails if a kind is drawn out of order, even when the lists
// come out right.
struct PlanCase {
  const char* name;
  int up, down, right, left, gaps;  // draw counts; 11 tiles
  List draws;
  List wantUp, wantDown, wantRight, wantLeft, wantGaps;
  Bounds wantAsked;
};

class PlanningKinds : public ::testing::TestWithParam<PlanCase> {};

}  // namespace

TEST_P(PlanningKinds, DrawsEachKindInOrderAndDropsClashes) {
  const PlanCase& c = GetParam();
  TrackLayout t;
  t.tileCount = 11;
  t.curveUpTileCount = c.up;
  t.curveDownTileCount = c.down;
  t.rightTurnTileCount = c.right;
  t.leftTurnTileCount = c.left;
  t.gapsCount = c.gaps;
  ScriptedDraws draws(c.draws);
  // Climbs are drawn first, then descents, right turns, left turns and gaps. With 11 tiles the
  // exclusive bound of 9 keeps indices 9 and 10 free, and curves start at 5 where turns and gaps
  // start at 3.
  t.PlanKinds(draws.Draw());
  EXPECT_EQ(t.curveUpTileNumberList, c.wantUp);
  EXPECT_EQ(t.curveDownTileNumberList, c.wantDown);
  EXPECT_EQ(t.rightTrunTilesNumList, c.wantRight);
  EXPECT_EQ(t.leftTrunTilesNumList, c.wantLeft);
  EXPECT_EQ(t.randomGapList, c.wantGaps);
  // A draw that clashes is spent and not repeated, so the number of requests equals the sum of the
  // positive counts.
  EXPECT_EQ(draws.asked, c.wantAsked);
}

// In the row with five gaps, the draws 5, 6 and 3 hit the climb, the descent and the right turn,
// the first 8 is kept and the second 8 is a repeat. Five requests leave one gap, so a count is an
// upper limit and not a promise.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanningKinds,
    ::testing::Values(
        PlanCase{"EachKindOnce", 1, 1, 1, 1, 1, {5, 6, 3, 4, 7}, {5}, {6}, {3}, {4}, {7},
                 {{5, 9}, {5, 9}, {3, 9}, {3, 9}, {3, 9}}},
        PlanCase{"DescentOnTheClimbIsDropped", 1, 1, 0, 0, 0, {6, 6}, {6}, {}, {}, {}, {}, {{5, 9}, {5, 9}}},
        PlanCase{"RightTurnOnACurveIsDropped", 1, 0, 1, 0, 0, {5, 5}, {5}, {}, {}, {}, {}, {{5, 9}, {3, 9}}},
        PlanCase{"LeftTurnOnARightTurnIsDropped", 0, 0, 1, 1, 0, {4, 4}, {}, {}, {4}, {}, {}, {{3, 9}, {3, 9}}},
        PlanCase{"GapAvoidsEveryKindAndItself", 1, 1, 1, 0, 5, {5, 6, 3, 5, 6, 3, 8, 8}, {5}, {6}, {3}, {}, {8},
                 {{5, 9}, {5, 9}, {3, 9}, {3, 9}, {3, 9}, {3, 9}, {3, 9}, {3, 9}}},
        PlanCase{"GapsKeepTheirDrawOrder", 0, 0, 0, 0, 3, {8, 3, 4}, {}, {}, {}, {}, {8, 3, 4},
                 {{3, 9}, {3, 9}, {3, 9}}},
        PlanCase{"ZeroAndNegativeCountsMakeNoDraw", 0, -2, 0, -1, 0, {}, {}, {}, {}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the real difficulty rows with the engine's generator, where the scripted cases above use
// chosen numbers. What must hold for any seed is that no index is in two lists and that each stays
// in its range.
TEST(PlanningKinds, EveryRowKeepsTheKindsApartAndTheLastTwoIndicesFree) {
  for (int level = 0; level < game::kDifficultyRowCount; ++level)
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
      engine::Random::SetSeed(seed);
      const auto draw = game::EngineDraw();
      // The row takes the same draw source as the planning, so both use one sequence that starts
      // at the seed.
      const game::DifficultyRow row = game::DifficultyRowFor(level, draw);
      TrackLayout t;
      t.tileCount = row.tileCount;
      t.curveUpTileCount = row.curveUpTileCount;
      t.curveDownTileCount = row.curveDownTileCount;
      t.rightTurnTileCount = row.rightTurnTileCount;
      t.leftTurnTileCount = row.leftTurnTileCount;
      // Only the six indices 3 to 8 are open to gaps, so asking for six makes repeats and clashes
      // with the other kinds likely.
      t.gapsCount = 6;
      t.PlanKinds(draw);
      std::vector<int> all;
      for (const List* l : {&t.curveUpTileNumberList, &t.curveDownTileNumberList, &t.rightTrunTilesNumList,
                            &t.leftTrunTilesNumList, &t.randomGapList})
        all.insert(all.end(), l->begin(), l->end());
      std::vector<int> sorted = all;
      std::sort(sorted.begin(), sorted.end());
      // Sorting brings equal indices together, so one pass over neighbours finds an index listed
      // twice, within one kind or across two.
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "level " << level << " seed " << seed;
      for (int i : all) EXPECT_TRUE(i >= 3 && i <= 8) << i;
      for (const List* l : {&t.curveUpTileNumberList, &t.curveDownTileNumberList})
        for (int i : *l) EXPECT_TRUE(i >= 5 && i <= 8) << i;
    }
}

// ---------------------------------------------------------------- choosing each tile

namespace {

// The five sizes all differ, so the upper bound of a recorded draw tells which list it was meant
// for.
const game::TemplateListSizes kSizes{2, 3, 4, 5, 6};

// One row for each kind of tile, with the state the layout must hold after the choice. Starting
// from zero, a climb sets pPos and multiplyHeight to 1, a descent sets both to -1, and a turn sets
// turnValue to 1 or -1.
struct KindCase {
  const char* name;
  void (*mark)(TrackLayout&);  // puts index 5 in one list
  TileKind kind;
  TileSource source;
  int listSize;                // the second bound of the template draw
  float gapAmount;
  int pPos, multiplyHeight;
  float turnValue;
};

class ChoosingTile : public ::testing::TestWithParam<KindCase> {};

}  // namespace

TEST_P(ChoosingTile, KindSetsItsStateAndDrawsFromItsList) {
  const KindCase& c = GetParam();
  TrackLayout t;
  t.tileCount = 11;
  t.gapAmount = 99.0f;  // shows whether the kind clears it
  c.mark(t);
  // The scripted 1 differs from the 0 that an exhausted script would give and from the -1 that
  // means no slot, so a slot of 1 proves that the draw was used.
  ScriptedDraws draws({1});
  const game::TileChoice choice = t.ChooseTile(5, kSizes, draws.Draw());
  EXPECT_EQ(choice.kind, c.kind);
  EXPECT_EQ(choice.source, c.source);
  EXPECT_EQ(t.gapAmount, c.gapAmount);
  EXPECT_EQ(t.pPos, c.pPos);
  EXPECT_EQ(t.multiplyHeight, c.multiplyHeight);
  EXPECT_EQ(t.turnValue, c.turnValue);
  // A gap reuses the template of the tile before it, so it has nothing to draw and reports no
  // slot.
  if (c.kind == TileKind::Gap) {
    EXPECT_TRUE(draws.asked.empty());
    EXPECT_EQ(choice.slot, -1);
  } else {
    EXPECT_EQ(draws.asked, (Bounds{{0, c.listSize}}));
    EXPECT_EQ(choice.slot, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChoosingTile,
    ::testing::Values(
        KindCase{"Straight", [](TrackLayout&) {}, TileKind::Straight, TileSource::StraightTiles, 2, 0, 0, 0, 0},
        KindCase{"CurveUp", [](TrackLayout& t) { t.curveUpTileNumberList = {5}; }, TileKind::CurveUp,
                 TileSource::CurveUpTiles, 3, 0, 1, 1, 0},
        KindCase{"CurveDown", [](TrackLayout& t) { t.curveDownTileNumberList = {5}; }, TileKind::CurveDown,
                 TileSource::CurveDownTiles, 4, 0, -1, -1, 0},
        KindCase{"RightTurn", [](TrackLayout& t) { t.rightTrunTilesNumList = {5}; }, TileKind::RightTurn,
                 TileSource::RightTurnTiles, 5, 0, 0, 0, 1},
        KindCase{"LeftTurn", [](TrackLayout& t) { t.leftTrunTilesNumList = {5}; }, TileKind::LeftTurn,
                 TileSource::LeftTurnTiles, 6, 0, 0, 0, -1},
        KindCase{"GapKeepsThePreviousTemplate", [](TrackLayout& t) { t.randomGapList = {5}; }, TileKind::Gap,
                 TileSource::PreviousTile, 0, 15, 0, 0, 0},
        KindCase{"CurveUpWinsOverAGapAtTheSameIndex",
                 [](TrackLayout& t) {
                   // Planning drops such a clash, so both lists are filled by hand here. The climb
                   // is taken and the gap's 15 is not applied.
                   t.randomGapList = {5};
                   t.curveUpTileNumberList = {5};
                 },
                 TileKind::CurveUp, TileSource::CurveUpTiles, 3, 0, 1, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChoosingTile, RampAtNineAndEndAtTenAfterAStraightDraw) {
  TrackLayout t;
  t.tileCount = 11;
  ScriptedDraws draws;
  // With no straight templates at all, the ramp and the end can only be found by index: 9 is the
  // tile count less 2, and 10 is the tile count less 1.
  const game::TemplateListSizes noStraights{0, 1, 1, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.ChooseTile(i, kSizes, draws.Draw()).source, TileSource::StraightTiles);
  // Forgets the nine straight draws so that only the requests of the last two tiles are compared.
  draws.asked.clear();
  const game::TileChoice ramp = t.ChooseTile(9, noStraights, draws.Draw());
  const game::TileChoice end = t.ChooseTile(10, noStraights, draws.Draw());
  EXPECT_EQ(ramp.source, TileSource::RampTile);
  EXPECT_EQ(end.source, TileSource::EndTile);
  EXPECT_EQ(ramp.slot, -1);
  EXPECT_EQ(end.slot, -1);
  // The straight draw is still made (and spent) at both, even from an empty list.
  EXPECT_EQ(draws.asked, (Bounds{{0, 0}, {0, 0}}));
}

TEST(ChoosingTile, AKindAtTheRampIndexStillGivesTheRampWithoutGapSpace) {
  TrackLayout t;
  t.tileCount = 11;
  // Planning never reaches indices 9 and 10, so these marks are set by hand to show that the ramp
  // and the end replace whatever kind is listed there.
  t.randomGapList = {9};
  t.curveUpTileNumberList = {10};
  ScriptedDraws draws;
  EXPECT_EQ(t.ChooseTile(9, kSizes, draws.Draw()).source, TileSource::RampTile);
  // The gap at index 9 would have set 15; the ramp has to clear it or it would be laid that much
  // too far along.
  EXPECT_EQ(t.gapAmount, 0.0f);
  EXPECT_EQ(t.ChooseTile(10, kSizes, draws.Draw()).source, TileSource::EndTile);
  EXPECT_EQ(t.multiplyHeight, 1);  // the kind's own change still happens
}

// ---------------------------------------------------------------- laying: the running sums

namespace {

// A short name for the height of one climb or fall, to keep the table below readable.
constexpr float H = TrackLayout::kHeightStep;

// One whole track of 11 tiles for each row, with the kinds placed by hand so that no planning is
// involved. The lengths, wanted positions and turn letters are all read by tile index and need 11
// entries each.
struct LayCase {
  const char* name;
  List up, down, right, left, gaps;
  std::vector<float> lengths;            // per index, as read from each copy
  std::vector<glm::vec3> want;           // each tile's root position
  std::string turns;                     // per index: K keep, R +90, L -90
};

class LayingTrack : public ::testing::TestWithParam<LayCase> {};

}  // namespace

TEST_P(LayingTrack, PlacesEveryTileAtTheRunningSums) {
  const LayCase& c = GetParam();
  TrackLayout t;
  t.tileCount = 11;
  t.curveUpTileNumberList = c.up;
  t.curveDownTileNumberList = c.down;
  t.rightTrunTilesNumList = c.right;
  t.leftTrunTilesNumList = c.left;
  t.randomGapList = c.gaps;
  ScriptedDraws draws;
  for (int i = 0; i < t.tileCount; ++i) {
    t.ChooseTile(i, {1, 1, 1, 1, 1}, draws.Draw());
    // The length is added before the position is given, so a tile's root lies at the far end of
    // its stretch: a first tile of length 10 stands at z 10, not 0.
    const game::TilePlacement p = t.LayTile(c.lengths[static_cast<std::size_t>(i)]);
    const glm::vec3& want = c.want[static_cast<std::size_t>(i)];
    EXPECT_NEAR(p.position.x, want.x, 1e-4f) << "tile " << i;
    EXPECT_NEAR(p.position.y, want.y, 1e-4f) << "tile " << i;
    EXPECT_NEAR(p.position.z, want.z, 1e-4f) << "tile " << i;
    const char turn = p.turn == TileTurn::Right ? 'R' : p.turn == TileTurn::Left ? 'L' : 'K';
    EXPECT_EQ(turn, c.turns[static_cast<std::size_t>(i)]) << "tile " << i;
  }
  const bool turned = c.turns.find_first_not_of('K') != std::string::npos;
  // The extra is 30 as soon as the track has turned, to either side, and 0 for a track that never
  // turns.
  EXPECT_EQ(t.ZTileExtra(), turned ? 30.0f : 0.0f);
}

// A turn of length 30 at z 40 moves the track 30 on both axes, to x 30 and z 70; from there
// lengths count along x only. A gap before any turn adds 15 to its own length, so 40 becomes 65
// with a length of 10, while a gap after a turn adds nothing. A climb or fall leaves its own tile
// at the old height and moves the tiles after it: with a climb at 5, tile 5 is at height 0 and
// tile 6 at H.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayingTrack,
    ::testing::Values(
        LayCase{"StraightRun", {}, {}, {}, {}, {},
                {10, 20, 10, 20, 10, 20, 10, 20, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 30}, {0, 0, 40}, {0, 0, 60}, {0, 0, 70}, {0, 0, 90}, {0, 0, 100},
                 {0, 0, 120}, {0, 0, 130}, {0, 0, 170}, {0, 0, 185}},
                "KKKKKKKKKKK"},
        LayCase{"GapsAddFifteenBeforeAnyTurn", {}, {}, {}, {}, {4, 7},
                {10, 10, 10, 10, 10, 10, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {0, 0, 65}, {0, 0, 75}, {0, 0, 85},
                 {0, 0, 110}, {0, 0, 120}, {0, 0, 160}, {0, 0, 175}},
                "KKKKKKKKKKK"},
        LayCase{"RightTurnRunsAlongPlusX", {}, {}, {4}, {}, {},
                {10, 10, 10, 10, 30, 10, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {30, 0, 70}, {40, 0, 70}, {50, 0, 70},
                 {60, 0, 70}, {70, 0, 70}, {110, 0, 70}, {125, 0, 70}},
                "KKKKRRRRRRR"},
        LayCase{"LeftTurnRunsAlongMinusXAndAGapAfterItAddsNoSpace", {}, {}, {}, {6}, {8},
                {10, 10, 10, 10, 10, 10, 30, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {0, 0, 50}, {0, 0, 60}, {-30, 0, 90},
                 {-40, 0, 90}, {-50, 0, 90}, {-90, 0, 90}, {-105, 0, 90}},
                "KKKKKKLLLLL"},
        LayCase{"GapBeforeATurnMovesTheTurnOn", {}, {}, {5}, {}, {3},
                {10, 10, 10, 10, 10, 30, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 55}, {0, 0, 65}, {30, 0, 95}, {40, 0, 95},
                 {50, 0, 95}, {60, 0, 95}, {100, 0, 95}, {115, 0, 95}},
                "KKKKKRRRRRR"},
        LayCase{"ClimbRaisesTheTilesAfterIt", {5}, {}, {}, {}, {},
                {10, 10, 10, 10, 10, 10, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {0, 0, 50}, {0, 0, 60}, {0, H, 70},
                 {0, H, 80}, {0, H, 90}, {0, H, 130}, {0, H, 145}},
                "KKKKKKKKKKK"},
        LayCase{"FallAfterAClimbComesBackDown", {5}, {7}, {}, {}, {},
                {10, 10, 10, 10, 10, 10, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {0, 0, 50}, {0, 0, 60}, {0, H, 70},
                 {0, H, 80}, {0, 0, 90}, {0, 0, 130}, {0, 0, 145}},
                "KKKKKKKKKKK"},
        LayCase{"FallLowersTheTilesAfterIt", {}, {6}, {}, {}, {},
                {10, 10, 10, 10, 10, 10, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {0, 0, 50}, {0, 0, 60}, {0, 0, 70},
                 {0, -H, 80}, {0, -H, 90}, {0, -H, 130}, {0, -H, 145}},
                "KKKKKKKKKKK"},
        LayCase{"GapRightAfterAClimbDoesNotClimbAgain", {5}, {}, {}, {}, {6},
                {10, 10, 10, 10, 10, 10, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {0, 0, 50}, {0, 0, 60}, {0, H, 85},
                 {0, H, 95}, {0, H, 105}, {0, H, 145}, {0, H, 160}},
                "KKKKKKKKKKK"},
        LayCase{"ClimbAfterARightTurn", {6}, {}, {3}, {}, {},
                {10, 10, 10, 30, 10, 10, 10, 10, 10, 40, 15},
                {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {30, 0, 60}, {40, 0, 60}, {50, 0, 60}, {60, 0, 60},
                 {70, H, 60}, {80, H, 60}, {120, H, 60}, {135, H, 60}},
                "KKKRRRRRRRR"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayingTrack, HeightIsAbsoluteInHeightSteps) {
  // The height after a climb is 18.285 times the height level, whatever height the lay began at.
  TrackLayout t;
  t.tileCount = 11;
  t.yPosition = 4.0f;
  // The starting height of 4 does not fit level 2, which would be 36.57, so the two ways of
  // working out the next height give different results.
  t.multiplyHeight = 2;
  t.curveUpTileNumberList = {1};
  ScriptedDraws draws;
  t.ChooseTile(0, {1, 1, 1, 1, 1}, draws.Draw());
  EXPECT_EQ(t.LayTile(10).position.y, 4.0f);  // no height change yet: pPos is 0
  t.ChooseTile(1, {1, 1, 1, 1, 1}, draws.Draw());
  // The climbing tile itself is still laid at the old height; the new one is stored for the next
  // tile.
  EXPECT_EQ(t.LayTile(10).position.y, 4.0f);
  // The climb raises the level from 2 to 3, and 3 times 18.285 is 54.855. Adding one step to the
  // old height would give 22.285 instead.
  EXPECT_NEAR(t.yPosition, 3 * H, 1e-4f);
}

// ---------------------------------------------------------------- orientations

TEST(Orientation, TurnedTilesAndTheRampVehicle) {
  EXPECT_EQ(game::TurnYaw(TileTurn::Keep), 0.0f);
  // The signs match the laying: a right turn carries the track on along plus x and a left turn
  // along minus x.
  EXPECT_EQ(game::TurnYaw(TileTurn::Right), 90.0f);
  EXPECT_EQ(game::TurnYaw(TileTurn::Left), -90.0f);
  // Only exactly 1 and -1 give a yaw of 0. The rows with 0.5 and 2 show that neither the sign nor
  // the size of the value is what counts, and everything else gets 90.
  struct {
    float turnValue, yaw;
  } const cases[] = {{0.0f, 90.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}, {0.5f, 90.0f}, {2.0f, 90.0f}};
  for (const auto& c : cases) EXPECT_EQ(game::RampVehicleYaw(c.turnValue), c.yaw) << c.turnValue;
}
