// The level's path through its laid tiles: joined where tiles meet, leaping where a gap is, and
// only ever built once the track exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/path/bezier_path.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "game/level/track_path.h"
#include "tests/game/level/level_fixtures.h"

using namespace level_test;
using engine::Log;
using engine::Object;
using engine::Vec3;
using game::JoinTileAnchors;
using game::LevelManager;
using game::TrackPathBuilder;

// Checks how laid tiles become one path, first on bare anchor lists and then on levels built in a
// scene. JoinTileAnchors is driven by a table that compares both the joined points and the leaps.
// The scene tests build a level with a path and its builder, then compare the anchors and the
// curve with the generator's own tiles. Two more cases cover a builder with no track to read and
// tiles with no anchors, where the path must stay empty.
TEST(JoinTileAnchors, RunsOnWhereTilesMeetAndLeapsWhereTheyDoNot) {
  struct Case {
    const char* name;
    std::vector<std::vector<Vec3>> tiles;
    std::vector<Vec3> points;
    // Index into points of the last point before a gap: in AGapIsLeapt the gap runs from z 5 to z
    // 20, between points 1 and 2, so the list holds 1.
    std::vector<std::size_t> leaps;
  } const cases[] = {
      {"Nothing", {}, {}, {}},
      {"OneTile", {{{0, 0, 0}, {0, 0, 5}}}, {{0, 0, 0}, {0, 0, 5}}, {}},
      {"TilesThatMeetShareTheirJoint", {{{0, 0, 0}, {0, 0, 5}}, {{0, 0, 5}, {0, 0, 9}}}, {{0, 0, 0}, {0, 0, 5}, {0, 0, 9}}, {}},
      {"AJointWithinTheTolerance", {{{0, 0, 0}, {0, 0, 5}}, {{0.02f, 0, 5.02f}, {0, 0, 9}}}, {{0, 0, 0}, {0, 0, 5}, {0, 0, 9}}, {}},
      {"AGapIsLeapt",
       {{{0, 0, 0}, {0, 0, 5}}, {{0, 0, 20}, {0, 0, 25}}, {{0, 0, 25}, {5, 0, 30}}},
       {{0, 0, 0}, {0, 0, 5}, {0, 0, 20}, {0, 0, 25}, {5, 0, 30}},
       {1}},
      {"RepeatedAnchorsInsideATileCollapse", {{{0, 0, 0}, {0, 0, 0}, {0, 0, 5}}}, {{0, 0, 0}, {0, 0, 5}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const game::TrackPathPoints joined = JoinTileAnchors(c.tiles);
    // An exact comparison also settles which point a near joint keeps: with z 5 and 5.02 the first
    // tile's end stays and the second tile's start is dropped.
    EXPECT_EQ(joined.points, c.points);
    EXPECT_EQ(joined.leaps, c.leaps);
  }
}

namespace {

struct TrackPathScene : ::testing::Test {
  ScopedTestContent content;
  engine::Engine engine;
  TileSet tiles;
  engine::BezierPath* path = nullptr;
  TrackPathBuilder* builder = nullptr;

  // The log's capture and counts are shared between tests, so they are emptied here for the counts
  // checked below to start from zero.
  void SetUp() override {
    Log::ToStdout(false);
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Level", [](engine::Scene&) {});
    engine.LoadSceneNow("Level");
  }
  void TearDown() override { Log::ToStdout(true); }

  // A level as its template holds it: the path and its builder on a child of the generator.
  LevelManager& Build(int level, int gaps) {
    LevelOptions options = Level(level, gaps);
    // The tweak runs inside BuildLevel and sets both pointers, so they are usable only after Build
    // and until Clear removes that level.
    options.tweak = [this](LevelManager& m, game::AllLevelObjects*) {
      Object& holder = engine.ActiveScene().CreateObject("Path", &m.GetObject());
      path = &holder.AddComponent<engine::BezierPath>();
      builder = &holder.AddComponent<TrackPathBuilder>();
    };
    return BuildLevel(engine.ActiveScene(), tiles, options);
  }
  // Destroying the generator's object takes its child, the path holder, with it, so a curve
  // reference from this level must not be used afterwards.
  void Clear(LevelManager& m) {
    engine::Destroy(m.GetObject());
    engine.Frame();
  }
};

}  // namespace

TEST_F(TrackPathScene, RunsFromTheFirstTilesNearEndToTheLastTilesFarEndLeapingEachGap) {
  int leaps = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    engine::Random::SetSeed(seed);
    LevelManager& m = Build(0, 3);
    ASSERT_EQ(m.spawnedTiles.size(), 11u);
    const engine::BezierCurve& curve = path->WorldCurve();
    ASSERT_FALSE(curve.Empty());
    EXPECT_NEAR(glm::distance(curve.PointAt(0.0f), Vec3(0, 0, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(curve.PointAt(curve.Length()), m.spawnedTiles[10]->Position()), 0.0f, 1e-3f);
    // Along a straight track the path is as long as the track: tiles and gaps.
    EXPECT_NEAR(curve.Length(), m.lengthTile, 1e-2f);
    EXPECT_EQ(builder->Leaps().size(), m.randomGapList.size());
    for (std::size_t leap : builder->Leaps()) {
      // A leap names the anchor before the gap, so the next anchor is where the path lands, 15
      // units further along z.
      const Vec3 from = path->anchors[leap], to = path->anchors[leap + 1];
      EXPECT_NEAR(to.z - from.z, 15.0f, 1e-3f);
      ++leaps;
    }
    Clear(m);
  }
  // Keeps the leap checks from passing on no gaps at all: the twelve levels must give at least 13
  // leaps between them.
  EXPECT_GT(leaps, 12);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(TrackPathScene, FollowsATurnedTrackWithoutALeap) {
  for (int level : {2, 3}) {
    LevelManager& m = Build(level, 0);
    EXPECT_TRUE(builder->Leaps().empty());
    const engine::BezierCurve& curve = path->WorldCurve();
    EXPECT_NEAR(glm::distance(curve.PointAt(curve.Length()), m.spawnedTiles[10]->Position()), 0.0f, 1e-3f);
    // It leaves along the last tile's direction: sideways after the turn.
    EXPECT_NEAR(glm::dot(curve.DirectionAt(curve.Length()), m.spawnedTiles[10]->Forward()), 1.0f, 1e-3f);
    Clear(m);
  }
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(TrackPathScene, ABuilderCreatedBeforeTheTrackSaysSoAndLaysNothing) {
  engine::BezierPath* early = nullptr;
  engine.ActiveScene().Build([&] {
    Object& level = engine.ActiveScene().CreateObject("Level");
    level.AddComponent<game::LevelDifficulty>();
    early = &level.AddComponent<engine::BezierPath>();
    level.AddComponent<TrackPathBuilder>();  // before the generator on the same object
    tiles.Fill(level.AddComponent<LevelManager>());
    tiles.Fill(level.AddComponent<game::AllLevelObjects>());
  });
  EXPECT_TRUE(early->anchors.empty());
  EXPECT_EQ(Log::CountContaining("has not built its track yet"), 1u);
}

TEST_F(TrackPathScene, ATileWithoutAnchorsIsAFault) {
  LevelOptions options = Level(0);
  options.tweak = [this](LevelManager& m, game::AllLevelObjects*) {
    // With this one key as the whole straight list, each straight tile lacks anchors, yet the
    // fault is expected once and no partial path is left.
    m.straightTiles = {Key("bare_line")};
    Object& holder = engine.ActiveScene().CreateObject("Path", &m.GetObject());
    path = &holder.AddComponent<engine::BezierPath>();
    holder.AddComponent<TrackPathBuilder>();
  };
  BuildLevel(engine.ActiveScene(), tiles, options);
  EXPECT_EQ(Log::CountContaining("carries no TrackAnchors"), 1u);
  EXPECT_TRUE(path->anchors.empty());
}
