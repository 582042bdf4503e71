// Decides which level each load of the game scene plays. Before its first frame it reads the
// stored level number, chooses a level template (0 to 9 in order, then at random from 3 to 9,
// never the template drawn last time), asks the template spawner for it, and sets the run's
// damage target. NextLevel stores the next level number and reloads the game scene.
#pragma once
#include <vector>

#include "game/core/mono_singleton.h"

namespace game {

class LevelController : public MonoSingletonGeneric<LevelController> {
 public:
  static constexpr int kOrderedLevels = 10;        // level numbers 0 to 9 play the template of their number
  static constexpr int kFirstRandomTemplate = 3;   // from level 10 on: templates 3 to 9
  static constexpr int kRandomTemplateEnd = 10;    // excluded

  std::vector<int> LevelDamage;  // damage target per level template index; the scene fills 0 to 9
  int currentLevel = 0;          // the level number, read from "mLevel"
  int LevelToLoad = 0;           // the template chosen for a level number of 10 or more
  bool levelFailed = false;      // set by the lobby when a run fails; read before the first frame

  void OnStart() override;

  // Stores currentLevel + 1 under "mLevel", saves the store, and reloads "MainGame".
  void NextLevel();

  // The level number played for what "mLevel" holds: a negative one (a damaged or edited save)
  // plays level 0. The lobby's label shows this number plus one.
  static int StoredLevel();

 private:
  void SpawnLevel(int templateIndex);
  void SetDamageTarget(int templateIndex);
  void ChooseAtRandom();
};

}  // namespace game
