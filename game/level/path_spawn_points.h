// Spawn points placed in tile and level templates.
//
// PathSpawnPoints lists the points where the population routines of LevelDifficulty may place
// horns, people, destructables and spectators. PathSingleSpawnPoints switches on one group of
// objects, drawn at random, before its first frame, so that each copy of a tile can look different.
#pragma once
#include <vector>

#include "engine/scene/object.h"

namespace game {

class PathSpawnPoints : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> horns;
  std::vector<engine::Ref<engine::Object>> humans;
  std::vector<engine::Ref<engine::Object>> destructables;
  std::vector<engine::Ref<engine::Object>> spectators;
};

class PathSingleSpawnPoints : public engine::Component {
 public:
  // The groups to choose from, each left inactive in the template. Groups that are not drawn are
  // left as they are, so a group the template left active stays active.
  std::vector<engine::Ref<engine::Object>> objectSets;

  void OnStart() override;
};

}  // namespace game
