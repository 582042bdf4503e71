#include "game/level/level_difficulty.h"

#include <string>

#include "engine/runtime/time.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"
#include "game/core/random_draws.h"
#include "game/level/all_level_objects.h"
#include "game/level/level_manager.h"
#include "game/level/path_spawn_points.h"

namespace game {

static const auto registeredLevelDifficulty = engine::Register<LevelDifficulty>("LevelDifficulty")
                            .Field("humansCount", &LevelDifficulty::humansCount)
                            .Field("hornsCount", &LevelDifficulty::hornsCount)
                            .Field("humansSpawnPoints", &LevelDifficulty::humansSpawnPoints)
                            .Field("hornsSpawnPoints", &LevelDifficulty::hornsSpawnPoints)
                            .Field("destructableSpawnPoints", &LevelDifficulty::destructableSpawnPoints)
                            .Field("randomValues", &LevelDifficulty::randomValues)
                            .Field("m_Pos", &LevelDifficulty::m_Pos);

void LevelDifficulty::OnCreate() { instanace = engine::Ref<LevelDifficulty>(this); }

void LevelDifficulty::SetCustomLevel(int level) {
  const DifficultyRow row = DifficultyRowFor(level, EngineDraw());
  LevelManager* manager = LevelManager::instance.Get();
  if (!manager) throw engine::Fault("SetCustomLevel: no LevelManager is registered");
  TakeRow(row, *manager);
}

LevelDifficulty* LevelDifficulty::ForUse(engine::Object& user) {
  // A registered difficulty wins even over one in the user's own tree that has not been created
  // yet.
  if (LevelDifficulty* registered = instanace.Get()) return registered;
  if (auto* near = user.Root().GetComponentInChildren<LevelDifficulty>()) return near;
  return user.GetScene().FindComponent<LevelDifficulty>();
}

// ---------------------------------------------------------------- population

namespace {

constexpr float kPopulateDelay = 1.0f;
constexpr int kTilesLeftBare = 3;  // the last tiles (ramp, end) get no population

template <class T>
const T& DrawEntry(const std::vector<T>& list, const std::string& what) {
  // The upper bound is excluded, so the draw covers the valid indexes. For an empty list no value
  // can pass the range test, whatever the draw returns, and the fault names the list.
  const int drawn = RandomRange(0, static_cast<int>(list.size()));
  if (drawn < 0 || drawn >= static_cast<int>(list.size())) throw engine::Fault(what + " is empty");
  return list[static_cast<std::size_t>(drawn)];
}

engine::Object& DrawPoint(const std::vector<engine::Ref<engine::Object>>& points, const std::string& what) {
  engine::Object* point = DrawEntry(points, what).Get();
  if (!point) throw engine::Fault("a spawn point in " + what + " is empty");
  return *point;
}

// Holds references, so it is made after the wait and used up without waiting again; the generator
// and the catalogue have to live through the walk.
struct Population {
  LevelManager& manager;
  AllLevelObjects& catalogue;
  int tileCount;  // tiles to walk
};

Population Prepare(engine::Object& user) {
  LevelManager* manager = LevelManager::instance.Get();
  if (!manager) throw engine::Fault("no LevelManager is registered: nothing to populate");
  AllLevelObjects* catalogue = AllLevelObjects::ForUse(user);
  if (!catalogue) throw engine::Fault("no AllLevelObjects in the scene: nothing to populate with");
  // With 11 tiles laid this gives 8, so indexes 0 to 7 are populated. With three tiles or fewer it
  // is zero or negative and the loops do nothing.
  return {*manager, *catalogue, static_cast<int>(manager->spawnedTiles.size()) - kTilesLeftBare};
}

// A fault here ends the walk part way: the copies already placed on earlier tiles stay.
PathSpawnPoints& PointsOf(LevelManager& manager, int index) {
  engine::Object* tile = manager.spawnedTiles[static_cast<std::size_t>(index)].Get();
  if (!tile) throw engine::Fault("tile " + std::to_string(index) + " is gone");
  auto* points = tile->GetComponent<PathSpawnPoints>();
  if (!points) throw engine::Fault("tile " + tile->Name() + " carries no PathSpawnPoints");
  return *points;
}

// One entry of the catalogue's set at a point drawn from each tile's group, turned as the point is.
// The point is drawn before the entry: the order of the draws is part of a seeded level.
void SpawnOnEveryTile(const Population& p, std::vector<engine::Ref<engine::Object>> PathSpawnPoints::*group,
                      TemplateSet AllLevelObjects::*set, const std::string& name) {
  for (int i = 0; i < p.tileCount; ++i) {
    PathSpawnPoints& points = PointsOf(p.manager, i);
    const engine::Object& point = DrawPoint(points.*group, name + " of tile " + std::to_string(i));
    const TemplateSlot entry = DrawEntry((p.catalogue.*set).set1, name + ".set1");
    p.manager.SpawnObject(entry, point, point.Rotation());
  }
}

}  // namespace

engine::Routine LevelDifficulty::AddHumans() {
  co_await engine::WaitSeconds{kPopulateDelay};
  const Population p = Prepare(GetObject());
  for (int i = 0; i < p.tileCount; ++i) {
    PathSpawnPoints& points = PointsOf(p.manager, i);
    // A tile without human points is passed over before anything is drawn; for the other groups an
    // empty point list is a fault.
    if (points.humans.empty()) continue;
    // Here the template is drawn before the point, the reverse of SpawnOnEveryTile. Swapping the
    // two would change which humans a seeded level gets, and where.
    const TemplateSlot human = DrawEntry(p.catalogue.humans.set1, "humans.set1");
    const engine::Object& point = DrawPoint(points.humans, "humans of tile " + std::to_string(i));
    // Humans keep the identity rotation; the point gives them only a position.
    p.manager.SpawnObject(human, point, engine::kIdentity);
  }
}

engine::Routine LevelDifficulty::AddHorns() {
  co_await engine::WaitSeconds{kPopulateDelay};
  SpawnOnEveryTile(Prepare(GetObject()), &PathSpawnPoints::horns, &AllLevelObjects::horns, "horns");
}

engine::Routine LevelDifficulty::AddSpectators() {
  co_await engine::WaitSeconds{kPopulateDelay};
  SpawnOnEveryTile(Prepare(GetObject()), &PathSpawnPoints::spectators, &AllLevelObjects::spectators, "spectators");
}

engine::Routine LevelDifficulty::AddDestructables() {
  co_await engine::WaitSeconds{kPopulateDelay};
  const Population p = Prepare(GetObject());
  std::vector<TemplateSlot>& pool = p.catalogue.destructables.set1;
  const std::vector<TemplateSlot>& vehicles = p.catalogue.vehicles.set1;
  pool.insert(pool.end(), vehicles.begin(), vehicles.end());
  for (int i = 0; i < p.tileCount; ++i) {
    PathSpawnPoints& points = PointsOf(p.manager, i);
    // Each placement makes its own two draws, point first and template second, so a tile takes
    // four draws.
    for (int placement = 0; placement < 2; ++placement) {
      const engine::Object& point = DrawPoint(points.destructables, "destructables of tile " + std::to_string(i));
      const TemplateSlot prop = DrawEntry(pool, "destructables.set1");
      p.manager.SpawnObject(prop, point, point.Rotation());
    }
  }
}

}  // namespace game
