// Test content for the level tests and benchmark: tile templates (tests/game/level/data) whose
// root carries a flat mesh collider of a telling length, a ramp with its vehicle spawn point,
// and props; and a level object that carries the difficulty, the catalogue and the generator.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"
#include "engine/scene/scene.h"
#include "engine/serialize/catalogue.h"
#include "game/level/all_level_objects.h"
#include "game/level/level_difficulty.h"
#include "game/level/level_manager.h"
#include "game/level/ramp.h"

namespace level_test {

// Which template a copy came from (the generator renames the copies). Registered as "TileOrigin".
struct TileOrigin : engine::Component {
  std::string templateName;
};

// Points the content folder at the level test data for the fixture's lifetime.
struct ScopedTestContent {
  std::string saved = engine::ContentRoot();
  ScopedTestContent() {
    engine::SetContentRoot(engine::SourceDir() + "/tests/game/level/data");
    engine::Catalogue::Reload();
  }
  ~ScopedTestContent() {
    engine::SetContentRoot(saved);
    engine::Catalogue::Reload();
  }
};

inline game::TemplateSlot Key(const std::string& name) { return game::TemplateSlot("test/" + name); }

inline constexpr float kRampLength = 40.0f;
inline const engine::Vec3 kVehicleSpot{0.0f, 3.0f, -12.0f};  // local to the ramp's root

// One template of every kind, with lengths that tell them apart.
struct TileSet {
  game::TemplateSlot straightA = Key("straightA");  // 20 long
  game::TemplateSlot straightB = Key("straightB");  // 35
  game::TemplateSlot curveUp = Key("curveUp");      // 25
  game::TemplateSlot curveDown = Key("curveDown");  // 26
  game::TemplateSlot rightTurn = Key("rightTurn");  // 30
  game::TemplateSlot leftTurn = Key("leftTurn");    // 31
  game::TemplateSlot end = Key("end");              // 15
  game::TemplateSlot ramp = Key("ramp");            // kRampLength
  game::TemplateSlot truck = Key("truck");
  game::TemplateSlot bus = Key("bus");

  void Fill(game::LevelManager& m) const {
    m.straightTiles = {straightA, straightB};
    m.curveUpTiles = {curveUp};
    m.curveDownTiles = {curveDown};
    m.rightTurnTiles = {rightTurn};
    m.leftTurnTiles = {leftTurn};
    m.endtile = end;
    m.rampTile = ramp;
  }
  void Fill(game::AllLevelObjects& all) const { all.rampVehicles.set1 = {truck, bus}; }
};

struct LevelOptions {
  int currentLevel = 0;
  int gapsCount = 0;
  bool managerBeforeDifficulty = false;  // the generator ahead of the difficulty on the object
  bool withDifficulty = true;
  bool withCatalogue = true;
  // Changes the filled-in fields before creation runs.
  std::function<void(game::LevelManager&, game::AllLevelObjects*)> tweak;
};

inline LevelOptions Level(int currentLevel, int gapsCount = 0) {
  LevelOptions o;
  o.currentLevel = currentLevel;
  o.gapsCount = gapsCount;
  return o;
}

// A level object as a level template would hold it, built in one go: creation runs for all of
// its components together, in the order they were added.
inline game::LevelManager& BuildLevel(engine::Scene& scene, const TileSet& tiles, const LevelOptions& options) {
  game::LevelManager* manager = nullptr;
  scene.Build([&] {
    engine::Object& level = scene.CreateObject("Level");
    auto addDifficulty = [&] {
      if (options.withDifficulty) level.AddComponent<game::LevelDifficulty>();
    };
    auto addManager = [&] {
      manager = &level.AddComponent<game::LevelManager>();
      tiles.Fill(*manager);
      manager->currentLevel = options.currentLevel;
      manager->gapsCount = options.gapsCount;
    };
    if (options.managerBeforeDifficulty) {
      addManager();
      addDifficulty();
    } else {
      addDifficulty();
      addManager();
    }
    game::AllLevelObjects* catalogue = nullptr;
    if (options.withCatalogue) {
      catalogue = &level.AddComponent<game::AllLevelObjects>();
      tiles.Fill(*catalogue);
    }
    if (options.tweak) options.tweak(*manager, catalogue);
  });
  return *manager;
}

inline std::string OriginOf(const engine::Object* tile) {
  const auto* origin = tile ? tile->GetComponent<TileOrigin>() : nullptr;
  return origin ? origin->templateName : "";
}

}  // namespace level_test
