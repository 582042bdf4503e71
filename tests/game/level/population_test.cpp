// The population routines of LevelDifficulty: nothing in the game starts them, so the test does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "game/level/path_spawn_points.h"
#include "tests/game/level/level_fixtures.h"

namespace game {
// Starts the population routines of LevelDifficulty through these static forwarders and checks
// which tiles receive copies and how the copies are turned. The fixture sets out six tiles with
// two spots in each spawn point list, a generator that lists those tiles, and a catalogue of
// templates for the routines to draw from. A test starts one routine, runs the engine past the
// routine's wait of one second and collects the placed copies from the scene's root objects.
// Copies have no parent, so the tile a copy belongs to is worked out from its position.
struct LevelDifficultyTestAccess {
  static engine::Routine Humans(LevelDifficulty& d) { return d.AddHumans(); }
  static engine::Routine Horns(LevelDifficulty& d) { return d.AddHorns(); }
  static engine::Routine Spectators(LevelDifficulty& d) { return d.AddSpectators(); }
  static engine::Routine Destructables(LevelDifficulty& d) { return d.AddDestructables(); }
};
}  // namespace game

using namespace level_test;
using engine::Log;
using engine::Object;
using engine::Vec3;
using game::LevelDifficultyTestAccess;

namespace {

constexpr int kTiles = 6;  // the last three are left bare, so tiles 0 to 2 are walked

struct PopulationScene : ::testing::Test {
  // Declared before the engine, so the content exists when the engine is constructed and is
  // destroyed after it.
  ScopedTestContent content;
  engine::Engine engine;
  TileSet tiles;
  game::TemplateSlot human = Key("human");
  game::TemplateSlot horn = Key("horn");
  game::TemplateSlot fan = Key("fan");
  game::TemplateSlot crate = Key("crate");
  game::LevelManager* manager = nullptr;
  game::LevelDifficulty* difficulty = nullptr;
  game::AllLevelObjects* catalogue = nullptr;
  std::vector<game::PathSpawnPoints*> points;

  void SetUp() override {
    Log::ClearCapture();
    Log::ResetCounts();
    // A fixed seed makes each run repeat the same draws. The tests name tiles and not single
    // spots, so either spot of a tile will do.
    engine::Random::SetSeed(3);
    engine.RegisterScene("Level", [](engine::Scene&) {});
    engine.LoadSceneNow("Level");
    engine::Scene& scene = engine.ActiveScene();
    // A generator whose tiles are made here: its object stays inactive so it builds nothing.
    Object& holder = scene.CreateObject("Track");
    holder.SetActive(false);
    manager = &holder.AddComponent<game::LevelManager>();
    // Set by hand so that the static instance names this generator and the tiles made below, not
    // one left by an earlier test.
    game::LevelManager::instance = engine::Ref<game::LevelManager>(manager);
    for (int i = 0; i < kTiles; ++i) {
      Object& tile = scene.CreateObject(std::to_string(i));
      // Tiles stand 20 apart, and the spots lie 2 to either side and 5 back. Tile 2 is at z 40
      // with spots at x -2 and 2, z 35, so no position is shared between two tiles.
      tile.SetPosition({0.0f, 0.0f, 20.0f * static_cast<float>(i)});
      auto& p = tile.AddComponent<game::PathSpawnPoints>();
      for (auto* list : {&p.horns, &p.humans, &p.destructables, &p.spectators})
        for (int k = 0; k < 2; ++k) {
          Object& spot = scene.CreateObject("spot", &tile);
          spot.SetLocalPosition({static_cast<float>(k * 4 - 2), 0.0f, -5.0f});
          // The yaw is different for every tile and never zero: 30 for tile 0, 60 for tile 1, 180
          // for tile 5. A copy that took its spot's rotation can therefore be told from one left
          // unturned.
          spot.SetLocalEulerAngles({0.0f, 30.0f * static_cast<float>(i + 1), 0.0f});
          list->emplace_back(&spot);
        }
      points.push_back(&p);
      // Both lists are filled in the same order, so index i means the same tile in the generator
      // and in points.
      manager->spawnedTiles.emplace_back(&tile);
    }
    Object& level = scene.CreateObject("Level");
    catalogue = &level.AddComponent<game::AllLevelObjects>();
    // With a single template in the set the draw has only one outcome, so the tests know which
    // name to look for.
    catalogue->humans.set1 = {human};
    catalogue->horns.set1 = {horn};
    catalogue->spectators.set1 = {fan};
    catalogue->destructables.set1 = {crate};
    catalogue->vehicles.set1 = {tiles.truck, tiles.bus};
    difficulty = &level.AddComponent<game::LevelDifficulty>();
  }

  // Only root objects are searched, which is enough because the routines place their copies
  // without a parent.
  std::vector<Object*> Placed(const std::string& name) {
    std::vector<Object*> out;
    for (Object* root : engine.ActiveScene().Roots())
      if (OriginOf(root) == name) out.push_back(root);
    return out;
  }
  // The tile whose spawn point a placed copy stands on, or -1.
  int TileUnder(const Object& placed, std::vector<engine::Ref<Object>> game::PathSpawnPoints::*list) {
    // The bare last three tiles are searched too, so a copy placed there by mistake is reported as
    // tile 3, 4 or 5 and not as a copy on no tile.
    for (int i = 0; i < kTiles; ++i)
      for (const auto& spot : points[static_cast<std::size_t>(i)]->*list)
        if (glm::distance(spot->Position(), placed.Position()) < 1e-4f) return i;
    return -1;
  }
};

// One row for each routine. The function pointer and the pointer to member let a single test body
// start any of them and look in the matching list of each tile.
struct RoutineCase {
  const char* name;
  engine::Routine (*start)(game::LevelDifficulty&);
  std::vector<engine::Ref<Object>> game::PathSpawnPoints::*list;
  std::vector<std::string> templates;  // any of these
  int perTile;
  bool spawnPointOrientation;  // else no rotation
};

class PopulationRoutine : public PopulationScene, public ::testing::WithParamInterface<RoutineCase> {};

}  // namespace

