/*
 * Builds levels from the test tiles and checks the track they lay, the vehicle at the ramp, and
 * what is logged when a level is set up wrongly. The track stands as soon as BuildLevel returns,
 * while the vehicle appears with the first frame, so tests of it run a frame first. The tests
 * share static state: the registered instances, the log counts and the random seed. Tests that
 * build several levels therefore destroy each one and run a frame before building the next.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "tests/game/level/level_fixtures.h"

using namespace level_test;
using engine::Log;
using engine::Object;
using engine::Vec3;
using game::LevelManager;
using game::TileKind;

namespace {

constexpr float H = game::TrackLayout::kHeightStep;

// Must agree with the collider lengths in the test templates, as the expected positions are summed
// from these numbers. A template missing here makes LengthOf throw.
const std::map<std::string, float> kLengths{{"straightA", 20.0f}, {"straightB", 35.0f}, {"curveUp", 25.0f},
                                            {"curveDown", 26.0f}, {"rightTurn", 30.0f}, {"leftTurn", 31.0f},
                                            {"ramp", kRampLength}, {"end", 15.0f}};

// A null tile, or one without TileOrigin, gives an empty name, which is not in the map, so `at`
// throws instead of yielding a length of 0.
float LengthOf(const Object* tile) { return kLengths.at(OriginOf(tile)); }

// The order of the members matters: `content` is constructed before the engine and destroyed after
// it, so the content folder points at the test data for as long as the engine lives.
struct LevelScene : ::testing::Test {
  ScopedTestContent content;
  engine::Engine engine;
  TileSet tiles;

  // The log and the random source are global, so both are reset here to keep one test from
  // affecting the next. The scene is registered empty because the tests build their levels into it
  // themselves.
  void SetUp() override {
    Log::ClearCapture();
    Log::ResetCounts();
    engine::Random::SetSeed(1);
    engine.RegisterScene("Level", [](engine::Scene&) {});
    engine.LoadSceneNow("Level");
  }
  engine::Scene& scene() { return engine.ActiveScene(); }
  LevelManager& Build(const LevelOptions& options) { return BuildLevel(scene(), tiles, options); }
  // Looks at root objects alone, which tells the ramp vehicles from the tiles, as those hang under
  // the level object. Objects already marked for destruction are left out, since they can still be
  // listed until a frame removes them.
  std::vector<Object*> TopLevelFrom(const std::string& templateName) {
    std::vector<Object*> out;
    for (Object* root : scene().Roots())
      if (OriginOf(root) == templateName && !root->IsDestroying()) out.push_back(root);
    return out;
  }
};

}  // namespace

// Row 0 has no curves or turns and no gaps are asked for, so indices 0 to 8 must be straight
// tiles, with the ramp and the end tile fixed at 9 and 10.
TEST_F(LevelScene, LaysElevenTilesUnderItsObjectInIndexOrder) {
  LevelManager& m = Build(Level(0));
  EXPECT_EQ(LevelManager::instance.Get(), &m);
  ASSERT_EQ(m.spawnedTiles.size(), 11u);
  float z = 0.0f;
  for (int i = 0; i < 11; ++i) {
    Object* tile = m.spawnedTiles[static_cast<std::size_t>(i)].Get();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Name(), std::to_string(i));
    EXPECT_EQ(tile->Parent(), &m.GetObject());
    const std::string origin = OriginOf(tile);
    if (i < 9) {
      EXPECT_TRUE(origin == "straightA" || origin == "straightB") << origin;
    }
    // The tile's own length is added before comparing because its root sits at its far end:
    // straightA followed by straightB stand at z 20 and 55.
    z += LengthOf(tile);
    EXPECT_NEAR(tile->Position().z, z, 1e-3f) << "tile " << i;
    EXPECT_EQ(tile->Position().x, 0.0f);
  }
  EXPECT_EQ(OriginOf(m.spawnedTiles[9].Get()), "ramp");
  EXPECT_EQ(OriginOf(m.spawnedTiles[10].Get()), "end");
  ASSERT_TRUE(game::Ramp::instance);
  EXPECT_EQ(&game::Ramp::instance->GetObject(), m.spawnedTiles[9].Get());
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// The roots of a gap tile and the tile before it lie one tile length plus 15 apart: 35 for
// straightA, 50 for straightB. Reading index g - 1 relies on a gap never being tile 0.
TEST_F(LevelScene, GapRepeatsTheTileBeforeItFifteenFurtherOn) {
  int gapsSeen = 0;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    engine::Random::SetSeed(seed);
    LevelManager& m = Build(Level(0, 3));
    for (int g : m.randomGapList) {
      ++gapsSeen;
      const Object* gap = m.spawnedTiles[static_cast<std::size_t>(g)].Get();
      const Object* before = m.spawnedTiles[static_cast<std::size_t>(g - 1)].Get();
      EXPECT_EQ(OriginOf(gap), OriginOf(before)) << "seed " << seed << " gap " << g;
      EXPECT_NEAR(gap->Position().z - before->Position().z, LengthOf(gap) + 15.0f, 1e-3f);
    }
    // Destroy takes effect during a frame, so the frame is needed to clear the old level and its
    // registered components before the next seed builds another.
    Destroy(m.GetObject());
    engine.Frame();
  }
  // Guards against a loop that passes because the gap lists are empty. More than 20 gaps over 20
  // seeds also means that at least one level had two or more.
  EXPECT_GT(gapsSeen, 20);
}

// Every tile's near end meets the far end of the tile before it: the root sits at the far end,
// the tile reaches back along its own -z by its length. A gap before any turn leaves 15 free; a
// curve tile moves the next tile one height step.
TEST_F(LevelScene, EveryTileMeetsTheOneBeforeOnEveryRow) {
  for (int level : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1})
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
      // Gives each pair of level and seed its own random sequence. Adding 1 maps level -1 to 0,
      // and the offset stays at 10 or below, far less than the stride of 7919: seed 1 covers 7919
      // to 7929 and seed 2 starts at 15838.
      engine::Random::SetSeed(seed * 7919u + static_cast<std::uint32_t>(level + 1));
      LevelManager& m = Build(Level(level, 2));
      ASSERT_EQ(m.spawnedTiles.size(), 11u);
      bool turned = false;
      for (int j = 0; j < 11; ++j) {
        const Object* tile = m.spawnedTiles[static_cast<std::size_t>(j)].Get();
        const TileKind kind = m.KindAt(j);
        const bool turnTile = kind == TileKind::RightTurn || kind == TileKind::LeftTurn;
        // Stays true from the first turn tile to the end of the track. It is updated before the
        // heading check, so the turn tile itself is expected to be rotated already.
        turned = turned || turnTile;
        // This is the y component of a quaternion, not an angle. A yaw of 90 degrees gives
        // sin(45°) = 0.7071, and -90 degrees gives the negative.
        const float heading = tile->Rotation().y;
        const float wantHeading = !turned ? 0.0f : m.turnValue > 0 ? 0.7071f : -0.7071f;
        ASSERT_NEAR(heading, wantHeading, 1e-3f) << "level " << level << " seed " << seed << " tile " << j;
        if (j == 0 || turnTile) continue;  // a turn tile's own entry is its template's shape
        const Object* before = m.spawnedTiles[static_cast<std::size_t>(j - 1)].Get();
        const float gap = (kind == TileKind::Gap && !turned) ? 15.0f : 0.0f;
        // Steps back from the root at the far end to where the tile begins. A straightA gap before
        // any turn goes back 20 + 15 = 35; after a turn the same tile goes back just 20.
        const Vec3 nearEnd = tile->Position() - tile->Forward() * (LengthOf(tile) + gap);
        const TileKind kindBefore = m.KindAt(j - 1);
        // The climb is taken from the previous tile's kind, so a curve tile is itself still
        // expected at the height of its entry.
        const float climb = kindBefore == TileKind::CurveUp ? H : kindBefore == TileKind::CurveDown ? -H : 0.0f;
        const Vec3 want = before->Position() + Vec3(0.0f, climb, 0.0f);
        ASSERT_NEAR(nearEnd.x, want.x, 1e-3f) << "level " << level << " seed " << seed << " tile " << j;
        ASSERT_NEAR(nearEnd.y, want.y, 1e-3f) << "level " << level << " seed " << seed << " tile " << j;
        ASSERT_NEAR(nearEnd.z, want.z, 1e-3f) << "level " << level << " seed " << seed << " tile " << j;
      }
      Destroy(m.GetObject());
      engine.Frame();
    }
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// Rows 2 and 3 hold one right and one left turn. From the turn on, tiles advance along x while z
// stays fixed: a right turn and a straightA stand at x 30 and 50, a left turn and a straightA at
// -31 and -51. The step in z is 30 for both, although the left turn tile is 31 long.
TEST_F(LevelScene, TurnedStretchStartsThirtyPastTheLastStraightTile) {
  struct {
    int level;
    float sign;
  } const cases[] = {{2, 1.0f}, {3, -1.0f}};
  for (const auto& c : cases) {
    LevelManager& m = Build(Level(c.level));
    const std::vector<int>& turns = c.sign > 0 ? m.rightTrunTilesNumList : m.leftTrunTilesNumList;
    ASSERT_EQ(turns.size(), 1u);
    const int k = turns[0];
    const float zBefore = m.spawnedTiles[static_cast<std::size_t>(k - 1)]->Position().z;
    float x = 0.0f;
    for (int j = k; j < 11; ++j) {
      const Object* tile = m.spawnedTiles[static_cast<std::size_t>(j)].Get();
      x += c.sign * LengthOf(tile);
      EXPECT_NEAR(tile->Position().x, x, 1e-3f) << "level " << c.level << " tile " << j;
      EXPECT_NEAR(tile->Position().z, zBefore + 30.0f, 1e-3f) << "level " << c.level << " tile " << j;
    }
    EXPECT_EQ(m.turnValue, c.sign);
    Destroy(m.GetObject());
    engine.Frame();
  }
}

namespace {
struct VehicleCase {
  int level;
  float yaw;  // of the ramp vehicle
};
class RampVehicle : public LevelScene, public ::testing::WithParamInterface<VehicleCase> {};
}  // namespace

TEST_P(RampVehicle, StandsAtTheSpawnPointAcrossTheLastStretch) {
  LevelManager& m = Build(Level(GetParam().level));
  EXPECT_TRUE(TopLevelFrom("truck").empty() && TopLevelFrom("bus").empty());  // not before the first frame
  engine.Frame();
  std::vector<Object*> vehicles = TopLevelFrom("truck");
  // The vehicle is picked at random from the truck and the bus, so both are collected and exactly
  // one is expected in total.
  for (Object* bus : TopLevelFrom("bus")) vehicles.push_back(bus);
  ASSERT_EQ(vehicles.size(), 1u);
  const Object* spot = m.spawnedTiles[9]->Find("VehicleSpawnPoint");
  ASSERT_NE(spot, nullptr);
  const Vec3 at = vehicles[0]->Position();
  EXPECT_NEAR(glm::distance(at, spot->Position()), 0.0f, 1e-3f);
  const engine::Quat want = engine::AngleAxis(GetParam().yaw, {0, 1, 0});
  // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1,
  // hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(vehicles[0]->Rotation(), want)), 1.0f, 1e-5f);
  // Its own z axis lies across the track's last stretch.
  const Vec3 along = m.spawnedTiles[10]->Forward();
  EXPECT_NEAR(glm::dot(vehicles[0]->Forward(), along), 0.0f, 1e-4f);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// Levels 0 and 1 end along z, so a vehicle across the track is yawed by 90 degrees. Levels 2 and 3
// have turned onto x, where a yaw of 0 already lies across.
INSTANTIATE_TEST_SUITE_P(Levels, RampVehicle,
                         ::testing::Values(VehicleCase{0, 90.0f}, VehicleCase{1, 90.0f}, VehicleCase{2, 0.0f},
                                           VehicleCase{3, 0.0f}));

// The generator reads its row from the difficulty component, so it must find that component even
// when its own creation runs first. Rows 2 and 3 hold one turn each, on opposite sides, so a turn
// list of size one shows that the right row arrived.
TEST_F(LevelScene, TrackIsBuiltWhicheverOfGeneratorAndDifficultyIsCreatedFirst) {
  // On one object, generator first.
  ASSERT_FALSE(game::LevelDifficulty::instanace);
  LevelOptions generatorFirst = Level(2);
  generatorFirst.managerBeforeDifficulty = true;
  LevelManager& first = Build(generatorFirst);
  EXPECT_EQ(first.spawnedTiles.size(), 11u);
  EXPECT_EQ(first.rightTrunTilesNumList.size(), 1u);
  Destroy(first.GetObject());
  engine.Frame();

  // The difficulty on a child, which is created after its parent's generator.
  ASSERT_FALSE(game::LevelDifficulty::instanace);  // the first one went with its level
  LevelManager* m = nullptr;
  scene().Build([&] {
    Object& level = scene().CreateObject("Level");
    m = &level.AddComponent<LevelManager>();
    tiles.Fill(*m);
    m->currentLevel = 3;
    scene().CreateObject("Difficulty", &level).AddComponent<game::LevelDifficulty>();
    tiles.Fill(level.AddComponent<game::AllLevelObjects>());
  });
  ASSERT_TRUE(game::LevelDifficulty::instanace);
  EXPECT_EQ(&game::LevelDifficulty::instanace->GetObject(), m->GetObject().Find("Difficulty"));
  EXPECT_EQ(m->spawnedTiles.size(), 11u);
  EXPECT_EQ(m->leftTrunTilesNumList.size(), 1u);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// Which of the three rows is drawn is left open, so the checks cover what those rows have in
// common.
TEST_F(LevelScene, LevelOutsideTheTableBuildsARowOfLevelsZeroToTwo) {
  for (int level : {8, 100, -5}) {
    LevelManager& m = Build(Level(level));
    EXPECT_EQ(m.tileCount, 11);
    EXPECT_EQ(m.spawnedTiles.size(), 11u);
    EXPECT_EQ(m.leftTurnTileCount, 0);
    EXPECT_EQ(m.curveDownTileCount, m.curveUpTileCount);  // rows 0 and 1 have both or neither
    Destroy(m.GetObject());
    engine.Frame();
  }
}

// ---------------------------------------------------------------- scene-setup faults

namespace {
using Tweak = std::function<void(LevelManager&, game::AllLevelObjects*)>;

LevelOptions With(int level, Tweak tweak) {
  LevelOptions o = Level(level);
  o.tweak = std::move(tweak);
  return o;
}
LevelOptions Without(bool difficulty, bool catalogue) {
  LevelOptions o = Level(0);
  o.withDifficulty = difficulty;
  o.withCatalogue = catalogue;
  return o;
}

// A template the generator must refuse: its root has no mesh collider to take a length from.
game::TemplateSlot Bare() { return Key("bare"); }

struct FaultCase {
  const char* name;
  LevelOptions options;
  const char* logged;     // part of the one error line
  std::size_t tilesLaid;  // tiles in place after the fault
  // A build that stops before the ramp also finds no ramp before its first frame, a second line.
  std::size_t errors;
};
class SetupFault : public LevelScene, public ::testing::WithParamInterface<FaultCase> {};
}  // namespace

TEST_P(SetupFault, IsLoggedAndNeverReadsPastAList) {
  LevelManager& m = Build(GetParam().options);
  // Runs several frames so that an error repeated on each frame would push the counts below past
  // their expected values.
  engine.RunFrames(3);
  EXPECT_EQ(Log::ErrorCount(), GetParam().errors);
  EXPECT_EQ(Log::CountContaining(GetParam().logged), 1u) << GetParam().logged;
  if (GetParam().errors == 2) {
    EXPECT_EQ(Log::CountContaining("no Ramp is registered"), 1u);
  }
  // The list can hold empty references, so live tiles are counted one by one. The child count must
  // agree, which rules out a tile that hangs under the level without being listed.
  std::size_t laid = 0;
  for (const auto& tile : m.spawnedTiles) laid += tile ? 1 : 0;
  EXPECT_EQ(laid, GetParam().tilesLaid);
  EXPECT_EQ(m.GetObject().ChildCount(), GetParam().tilesLaid);
  for (Object* root : scene().Roots()) EXPECT_NE(OriginOf(root), "bare");  // no stray copy left behind
}

// The tile counts show where each build stopped: a missing ramp template leaves tiles 0 to 8, so
// 9. The faults that concern the vehicle or the Ramp component come to light after the track is
// complete, so they keep all 11 tiles and log one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupFault,
    ::testing::Values(
        FaultCase{"NoStraightTemplates", With(0, [](LevelManager& m, game::AllLevelObjects*) { m.straightTiles.clear(); }),
                  "straightTiles is empty: no template for tile 0", 0, 2},
        FaultCase{"NoRightTurnTemplates",
                  With(2, [](LevelManager& m, game::AllLevelObjects*) {
                    m.rightTurnTiles.clear();
                    // The turn at 4, and every other index taken, so the turn draw adds none.
                    m.rightTrunTilesNumList = {4};
                    // Tile 3 becomes a left turn, whose templates are still present, so tiles 0 to
                    // 3 are laid before tile 4 fails. That is the 4 expected below.
                    m.leftTrunTilesNumList = {3, 5, 6, 7, 8};
                  }),
                  "rightTurnTiles is empty: no template for tile 4", 4, 2},
        FaultCase{"NoLevelDifficulty", Without(false, true), "no LevelDifficulty in the scene", 0, 2},
        FaultCase{"TileWithoutCollider", With(0, [](LevelManager& m, game::AllLevelObjects*) { m.straightTiles = {Bare()}; }),
                  "(test/bare) has no mesh collider on its root", 0, 2},
        FaultCase{"NoRampTemplate", With(0, [](LevelManager& m, game::AllLevelObjects*) { m.rampTile = {}; }),
                  "tile 9 has no template", 9, 2},
        FaultCase{"EmptyRampVehicleCatalogue",
                  With(0, [](LevelManager&, game::AllLevelObjects* all) { all->rampVehicles.set1.clear(); }),
                  "rampVehicles.set1 of AllLevelObjects is empty", 11, 1},
        FaultCase{"NoCatalogue", Without(true, false), "no AllLevelObjects in the scene", 11, 1},
        FaultCase{"RampWithoutTheRampComponent",
                  With(0, [](LevelManager& m, game::AllLevelObjects*) { m.rampTile = m.endtile; }),
                  "no Ramp is registered", 11, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelScene, SetCustomLevelWritesTheRegisteredGenerator) {
  Object& holder = scene().CreateObject("Holder");
  holder.SetActive(false);  // its generator is never created, so it builds nothing
  LevelManager& m = holder.AddComponent<LevelManager>();
  auto& difficulty = scene().CreateObject("Difficulty").AddComponent<game::LevelDifficulty>();
  EXPECT_EQ(game::LevelDifficulty::instanace.Get(), &difficulty);

  // The component to write to is found through the static reference. With none registered the call
  // must throw; the reference is then set by hand, because the inactive holder's generator never
  // registers itself.
  LevelManager::instance = engine::Ref<LevelManager>();
  EXPECT_THROW(difficulty.SetCustomLevel(5), engine::Fault);

  LevelManager::instance = engine::Ref<LevelManager>(&m);
  difficulty.SetCustomLevel(5);
  // These are the numbers of row 5: 11 tiles, one curve down and one left turn. The call copies
  // the counts and lays nothing, so spawnedTiles stays empty.
  EXPECT_EQ(m.tileCount, 11);
  EXPECT_EQ(m.curveUpTileCount, 0);
  EXPECT_EQ(m.curveDownTileCount, 1);
  EXPECT_EQ(m.rightTurnTileCount, 0);
  EXPECT_EQ(m.leftTurnTileCount, 1);
  EXPECT_EQ(m.gapsCount, 0);  // not the table's to set
  EXPECT_TRUE(m.spawnedTiles.empty());
}
