// Scene files set the level components' fields by these names, so they must stay as they are.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/serialize/registry.h"
#include "game/level/all_level_objects.h"
#include "game/level/level_difficulty.h"
#include "game/level/level_manager.h"
#include "game/level/path_spawn_points.h"
#include "game/level/ramp.h"
#include "tests/game/level/level_fixtures.h"
#include "tests/serialize/registered_fields.h"

using registry_test::FieldsOf;

namespace {

// A read context for calling codecs directly, without a scene file. Fail throws, so a rejected
// value ends the read and can be caught by EXPECT_THROW. The path steps are ignored, and the two
// Resolve methods drop their callbacks, so references to objects or components stay unbound with
// it.
struct Throwing : engine::ReadContext {
  void Fail(const std::string& expected) override { throw std::runtime_error(expected); }
  void Push(const std::string&) override {}
  void Pop() override {}
  void ResolveObject(const std::string&, std::function<void(engine::Object&)>) override {}
  void ResolveComponent(const std::string&, std::function<bool(engine::Object&)>, const char*) override {}
};

}  // namespace

// Whole vectors are compared, so a field that is added, dropped, renamed or moved fails the test.
// Spellings such as rightTrunTilesNumList are part of the stored format and have to match letter
// for letter.
TEST(LevelRegistry, EveryComponentRegistersItsFieldsByTheirNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(FieldsOf("LevelManager"),
            (V{"currentLevel", "tileCount", "lengthTile", "xLengthTile", "straightTiles", "curveUpTileCount",
               "curveUpTiles", "curveUpTileNumberList", "multiplyHeight", "curveDownTileCount", "curveDownTiles",
               "curveDownTileNumberList", "rightTurnTileCount", "rightTurnTiles", "rightTrunTilesNumList",
               "leftTurnTileCount", "leftTurnTiles", "leftTrunTilesNumList", "gapsCount", "randomGapList", "gapAmount",
               "endtile", "rampTile", "spawnedTiles", "pPos", "yPosition", "turnValue"}));
  EXPECT_EQ(FieldsOf("Ramp"), (V{"vehicleSpawnPoint"}));
  EXPECT_EQ(FieldsOf("LevelDifficulty"), (V{"humansCount", "hornsCount", "humansSpawnPoints", "hornsSpawnPoints",
                                            "destructableSpawnPoints", "randomValues", "m_Pos"}));
  // destructableObjects is not stored with the scene.
  EXPECT_EQ(FieldsOf("AllLevelObjects"),
            (V{"rampVehicles", "humans", "horns", "vehicles", "spectators", "destructables", "effects"}));
  EXPECT_EQ(FieldsOf("PathSpawnPoints"), (V{"horns", "humans", "destructables", "spectators"}));
  EXPECT_EQ(FieldsOf("PathSingleSpawnPoints"), (V{"objectSets"}));
}

// Takes the path a loaded value takes: the field is looked up by name, `address` gives its place
// inside this generator, and the codec writes the JSON value there. The generator stands alone,
// outside a scene, so the values are checked without a track being built.
TEST(LevelRegistry, SceneValuesReachTheGeneratorsFields) {
  const engine::ComponentType* t = engine::ComponentRegistry::Get().Find("LevelManager");
  ASSERT_NE(t, nullptr);
  game::LevelManager m;
  Throwing ctx;
  t->FindField("currentLevel")->codec->Read(t->FindField("currentLevel")->address(m), 4, ctx);
  t->FindField("gapsCount")->codec->Read(t->FindField("gapsCount")->address(m), 2, ctx);
  t->FindField("turnValue")->codec->Read(t->FindField("turnValue")->address(m), -1.0, ctx);
  EXPECT_EQ(m.currentLevel, 4);
  EXPECT_EQ(m.gapsCount, 2);
  EXPECT_EQ(m.turnValue, -1.0f);
}

// The test content must be in place before the first read, because keys are checked against the
// catalogue and the "test/" templates are listed there only while that folder is set.
TEST(LevelRegistry, TemplateSlotsReadCatalogueKeysOrNull) {
  level_test::ScopedTestContent content;
  game::LevelManager m;
  Throwing ctx;
  const auto* field = engine::ComponentRegistry::Get().Find("LevelManager")->FindField("straightTiles");
  // A null entry keeps its place in the list as an empty slot, so two entries give size 2 and the
  // second resolves to null.
  field->codec->Read(field->address(m), engine::Json::array({"test/straightA", nullptr}), ctx);
  ASSERT_EQ(m.straightTiles.size(), 2u);
  EXPECT_EQ(m.straightTiles[0].Key(), "test/straightA");
  ASSERT_NE(game::Resolve(m.straightTiles[0]), nullptr);
  EXPECT_EQ(game::Resolve(m.straightTiles[1]), nullptr);
  // A key outside the catalogue, or a file path, never names a template.
  for (const char* bad : {"test/nothing", "templates/straightA.json"})
    EXPECT_THROW(field->codec->Read(field->address(m), engine::Json::array({bad}), ctx), std::runtime_error) << bad;

  game::AllLevelObjects all;
  const auto* vehicles = engine::ComponentRegistry::Get().Find("AllLevelObjects")->FindField("rampVehicles");
  vehicles->codec->Read(vehicles->address(all), engine::Json{{"set1", engine::Json::array({"test/truck", "test/bus"})}}, ctx);
  ASSERT_EQ(all.rampVehicles.set1.size(), 2u);
  EXPECT_EQ(all.rampVehicles.set1[1].Key(), "test/bus");
  // The sets are stored as an object with named lists such as "set1", so an array in that place is
  // rejected, even an empty one.
  EXPECT_THROW(vehicles->codec->Read(vehicles->address(all), engine::Json::array(), ctx), std::runtime_error);
}