TEST_P(PopulationRoutine, WaitsOneSecondThenFillsEveryTileButTheLastThree) {
  const RoutineCase& c = GetParam();
  // The wait is checked from both sides: three frames reach 0.9 s and must place nothing, the
  // fourth reaches 1.2 s and must place every copy at once, with no pause between tiles.
  difficulty->StartRoutine(c.start(*difficulty));
  for (int i = 0; i < 3; ++i) engine.Frame(0.3f);  // 0.9 s
  std::size_t placed = 0;
  for (const auto& name : c.templates) placed += Placed(name).size();
  EXPECT_EQ(placed, 0u);
  engine.Frame(0.3f);  // 1.2 s
  std::vector<int> perTile(kTiles, 0);
  for (const auto& name : c.templates)
    for (Object* copy : Placed(name)) {
      EXPECT_EQ(copy->Parent(), nullptr);
      const int tile = TileUnder(*copy, c.list);
      // This has to stop the test, since a -1 would become a huge index in the count below.
      ASSERT_GE(tile, 0) << name << " is not on a spawn point of its list";
      ++perTile[static_cast<std::size_t>(tile)];
      // A copy on tile 1 should have a yaw of 60 if its routine uses the spot's rotation, and 0 if
      // not.
      const float wantYaw = c.spawnPointOrientation ? 30.0f * static_cast<float>(tile + 1) : 0.0f;
      EXPECT_NEAR(copy->EulerAngles().y, wantYaw, 1e-3f);
    }
  EXPECT_EQ(perTile, (std::vector<int>{c.perTile, c.perTile, c.perTile, 0, 0, 0}));
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// The destructables row sums the counts over three names, because which of them lands on a tile
// depends on the draw; only the total of two per tile is fixed.
INSTANTIATE_TEST_SUITE_P(
    Routines, PopulationRoutine,
    ::testing::Values(
        RoutineCase{"Humans", LevelDifficultyTestAccess::Humans, &game::PathSpawnPoints::humans, {"human"}, 1, false},
        RoutineCase{"Horns", LevelDifficultyTestAccess::Horns, &game::PathSpawnPoints::horns, {"horn"}, 1, true},
        RoutineCase{"Spectators", LevelDifficultyTestAccess::Spectators, &game::PathSpawnPoints::spectators, {"fan"}, 1,
                    true},
        RoutineCase{"DestructablesTwicePerTileFromPropsAndVehicles", LevelDifficultyTestAccess::Destructables,
                    &game::PathSpawnPoints::destructables, {"crate", "truck", "bus"}, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopulationScene, HumansSkipATileWithoutHumanSpawnPoints) {
  // A missing human list is passed over and tile 2 is still served, unlike an empty horn list,
  // which ends its routine.
  points[1]->humans.clear();
  difficulty->StartRoutine(LevelDifficultyTestAccess::Humans(*difficulty));
  engine.RunFrames(70);
  std::vector<int> tilesUsed;
  for (Object* copy : Placed("human")) tilesUsed.push_back(TileUnder(*copy, &game::PathSpawnPoints::humans));
  // Sorted so that the order of the scene's roots does not matter.
  std::sort(tilesUsed.begin(), tilesUsed.end());
  EXPECT_EQ(tilesUsed, (std::vector<int>{0, 2}));
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(PopulationScene, DestructablesTakeTheVehiclesIntoTheirPool) {
  difficulty->StartRoutine(LevelDifficultyTestAccess::Destructables(*difficulty));
  engine.RunFrames(70);
  // The routine adds to the catalogue's own list and not to a private copy: one crate and two
  // vehicles make three, with the vehicles behind the crate in their own order.
  ASSERT_EQ(catalogue->destructables.set1.size(), 3u);
  EXPECT_EQ(catalogue->destructables.set1[1].Key(), tiles.truck.Key());
  EXPECT_EQ(catalogue->destructables.set1[2].Key(), tiles.bus.Key());
}

TEST_F(PopulationScene, AnEmptySpawnPointListStopsTheRoutineWithAFault) {
  points[1]->horns.clear();
  difficulty->StartRoutine(LevelDifficultyTestAccess::Horns(*difficulty));
  engine.RunFrames(70);
  EXPECT_EQ(Log::ErrorCount(), 1u);
  EXPECT_EQ(Log::CountContaining("horns of tile 1 is empty"), 1u);
  // Tiles are served in index order, so tile 0 has its horn before the fault at tile 1, and tile 2
  // is never reached.
  EXPECT_EQ(Placed("horn").size(), 1u);  // tile 0 only
}

TEST_F(PopulationScene, FewerThanFourTilesGetNoPopulation) {
  // Leaving out the last three of two tiles gives -1, which has to mean no tiles; taken as an
  // unsigned count it would wrap round to a huge number.
  manager->spawnedTiles.resize(2);
  difficulty->StartRoutine(LevelDifficultyTestAccess::Horns(*difficulty));
  engine.RunFrames(70);
  EXPECT_TRUE(Placed("horn").empty());
  EXPECT_EQ(Log::ErrorCount(), 0u);
}
