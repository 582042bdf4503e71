// The level's difficulty: writes the track's tile count and its curve and turn draws into the
// track generator. Also holds four population routines that nothing in the game starts; a scene
// binding may.
#pragma once
#include <vector>

#include "engine/runtime/routine.h"
#include "engine/scene/object.h"
#include "game/level/difficulty_table.h"

namespace game {

class LevelDifficulty : public engine::Component {
 public:
  // The difficulty created last; the last one wins: a level template's own table overrides the
  // scene's for the track it builds.
  static inline engine::Ref<LevelDifficulty> instanace;

  // Kept for the scene's data; the game reads none of them.
  int humansCount = 0;
  int hornsCount = 0;
  std::vector<engine::Ref<engine::Object>> humansSpawnPoints;
  std::vector<engine::Ref<engine::Object>> hornsSpawnPoints;
  std::vector<engine::Ref<engine::Object>> destructableSpawnPoints;
  std::vector<int> randomValues;
  engine::Ref<engine::Object> m_Pos;

  void OnCreate() override;

  // Writes the row of `level` (a random one of levels 0 to 2 outside 0 to 7) into the registered
  // LevelManager. A fault when no LevelManager is registered.
  void SetCustomLevel(int level);

  // The difficulty to use from `user`'s point of view: the registered one while it lives, else
  // one in the same copied tree as `user`, else any in the scene; nullptr when there is none.
  // The track generator asks at its own creation, so it does not matter whether the difficulty
  // comes before or after it in a template.
  static LevelDifficulty* ForUse(engine::Object& user);

 private:
  friend struct LevelDifficultyTestAccess;

  // Each waits 1 s, then walks the registered generator's tiles but the last three.
  engine::Routine AddHumans();
  engine::Routine AddHorns();
  engine::Routine AddSpectators();
  engine::Routine AddDestructables();
};

}  // namespace game
