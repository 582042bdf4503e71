// Stand-ins for the level tests and benchmark: tile templates whose root carries a box-shaped
// stand-in for the mesh collider, a bounds reader over it, and a level object that carries the
// difficulty, the catalogue and the track generator.
#pragma once
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "game/level/all_level_objects.h"
#include "game/level/level_difficulty.h"
#include "game/level/level_manager.h"
#include "game/level/ramp.h"
#include "game/level/tile_bounds.h"

namespace level_test {

// A box collider stand-in: `size` in local units, centred at `center`.
struct BoxMesh : engine::Component {
  engine::Vec3 size{10.0f, 1.0f, 10.0f};
  engine::Vec3 center{0.0f};
};

// Which template a copy came from (the generator renames the copies).
struct TileOrigin : engine::Component {
  std::string templateName;
};

// World-space bounds size along z of the root's box, like a mesh collider's bounds.
inline std::optional<float> BoxLengthAlongZ(const engine::Object& root) {
  const auto* box = root.GetComponent<BoxMesh>();
  if (!box) return std::nullopt;
  const glm::mat3 r = glm::mat3_cast(root.Rotation());
  const engine::Vec3 s = box->size * root.LossyScale();
  // Row z of the rotation, weighted by the box's extents.
  return std::abs(r[0][2]) * s.x + std::abs(r[1][2]) * s.y + std::abs(r[2][2]) * s.z;
}

struct ScopedBoxReader {
  game::TileBoundsReader previous = game::SetTileBoundsReader(BoxLengthAlongZ);
  ~ScopedBoxReader() { game::SetTileBoundsReader(std::move(previous)); }
};

inline engine::Object& MakeTileRoot(engine::Scene& scene, engine::Object* parent, const std::string& name, float length) {
  engine::Object& root = scene.CreateObject(name, parent);
  auto& box = root.AddComponent<BoxMesh>();
  box.size = {20.0f, 1.0f, length};
  box.center = {0.0f, 0.0f, -length / 2};  // the root sits at the tile's far end
  root.AddComponent<TileOrigin>().templateName = name;
  return root;
}

inline std::unique_ptr<engine::CodeTemplate> TileTemplate(const std::string& name, float length) {
  return std::make_unique<engine::CodeTemplate>(name, [name, length](engine::Scene& scene, engine::Object* parent) -> engine::Object& {
    return MakeTileRoot(scene, parent, name, length);
  });
}

inline constexpr float kRampLength = 40.0f;
inline const engine::Vec3 kVehicleSpot{0.0f, 3.0f, -12.0f};  // local to the ramp's root

inline std::unique_ptr<engine::CodeTemplate> RampTemplate() {
  return std::make_unique<engine::CodeTemplate>("ramp", [](engine::Scene& scene, engine::Object* parent) -> engine::Object& {
    engine::Object& root = MakeTileRoot(scene, parent, "ramp", kRampLength);
    engine::Object& spot = scene.CreateObject("VehicleSpawnPoint", &root);
    spot.SetLocalPosition(kVehicleSpot);
    root.AddComponent<game::Ramp>().vehicleSpawnPoint = engine::Ref<engine::Object>(&spot);
    return root;
  });
}

inline std::unique_ptr<engine::CodeTemplate> PropTemplate(const std::string& name) {
  return std::make_unique<engine::CodeTemplate>(name, [name](engine::Scene& scene, engine::Object* parent) -> engine::Object& {
    engine::Object& root = scene.CreateObject(name, parent);
    root.AddComponent<TileOrigin>().templateName = name;
    return root;
  });
}

// One template of every kind, with lengths that tell them apart.
struct TileSet {
  std::unique_ptr<engine::CodeTemplate> straightA = TileTemplate("straightA", 20.0f);
  std::unique_ptr<engine::CodeTemplate> straightB = TileTemplate("straightB", 35.0f);
  std::unique_ptr<engine::CodeTemplate> curveUp = TileTemplate("curveUp", 25.0f);
  std::unique_ptr<engine::CodeTemplate> curveDown = TileTemplate("curveDown", 26.0f);
  std::unique_ptr<engine::CodeTemplate> rightTurn = TileTemplate("rightTurn", 30.0f);
  std::unique_ptr<engine::CodeTemplate> leftTurn = TileTemplate("leftTurn", 31.0f);
  std::unique_ptr<engine::CodeTemplate> end = TileTemplate("end", 15.0f);
  std::unique_ptr<engine::CodeTemplate> ramp = RampTemplate();
  std::unique_ptr<engine::CodeTemplate> truck = PropTemplate("truck");
  std::unique_ptr<engine::CodeTemplate> bus = PropTemplate("bus");

  void Fill(game::LevelManager& m) const {
    m.straightTiles = {*straightA, *straightB};
    m.curveUpTiles = {*curveUp};
    m.curveDownTiles = {*curveDown};
    m.rightTurnTiles = {*rightTurn};
    m.leftTurnTiles = {*leftTurn};
    m.endtile = *end;
    m.rampTile = *ramp;
  }
  void Fill(game::AllLevelObjects& all) const { all.rampVehicles.set1 = {*truck, *bus}; }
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
