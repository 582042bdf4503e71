/*
 * Registers the fields of the two spawn-point components for templates, and at start switches on
 * one drawn group of a PathSingleSpawnPoints.
 */
#include "game/level/path_spawn_points.h"

#include <string>

#include "engine/serialize/registry.h"
#include "game/core/random_draws.h"

namespace game {

static const auto regPoints = engine::Register<PathSpawnPoints>("PathSpawnPoints")
                                  .Field("horns", &PathSpawnPoints::horns)
                                  .Field("humans", &PathSpawnPoints::humans)
                                  .Field("destructables", &PathSpawnPoints::destructables)
                                  .Field("spectators", &PathSpawnPoints::spectators);

static const auto regSingle =
    engine::Register<PathSingleSpawnPoints>("PathSingleSpawnPoints").Field("objectSets", &PathSingleSpawnPoints::objectSets);

void PathSingleSpawnPoints::OnStart() {
  const int count = static_cast<int>(objectSets.size());
  // The upper end is excluded: three groups give 0, 1 or 2.
  const int drawn = RandomRange(0, count);
  // With no groups count is 0, so every draw fails this test before it can be used as an index.
  if (drawn < 0 || drawn >= count) throw engine::Fault("objectSets is empty: no group to switch on");
  engine::Object* group = objectSets[static_cast<std::size_t>(drawn)].Get();
  if (!group) throw engine::Fault("objectSets[" + std::to_string(drawn) + "] is empty");
  group->SetActive(true);
}

}  // namespace game
